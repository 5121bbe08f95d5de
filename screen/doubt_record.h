// The lines of the record of doubts: one a request whose outcome is not
// known, its fields separated by tabs and closed by the CRC-32 of what comes
// before, so that a changed byte anywhere in a line is seen:
//   kind, time sent, reason, each element as TYPE:value, crc32:XXXXXXXX
// The time is the automation date's number; the numbers are written so that
// they read back to the same double; texts have \\, \t, \n, \r and the other
// control characters and unpaired surrogates escaped as \uXXXX. A line of
// the first version, without its CRC, still reads.
#pragma once

#include <optional>
#include <string>

#include "remote/voucher_service.h"

namespace screen {

using fw::String;
using fw::StringView;

// A request sent whose outcome is not known.
struct Doubt {
  remote::Sent sent;
  String reason;  // why its outcome is unknown
};

// The record's first line.
extern const char16_t kRecordHeader[];

String LineOf(const Doubt& d);
// Nothing when the line does not read or its CRC does not match.
std::optional<Doubt> DoubtOf(StringView line);
// The kind a line names in its first field, also when the rest of it does
// not read.
std::optional<remote::RequestKind> KindOfLine(StringView line);

}  // namespace screen
