// The reference server's own text: UTF-16 as COM hands it over, UTF-8 in its
// files. Written apart from the plug-in's, so that the server reads what a
// client sends with nothing of the plug-in in between. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vouchersrv {

using String = std::u16string;
using StringView = std::u16string_view;

// Unpaired surrogates become U+FFFD; callers that must keep them escape them
// first (journal::TextField).
std::string ToUtf8(StringView s);
// Malformed input becomes U+FFFD.
String FromUtf8(std::string_view s);
// Well-formed UTF-8: no stray or missing continuation byte, no overlong form,
// no encoded surrogate, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view s);

String Decimal(std::int64_t value);

}  // namespace vouchersrv
