// A journal file in memory, with the faults a disk can have: held by another
// process, a write that stops part way, a truncation that fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/vouchersrv/book.h"

namespace vouchersrv::testing {

class MemoryStore : public JournalStore {
 public:
  explicit MemoryStore(std::string journal = std::string(), bool exists = true)
      : bytes(std::move(journal)), exists(exists) {}

  Opened Open(std::string& out, String& why) override {
    ++opens;
    if (!unavailable.empty()) {
      why = unavailable;
      return Opened::Unavailable;
    }
    open = true;
    if (!exists) {
      exists = true;
      bytes.clear();
      return Opened::Created;
    }
    out = bytes;
    return Opened::Existing;
  }
  void Close() override { open = false; }
  bool Append(std::string_view data, String& why) override {
    ++appends;
    if (!open) return Refuse(why);
    if (failAppendAfter) {
      bytes.append(data.substr(0, *failAppendAfter));
      why = u"disco lleno";
      return false;
    }
    bytes.append(data);
    return true;
  }
  bool Truncate(std::uint64_t size, String& why) override {
    if (!open || failTruncate || size > bytes.size()) return Refuse(why);
    bytes.resize(size);
    return true;
  }
  bool KeepAside(std::uint64_t offset, std::string_view tail, String& why) override {
    asides.push_back({offset, std::string(tail)});
    return true;
  }
  void Notice(const String& line) override { notices.push_back(line); }
  String JournalPath() const override { return u"C:\\diario.txt"; }
  String AsidePath() const override { return u"C:\\diario.cola.txt"; }

  struct Aside {
    std::uint64_t offset;
    std::string tail;
  };
  std::string bytes;
  bool exists;
  String unavailable;  // non-empty: Open fails with this reason
  std::optional<std::size_t> failAppendAfter;
  bool failTruncate = false;
  bool open = false;
  int opens = 0, appends = 0;
  std::vector<Aside> asides;
  std::vector<String> notices;

 private:
  bool Refuse(String& why) {
    why = u"sin acceso";
    return false;
  }
};

}  // namespace vouchersrv::testing
