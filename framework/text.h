// Text of the component framework: UTF-16 on every platform, so lengths and
// limits count like the wide characters of Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

using String = std::u16string;
using StringView = std::u16string_view;

// Removes leading and trailing characters whose code is not above the blank
// (blanks and control characters).
String Trim(StringView s);
String TrimLeft(StringView s);
String TrimRight(StringView s);

// Letters a to z turned into capitals; every other character unchanged.
String UpperCaseAscii(StringView s);

String IntToStr(std::int64_t value);

// UTF-8 for logs, test messages and file names on POSIX. Unpaired surrogates
// become U+FFFD.
std::string ToUtf8(StringView s);
String FromUtf8(std::string_view s);

}  // namespace fw
