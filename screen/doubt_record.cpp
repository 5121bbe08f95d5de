#include "screen/doubt_record.h"

#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "framework/convert.h"
#include "framework/text.h"
#include "screen/request_kinds.h"

namespace screen {

const char16_t kRecordHeader[] =
    u"# Solicitudes enviadas al servidor de aplicaciones cuyo resultado no se conoce (VUzEdida)";

namespace {

constexpr char16_t kCrcTag[] = u"crc32:";

String Number(double d) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return String(buffer, r.ptr);
}

bool ReadNumber(StringView text, double& d) {
  const std::string ascii(text.begin(), text.end());
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
  return r.ec == std::errc() && r.ptr == ascii.data() + ascii.size();
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

String Hex(std::uint32_t value, int digits) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String out;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
  return out;
}

int HexDigit(char16_t h) { return h >= u'0' && h <= u'9' ? h - u'0' : h >= u'A' && h <= u'F' ? h - u'A' + 10 : -1; }

String Escape(StringView text) {
  String out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool pair = (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ||
                      (IsLowSurrogate(c) && i > 0 && IsHighSurrogate(text[i - 1]));
    if (c == u'\\') out += u"\\\\";
    else if (c == u'\t') out += u"\\t";
    else if (c == u'\n') out += u"\\n";
    else if (c == u'\r') out += u"\\r";
    else if (c < 0x20 || ((IsHighSurrogate(c) || IsLowSurrogate(c)) && !pair)) out += u"\\u" + Hex(c, 4);
    else out += c;
  }
  return out;
}

bool Unescape(StringView text, String& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case u'\\': out += u'\\'; break;
      case u't': out += u'\t'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u'u': {
        if (i + 4 >= text.size()) return false;
        char16_t c = 0;
        for (int k = 1; k <= 4; ++k) {
          const int v = HexDigit(text[i + k]);
          if (v < 0) return false;
          c = static_cast<char16_t>(c * 16 + v);
        }
        out += c;
        i += 4;
        break;
      }
      default: return false;
    }
  }
  return true;
}

String ElementField(const fw::Variant& v) {
  switch (v.Type()) {
    case fw::VariantType::Integer: return u"I4:" + fw::IntegerToText(*v.Get<std::int32_t>());
    case fw::VariantType::Double: return u"R8:" + Number(*v.Get<double>());
    case fw::VariantType::Date: return u"DATE:" + Number(v.Get<fw::AutomationDate>()->value);
    case fw::VariantType::String: return u"BSTR:" + Escape(*v.Get<String>());
    case fw::VariantType::Empty:
    case fw::VariantType::Array: break;  // no request holds one
  }
  return u"EMPTY:";
}

bool ReadElement(StringView field, fw::Variant& v) {
  const auto colon = field.find(u':');
  if (colon == StringView::npos) return false;
  const StringView type = field.substr(0, colon), value = field.substr(colon + 1);
  double d = 0;
  if (type == u"I4") {
    std::int32_t i = 0;
    if (!fw::TryTextToInteger(value, i) || fw::IntegerToText(i) != value) return false;
    v = fw::Variant(i);
  } else if (type == u"R8" && ReadNumber(value, d)) {
    v = fw::Variant(d);
  } else if (type == u"DATE" && ReadNumber(value, d)) {
    v = fw::Variant(fw::AutomationDate{d});
  } else if (type == u"BSTR") {
    String s;
    if (!Unescape(value, s)) return false;
    v = fw::Variant(std::move(s));
  } else if (type == u"EMPTY" && value.empty()) {
    v = fw::Variant();
  } else {
    return false;
  }
  return true;
}

std::vector<StringView> SplitFields(StringView line) {
  std::vector<StringView> fields;
  for (std::size_t from = 0;;) {
    const auto tab = line.find(u'\t', from);
    fields.push_back(line.substr(from, tab == StringView::npos ? StringView::npos : tab - from));
    if (tab == StringView::npos) return fields;
    from = tab + 1;
  }
}

// The CRC-32 of zip and PNG.
std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t CrcOf(StringView text) { return Crc32(fw::ToUtf8(text)); }

}  // namespace


String LineOf(const Doubt& d) {
  String line(remote::NameOf(d.sent.kind));
  line += u"\t" + Number(d.sent.at) + u"\t" + Escape(d.reason);
  for (const fw::Variant& e : d.sent.request) line += u"\t" + ElementField(e);
  return line + u"\t" + kCrcTag + Hex(CrcOf(line), 8);
}

std::optional<Doubt> DoubtOf(StringView line) {
  StringView body = line;
  const auto lastTab = line.rfind(u'\t');
  if (lastTab != StringView::npos && line.substr(lastTab + 1).starts_with(kCrcTag)) {
    body = line.substr(0, lastTab);
    if (line.substr(lastTab + 1) != kCrcTag + Hex(CrcOf(body), 8)) return std::nullopt;
  }
  const auto fields = SplitFields(body);
  if (fields.size() < 4) return std::nullopt;
  Doubt d;
  const auto kind = remote::KindNamed(fields[0]);
  if (!kind || !ReadNumber(fields[1], d.sent.at) || !Unescape(fields[2], d.reason)) return std::nullopt;
  d.sent.kind = *kind;
  for (std::size_t i = 3; i < fields.size(); ++i) {
    fw::Variant v;
    if (!ReadElement(fields[i], v)) return std::nullopt;
    d.sent.request.push_back(std::move(v));
  }
  // A request of another shape is no request of that kind.
  const auto layout = LayoutOf(d.sent.kind);
  if (d.sent.request.size() != layout.size()) return std::nullopt;
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (d.sent.request[i].Type() != layout[i]) return std::nullopt;
  return d;
}

std::optional<remote::RequestKind> KindOfLine(StringView line) {
  return remote::KindNamed(line.substr(0, line.find(u'\t')));
}

}  // namespace screen
