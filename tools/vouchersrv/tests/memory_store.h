// A journal file in memory, with the faults a disk can have: held by another
// process, a write that stops part way, a truncation that fails, a disk
// that fills up; and its floor beside it, which can fail to be written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/vouchersrv/book.h"

namespace vouchersrv::tests {

// What a disk holds; several stores over one disk stand for several server
// processes.
struct Disk {
  std::string bytes;
  bool exists = true;
  std::optional<std::string> floor{};  // the floor's file; none: there is none
  const void* holder = nullptr;        // the store that holds the lock
  // The bytes the disk can still take; none: no limit. Appends and new files
  // take space, writes in place take none.
  std::optional<std::uint64_t> room{};
};

class MemoryStore : public JournalStore {
 public:
  explicit MemoryStore(std::string journal = std::string(), bool exists = true)
      : disk_(std::make_shared<Disk>(Disk{std::move(journal), exists})),
        bytes(disk_->bytes),
        exists(disk_->exists),
        floor(disk_->floor),
        room(disk_->room) {}
  // Another server process over the same disk.
  explicit MemoryStore(MemoryStore& other)
      : disk_(other.disk_), bytes(disk_->bytes), exists(disk_->exists), floor(disk_->floor), room(disk_->room) {}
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
    if (room && data.size() > *room) {
      bytes.append(data.substr(0, *room));
      *room = 0;
      return Full(why);
    }
    Take(data.size());
    bytes.append(data);
    return true;
  }
  bool Truncate(std::uint64_t size, String& why) override {
    if (!locked || failTruncate || size > bytes.size()) return Refuse(why);
    if (room) *room += bytes.size() - size;
    bytes.resize(size);
    return true;
  }
  bool KeepAside(std::uint64_t offset, std::string_view tail, String& why) override {
    if (room && tail.size() > *room) return Full(why);
    Take(tail.size());
    asides.push_back({offset, std::string(tail)});
    return true;
  }
  bool ReadFloor(std::string& out, bool& there, String& why) override {
    there = floor.has_value();
    out = floor.value_or(std::string());
    return true;
  }
  // A new file beside the old one, then renamed over it.
  bool MakeFloor(std::string_view file, String& why) override {
    ++floorMakes;
    if (!locked) return Refuse(why);
    if (room && file.size() > *room) return Full(why);
    // In 64 bits: on the Windows build a difference of sizes alone wraps at 32.
    if (room) *room = *room + floor.value_or(std::string()).size() - file.size();
    floor = std::string(file);
    return true;
  }
  bool WriteFloorAt(std::uint64_t offset, std::string_view data, String& why) override {
    ++floorWrites;
    if (!locked || !floor || offset > floor->size() || data.size() > floor->size() - offset) return Refuse(why);
    if (floorWriteFails) {
      // The bytes that reached the disk before the write or its flush failed.
      floor->replace(offset, std::min(*floorWriteFails, data.size()), data.substr(0, *floorWriteFails));
      why = u"error de E/S";
      return false;
    }
    floor->replace(offset, data.size(), data);
    return true;
  }
  std::vector<String> RemoveLeftovers() override {
    leftoversRemovedLocked = locked;
    return std::exchange(leftovers, {});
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
  std::optional<std::uint64_t>& room;
  String unavailable;  // non-empty: Open fails with this reason
  std::optional<std::size_t> failAppendAfter;
  bool failTruncate = false;
  // The floor's writes fail after this many bytes of each reached the disk:
  // 0 as when the file cannot be opened, all of them as when the flush fails.
  std::optional<std::size_t> floorWriteFails;
  std::vector<String> leftovers;  // what RemoveLeftovers finds
  bool leftoversRemovedLocked = false;
  bool open = false, locked = false;
  int opens = 0, appends = 0, floorMakes = 0, floorWrites = 0;
  std::vector<Aside> asides;
  std::vector<String> notices;

 private:
  bool Refuse(String& why) {
    why = u"sin acceso";
    return false;
  }
  bool Full(String& why) {
    why = u"disco lleno";
    return false;
  }
  void Take(std::uint64_t n) {
    if (room) *room -= n;
  }
};

}  // namespace vouchersrv::tests
