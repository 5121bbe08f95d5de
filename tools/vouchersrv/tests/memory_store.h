// A journal file in memory, with the faults a disk can have: held by another
// process, a write that stops part way, a truncation that fails; and its
// floor beside it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/vouchersrv/book.h"

namespace vouchersrv::tests {

// What a disk holds; several stores over one disk stand for several server
// processes.
struct Disk {
  std::string bytes;
  bool exists = true;
  std::optional<std::string> floor{};  // none: no floor file
  const void* holder = nullptr;        // the store that holds the lock
};

class MemoryStore : public JournalStore {
 public:
  explicit MemoryStore(std::string journal = std::string(), bool exists = true)
      : disk_(std::make_shared<Disk>(Disk{std::move(journal), exists})),
        bytes(disk_->bytes),
        exists(disk_->exists),
        floor(disk_->floor) {}
  // Another server process over the same disk.
  explicit MemoryStore(MemoryStore& other)
      : disk_(other.disk_), bytes(disk_->bytes), exists(disk_->exists), floor(disk_->floor) {}
  MemoryStore(const MemoryStore&) = delete;
  MemoryStore& operator=(const MemoryStore&) = delete;

  bool Open(String& why) override {
    ++opens;
    if (!unavailable.empty()) {
      why = unavailable;
      return false;
    }
    open = true;
    if (!exists) {
      exists = true;
      bytes.clear();
    }
    return true;
  }
  void Close() override {
    Unlock();
    open = false;
  }
  bool Lock(String& why) override {
    if (!open || disk_->holder) return Refuse(why);
    disk_->holder = this;
    locked = true;
    return true;
  }
  void Unlock() override {
    if (locked) disk_->holder = nullptr;
    locked = false;
  }
  bool ReadFrom(std::uint64_t offset, std::string& out, std::uint64_t& size, String& why) override {
    if (!locked) return Refuse(why);
    size = bytes.size();
    out = offset <= size ? bytes.substr(offset) : std::string();
    return true;
  }
  bool Append(std::string_view data, String& why) override {
    ++appends;
    if (!locked) return Refuse(why);
    if (failAppendAfter) {
      bytes.append(data.substr(0, *failAppendAfter));
      why = u"disco lleno";
      return false;
    }
    bytes.append(data);
    return true;
  }
  bool Truncate(std::uint64_t size, String& why) override {
    if (!locked || failTruncate || size > bytes.size()) return Refuse(why);
    bytes.resize(size);
    return true;
  }
  bool KeepAside(std::uint64_t offset, std::string_view tail, String& why) override {
    asides.push_back({offset, std::string(tail)});
    return true;
  }
  bool ReadFloor(std::string& out, bool& there, String& why) override {
    there = floor.has_value();
    out = floor.value_or(std::string());
    return true;
  }
  bool WriteFloor(std::string_view data, String& why) override {
    if (!locked) return Refuse(why);
    floor = std::string(data);
    return true;
  }
  void Notice(const String& line) override { notices.push_back(line); }
  String JournalPath() const override { return u"C:\\diario.txt"; }
  String AsidePath() const override { return u"C:\\diario.cola.txt"; }
  String FloorPath() const override { return u"C:\\diario.minimo.txt"; }

  struct Aside {
    std::uint64_t offset;
    std::string tail;
  };

 private:
  std::shared_ptr<Disk> disk_;

 public:
  std::string& bytes;
  bool& exists;
  std::optional<std::string>& floor;
  String unavailable;  // non-empty: Open fails with this reason
  std::optional<std::size_t> failAppendAfter;
  bool failTruncate = false;
  bool open = false, locked = false;
  int opens = 0, appends = 0;
  std::vector<Aside> asides;
  std::vector<String> notices;

 private:
  bool Refuse(String& why) {
    why = u"sin acceso";
    return false;
  }
};

}  // namespace vouchersrv::tests
