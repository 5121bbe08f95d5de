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
String TrimRight(StringView s);

// Letters a to z turned into capitals; every other character unchanged.
String UpperCaseAscii(StringView s);

String IntegerToText(std::int64_t value);

// UTF-8 for files, logs, test messages and file names on POSIX. Unpaired
// surrogates become U+FFFD.
std::string ToUtf8(StringView s);
// Malformed input (a stray or missing continuation byte, an overlong form, an
// encoded surrogate, a value beyond U+10FFFF) becomes U+FFFD.
String FromUtf8(std::string_view s);

// The UTF-8 encoder itself, for writers that keep a buffer of their own: out
// must hold kUtf8Max bytes per code unit of s. Answers the bytes written.
inline constexpr std::size_t kUtf8Max = 3;
std::size_t EncodeUtf8(StringView s, char* out);

}  // namespace fw
