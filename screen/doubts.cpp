#include "screen/doubts.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "diagnostics/uTrzUtils.h"
#include "framework/exception.h"
#include "platform/os.h"

namespace screen {

namespace {

using remote::RequestKind;
using fw::StringView;

// One line a doubt, its fields split by tabs:
//   kind, time sent, reason, then each element as TYPE:value
// The time is the automation date's number; the numbers are written so that
// they read back to the same double; texts have \\, \t, \n, \r and the other
// control characters and unpaired surrogates escaped as \uXXXX.
constexpr char16_t kHeader[] =
    u"# Solicitudes enviadas al servidor de aplicaciones cuyo resultado no se conoce (VUzEdida)";

constexpr struct {
  RequestKind kind;
  const char16_t* name;
} kKinds[] = {
    {RequestKind::InsertarContable, u"InsertarContable"}, {RequestKind::AnularContable, u"AnularContable"},
    {RequestKind::InsertarCxP, u"InsertarCxP"},           {RequestKind::AnularCxP, u"AnularCxP"},
    {RequestKind::InsertarPresup, u"InsertarPresup"},     {RequestKind::AnularPresup, u"AnularPresup"},
};

String NumberText(double d) {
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

String Escape(StringView text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool par = (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) || (IsLowSurrogate(c) && i > 0 && IsHighSurrogate(text[i - 1]));
    if (c == u'\\') out += u"\\\\";
    else if (c == u'\t') out += u"\\t";
    else if (c == u'\n') out += u"\\n";
    else if (c == u'\r') out += u"\\r";
    else if (c < 0x20 || ((IsHighSurrogate(c) || IsLowSurrogate(c)) && !par)) {
      out += u"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    } else {
      out += c;
    }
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
          const char16_t h = text[i + k];
          const int v = h >= u'0' && h <= u'9' ? h - u'0' : h >= u'A' && h <= u'F' ? h - u'A' + 10 : -1;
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

String ElementText(const fw::Variant& v) {
  switch (v.Type()) {
    case fw::VariantType::Integer: return u"I4:" + fw::IntegerToText(*v.Get<std::int32_t>());
    case fw::VariantType::Double: return u"R8:" + NumberText(*v.Get<double>());
    case fw::VariantType::Date: return u"DATE:" + NumberText(v.Get<fw::AutomationDate>()->value);
    case fw::VariantType::String: return u"BSTR:" + Escape(*v.Get<String>());
    case fw::VariantType::Empty:
    case fw::VariantType::Array: break;  // no request holds one
  }
  return u"EMPTY:";
}

bool ReadElement(StringView field, fw::Variant& v) {
  const auto dos = field.find(u':');
  if (dos == StringView::npos) return false;
  const StringView kind = field.substr(0, dos), value = field.substr(dos + 1);
  double d = 0;
  if (kind == u"I4") {
    std::int32_t i = 0;
    if (!fw::TryTextToInteger(value, i) || fw::IntegerToText(i) != value) return false;
    v = fw::Variant(i);
  } else if (kind == u"R8" && ReadNumber(value, d)) {
    v = fw::Variant(d);
  } else if (kind == u"DATE" && ReadNumber(value, d)) {
    v = fw::Variant(fw::AutomationDate{d});
  } else if (kind == u"BSTR") {
    String s;
    if (!Unescape(value, s)) return false;
    v = fw::Variant(std::move(s));
  } else if (kind == u"EMPTY" && value.empty()) {
    v = fw::Variant();
  } else {
    return false;
  }
  return true;
}

String LineOf(const Doubt& d) {
  String line;
  for (const auto& t : kKinds)
    if (t.kind == d.kind) line = t.name;
  line += u"\t" + NumberText(d.sentAt) + u"\t" + Escape(d.reason);
  for (const fw::Variant& e : d.elements) line += u"\t" + ElementText(e);
  return line;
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

// A line that does not read is left out, and goes at the next write.
std::optional<Doubt> ReadLine(StringView line) {
  const auto fields = SplitFields(line);
  if (fields.size() < 4) return std::nullopt;
  Doubt d;
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& t) { return fields[0] == t.name; });
  if (kind == std::end(kKinds) || !ReadNumber(fields[1], d.sentAt) || !Unescape(fields[2], d.reason)) return std::nullopt;
  d.kind = kind->kind;
  for (std::size_t i = 3; i < fields.size(); ++i) {
    fw::Variant v;
    if (!ReadElement(fields[i], v)) return std::nullopt;
    d.elements.push_back(std::move(v));
  }
  return d;
}

bool IsSame(const Doubt& d, RequestKind kind, const fw::VariantArray& elements) {
  return d.kind == kind && d.elements == elements;
}

String& TestFile() {
  static String file;
  return file;
}

}  // namespace

void Doubts::Reload() {
  // A change the file could not take stays authoritative until it can.
  if (file_.empty() || unsaved_) return;
  std::vector<Doubt> readLines;
  try {
    if (os::IsFile(file_)) {
      for (const String& line : os::ReadTextFile(file_).lines) {
        if (line.empty() || line[0] == u'#') continue;
        if (auto d = ReadLine(line)) readLines.push_back(std::move(*d));
      }
    }
  } catch (const fw::Exception&) {
    return;  // unreadable for now: what this screen knows holds
  }
  doubts_ = std::move(readLines);
}

void Doubts::Save() {
  unsaved_ = true;
  if (file_.empty()) return;
  std::vector<String> lines{kHeader};
  for (const Doubt& d : doubts_) lines.push_back(LineOf(d));
  try {
    if (doubts_.empty()) {
      if (os::IsFile(file_) && !os::DeleteFile(file_)) return;
    } else {
      os::WriteTextFile(file_, lines, os::Encoding::Utf8);
    }
    unsaved_ = false;
  } catch (const fw::Exception&) {
    // Kept in memory; the next change tries again.
  }
}

std::optional<Doubt> Doubts::Find(RequestKind kind, const fw::VariantArray& elements) {
  Reload();
  for (const Doubt& d : doubts_)
    if (IsSame(d, kind, elements)) return d;
  return std::nullopt;
}

void Doubts::Note(Doubt doubt) {
  Reload();
  std::erase_if(doubts_, [&](const Doubt& d) { return IsSame(d, doubt.kind, doubt.elements); });
  doubts_.push_back(std::move(doubt));
  Save();
}

void Doubts::Forget(RequestKind kind, const fw::VariantArray& elements) {
  Reload();
  const auto antes = doubts_.size();
  std::erase_if(doubts_, [&](const Doubt& d) { return IsSame(d, kind, elements); });
  if (doubts_.size() != antes || unsaved_) Save();
}

String DoubtsFile() {
  if (!TestFile().empty()) return TestFile();
  return diagnostics::RutaProducto(u"QNmWsinc.dudas.txt");
}

void SetDoubtsFileForTesting(String file) { TestFile() = std::move(file); }

}  // namespace screen
