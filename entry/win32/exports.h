// What a host sees of a failed call: a structured exception with this code,
// ExceptionInformation[0] the message (zero-terminated wide characters) and
// [1] its length. The message stays valid until the next failing call.
#pragma once

namespace entry::win32 {
inline constexpr unsigned long kPluginFailure = 0xE0565A01;  // customer bit set
}
