// Shared by the platform files: lines ended by CR LF as UTF-8 bytes, in one
// pass into one buffer (a large log is saved often).
#pragma once

#include <string>
#include <vector>

#include "framework/text.h"

namespace os::detail {

// The code point at s[i], advancing i past a surrogate pair; a lone
// surrogate has no UTF-8 form and becomes U+FFFD.
inline char32_t CodePoint(const char16_t* s, std::size_t n, std::size_t& i) {
  char32_t cp = s[i];
  if (cp < 0xD800 || cp > 0xDFFF) return cp;
  if (cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
    ++i;
    return 0x10000 + ((cp - 0xD800) << 10) + (s[i] - 0xDC00);
  }
  return 0xFFFD;
}

inline std::string Utf8Lines(const std::vector<fw::String>& lines, bool bom) {
  // Sized exactly first, so the buffer is touched once.
  std::size_t size = bom ? 3 : 0;
  for (const auto& line : lines) {
    const char16_t* s = line.data();
    const std::size_t n = line.size();
    size += n + 2;
    for (std::size_t i = 0; i < n; ++i) {
      if (s[i] < 0x80) continue;
      const char32_t cp = CodePoint(s, n, i);
      size += cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 2;  // a pair is 2 units, 4 bytes
    }
  }
  std::string out(size, '\0');
  char* p = out.data();
  if (bom) {
    *p++ = '\xEF';
    *p++ = '\xBB';
    *p++ = '\xBF';
  }
  for (const auto& line : lines) {
    const char16_t* s = line.data();
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (s[i] < 0x80) {
        *p++ = static_cast<char>(s[i]);
        continue;
      }
      const char32_t cp = CodePoint(s, n, i);
      if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
      } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      }
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    *p++ = '\r';
    *p++ = '\n';
  }
  return out;
}

}  // namespace os::detail
