#include "framework/text.h"

namespace fw {

namespace {
bool IsBlankOrControl(char16_t c) { return c <= u' '; }
}  // namespace

String TrimRight(StringView s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlankOrControl(s[e - 1])) --e;
  return String(s.substr(0, e));
}

String Trim(StringView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlankOrControl(s[b])) ++b;
  while (e > b && IsBlankOrControl(s[e - 1])) --e;
  return String(s.substr(b, e - b));
}

String UpperCaseAscii(StringView s) {
  String r(s);
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return r;
}

String IntegerToText(std::int64_t value) {
  auto text = std::to_string(value);
  return String(text.begin(), text.end());
}

namespace {

constexpr std::size_t kBlock = 16;

// True when the block holds only ASCII: one OR over it, which the compiler
// vectorises. Most log text is ASCII.
bool AsciiBlock(const char16_t* s) {
  char16_t any = 0;
  for (std::size_t k = 0; k < kBlock; ++k) any |= s[k];
  return any < 0x80;
}

// The pointers never overlap; saying so lets the compiler vectorise (a char
// pointer may alias anything).
void NarrowBlock(char* __restrict out, const char16_t* __restrict in) {
  for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<char>(in[k]);
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t EncodeUtf8(StringView s, char* out) {
  const char16_t* p = s.data();
  const std::size_t n = s.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    if (n - i >= kBlock && AsciiBlock(p + i)) {
      NarrowBlock(o, p + i);
      i += kBlock;
      o += kBlock;
      continue;
    }
    // This block, or what is left, a character at a time.
    const std::size_t stop = n - i < kBlock ? n : i + kBlock;
    while (i < stop) {
      char32_t cp = p[i++];
      if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
        continue;
      }
      if (cp >= 0xD800 && cp <= 0xDFFF) {
        if (cp <= 0xDBFF && i < n && p[i] >= 0xDC00 && p[i] <= 0xDFFF)
          cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i++] - 0xDC00);
        else
          cp = 0xFFFD;
      }
      if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
      } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      } else {
        *o++ = static_cast<char>(0xF0 | (cp >> 18));
        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      }
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return static_cast<std::size_t>(o - out);
}

std::string ToUtf8(StringView s) {
  std::string out(s.size() * kUtf8Max, '\0');
  out.resize(EncodeUtf8(s, out.data()));
  return out;
}

String FromUtf8(std::string_view s) {
  String out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp, least;
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; least = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; least = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; least = 0x10000; }
    else { out += u'\uFFFD'; ++i; continue; }
    // A cut sequence is one replacement for the bytes it has.
    std::size_t k = 1;
    while (k < len && i + k < s.size() && IsContinuation(static_cast<unsigned char>(s[i + k]))) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      ++k;
    }
    i += k;
    if (k < len || cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out += u'\uFFFD';
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace fw
