// Shared by the platform files: lines ended by CR LF as UTF-8 bytes, in one
// pass into one buffer (a large log is saved often).
#pragma once

#include <memory>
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

// True when the block holds only ASCII: a loop the compiler vectorises.
inline bool AsciiBlock(const char16_t* s, std::size_t n) {
  char16_t any = 0;
  for (std::size_t k = 0; k < n; ++k) any |= s[k];
  return any < 0x80;
}

// ASCII narrowed to bytes. The pointers never overlap; saying so lets the
// compiler vectorise (a char pointer could alias anything).
inline void Narrow(char* __restrict out, const char16_t* __restrict in, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<char>(in[k]);
}

// Encodes the lines, each ended by CR LF, as UTF-8 (with the byte-order mark
// when asked) into a small buffer handed to sink(data, size) whenever it
// fills: a large log goes to the file without a copy of its own size. Most
// log text is ASCII, so blocks of it are narrowed whole. Returns false as
// soon as the sink does.
template <class Sink>
bool EncodeUtf8Lines(const std::vector<fw::String>& lines, bool bom, Sink&& sink) {
  constexpr std::size_t kBlock = 8, kBuffer = 1 << 20;
  std::unique_ptr<char[]> storage(new char[kBuffer]);
  char* const buffer = storage.get();
  char* p = buffer;
  // Room for a block, a character of four bytes and the line break.
  auto room = [&] { return p + kBlock * 3 + 8 <= buffer + kBuffer || (sink(buffer, static_cast<std::size_t>(p - buffer)) && ((p = buffer), true)); };
  if (bom) {
    *p++ = '\xEF';
    *p++ = '\xBB';
    *p++ = '\xBF';
  }
  for (const auto& line : lines) {
    const char16_t* s = line.data();
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
      if (!room()) return false;
      if (i + kBlock <= n && AsciiBlock(s + i, kBlock)) {
        Narrow(p, s + i, kBlock);
        p += kBlock;
        i += kBlock;
        continue;
      }
      const std::size_t stop = i + kBlock < n ? i + kBlock : n;
      for (; i < stop; ++i) {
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
    }
    if (!room()) return false;
    *p++ = '\r';
    *p++ = '\n';
  }
  return p == buffer || sink(buffer, static_cast<std::size_t>(p - buffer));
}

}  // namespace os::detail
