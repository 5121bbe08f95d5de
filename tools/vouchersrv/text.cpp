#include "tools/vouchersrv/text.h"

namespace vouchersrv {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point at s[i], and the bytes it takes; false when malformed (the
// bytes then are those of the bad sequence, one at least).
bool Decode(std::string_view s, std::size_t i, char32_t& cp, std::size_t& used) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  used = 1;
  if (c < 0x80) {
    cp = c;
    return true;
  }
  std::size_t len;
  char32_t least;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, least = 0x10000;
  } else {
    return false;
  }
  while (used < len && i + used < s.size() && (static_cast<unsigned char>(s[i + used]) & 0xC0) == 0x80)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + used++]) & 0x3F);
  return used == len && cp >= least && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
}

}  // namespace

std::string ToUtf8(StringView s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      Append(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[++i] - 0xDC00));
    } else {
      Append(out, c >= 0xD800 && c <= 0xDFFF ? kReplacement : c);
    }
  }
  return out;
}

String FromUtf8(std::string_view s) {
  String out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    std::size_t used = 0;
    if (!Decode(s, i, cp, used)) {
      out += kReplacement;
    } else if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += used;
  }
  return out;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t used = 0;
    if (!Decode(s, i, cp, used)) return false;
    i += used;
  }
  return true;
}

String Decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return String(digits.begin(), digits.end());
}

}  // namespace vouchersrv
