// The reference voucher server's book: the vouchers of its three services,
// kept in an append-only journal that is read back at start.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/text.h"

namespace vouchersrv {

using fw::String;

struct Answer {
  std::int32_t result = 0;  // 0 success
  String log;               // element 0 of the response
  String error;             // the error text; empty on success
};

class Ledger {
 public:
  // Reads the journal back; a missing file is an empty book.
  explicit Ledger(String journalPath);

  // One request of a method: checks its layout and element types against
  // the request kinds of the method, then posts or cancels. The journal is
  // written and flushed before the book changes.
  Answer Process(const String& method, const VARIANT& request);

  const String& JournalPath() const { return path_; }

 private:
  struct Voucher {
    bool cancelled = false;
  };
  struct Service {
    std::int32_t next = 1;
    std::map<std::int32_t, Voucher> vouchers;
    std::map<std::string, std::int32_t> posted;  // request key -> voucher number
  };

  Answer Post(const String& method, Service& service, const std::vector<std::string>& fields);
  Answer Cancel(const String& method, Service& service, std::int32_t number);
  bool Append(const std::string& line);
  void Replay(const std::string& line);

  String path_;
  std::map<String, Service> services_;
};

// The journal file under the user's local application-data folder.
String DefaultJournalPath();

// An element as the journal writes it: its type, a colon and its value
// ("I4:12", "DATE:45292.5", "R8:20240131", "BSTR:N", backslash escapes for
// tab, line breaks and the backslash).
std::string FieldText(const VARIANT& element);

}  // namespace vouchersrv
