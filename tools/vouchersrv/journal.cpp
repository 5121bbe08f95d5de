#include "tools/vouchersrv/journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace vouchersrv::journal {

namespace {

constexpr std::string_view kPostVerb = "ALTA";
constexpr std::string_view kCancelVerb = "ANULA";
constexpr std::size_t kCheckSize = 10;  // TAB # and eight hex digits

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Ends in "#" and eight hex digits, whatever comes before: a checked line
// whose tab was changed must not pass for a line of the earlier server.
bool LooksChecked(std::string_view line) {
  if (line.size() < kCheckSize - 1) return false;
  const std::string_view check = line.substr(line.size() - (kCheckSize - 1));
  if (check[0] != '#') return false;
  for (char c : check.substr(1))
    if (!IsHex(c)) return false;
  return true;
}

bool HasCheck(std::string_view line) {
  return LooksChecked(line) && line.size() >= kCheckSize && line[line.size() - kCheckSize] == '\t';
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

std::string_view After(std::string_view field, std::string_view tag) {
  return field.substr(0, tag.size()) == tag ? field.substr(tag.size()) : std::string_view();
}

// Only the forms the writer produces are read back, so a changed digit that
// still spells a number is caught by the check, and a line of the earlier
// format that lost characters is caught here.
bool IsIntegerText(std::string_view t) {
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() && std::to_string(v) == t;
}

bool IsDoubleText(std::string_view t) {
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() && Number(v) == t;
}

bool IsTextField(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\') continue;
    if (++i == t.size()) return false;
    if (t[i] == '\\' || t[i] == 't' || t[i] == 'n' || t[i] == 'r') continue;
    if (t[i] != 'u' || t.size() - i < 5) return false;
    for (std::size_t k = 1; k <= 4; ++k) {
      const char c = t[i + k];
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    i += 4;
  }
  return IsUtf8(t);
}

bool IsFieldOf(std::string_view field, ElementType type) {
  switch (type) {
    case ElementType::Integer: return field.starts_with("I4:") && IsIntegerText(After(field, "I4:"));
    case ElementType::Double: return field.starts_with("R8:") && IsDoubleText(After(field, "R8:"));
    case ElementType::Date: return field.starts_with("DATE:") && IsDoubleText(After(field, "DATE:"));
    case ElementType::Text: return field.starts_with("BSTR:") && IsTextField(After(field, "BSTR:"));
    case ElementType::Other: break;
  }
  return false;
}

// One line without its CR LF; `what` says why it is not a record.
bool Parse(std::string_view line, bool checkedBefore, Record& r, String& what) {
  std::string_view body = line;
  if (HasCheck(line)) {
    body = line.substr(0, line.size() - kCheckSize);
    std::uint32_t crc = 0;
    const std::string_view hex = line.substr(line.size() - 8);
    std::from_chars(hex.data(), hex.data() + hex.size(), crc, 16);
    if (Crc32(body) != crc) {
      what = u"su suma de comprobación no coincide con su texto";
      return false;
    }
    r.checked = true;
  } else if (checkedBefore || LooksChecked(line)) {
    what = u"no lleva suma de comprobación";
    return false;
  } else {
    r.checked = false;
  }

  const std::vector<std::string_view> parts = SplitTabs(body);
  if (parts.size() < 3) {
    what = u"le faltan el verbo, el método o el número";
    return false;
  }
  if (parts[0] == kPostVerb) {
    r.verb = Verb::Post;
  } else if (parts[0] == kCancelVerb) {
    r.verb = Verb::Cancel;
  } else {
    what = u"su verbo no es ALTA ni ANULA";
    return false;
  }
  Method method{};
  if (!MethodNamed(parts[1], method)) {
    what = u"su método no es Procesar, ProcesarCXP ni ProcesarPresup";
    return false;
  }
  const std::span<const ElementType> layout = LayoutOf(method, true);
  r.method = std::string(parts[1]);
  if (!IsIntegerText(parts[2]) || parts[2][0] == '-' || parts[2] == "0") {
    what = u"su número de comprobante no es un entero positivo";
    return false;
  }
  std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), r.number);
  r.fields.clear();
  if (r.verb == Verb::Cancel) {
    if (parts.size() != 3) {
      what = u"una anulación no lleva elementos";
      return false;
    }
    return true;
  }
  if (parts.size() - 3 != layout.size()) {
    what = u"no tiene los elementos de una solicitud de su método";
    return false;
  }
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (!IsFieldOf(parts[3 + i], layout[i])) {
      what = u"su elemento " + Decimal(static_cast<std::int64_t>(i)) + u" no es del tipo que espera su método";
      return false;
    }
    r.fields.emplace_back(parts[3 + i]);
  }
  if (r.fields[0] != "I4:0") {
    what = u"su elemento 0 no es la operación de registrar";
    return false;
  }
  return true;
}

// A whole record inside a bad last line means that line is not one torn
// write: the break between two records was damaged.
bool HoldsRecord(std::string_view line) {
  for (std::size_t at = 1; at < line.size(); ++at) {
    const std::string_view rest = line.substr(at);
    if (!rest.starts_with(kPostVerb) && !rest.starts_with(kCancelVerb)) continue;
    Record r;
    String what;
    if (HasCheck(rest) && Parse(rest, true, r, what)) return true;
  }
  return false;
}

// Could a write cut short have left this last line? A record holds a CR
// only before its LF, and the LF only at its end: the line has no LF, and a
// CR only as its last byte, after a whole record.
bool CouldBeTorn(std::string_view line, bool checkedBefore) {
  if (line.find('\n') != std::string_view::npos) return false;
  const std::size_t cr = line.find('\r');
  if (cr == std::string_view::npos) return !HoldsRecord(line);
  Record r;
  String what;
  return cr + 1 == line.size() && Parse(line.substr(0, cr), checkedBefore, r, what);
}

void AppendEscape(std::string& out, char16_t c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
  out += buffer;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  static constexpr std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = kTable[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The text of printf's %.17g, written by to_chars, which no locale changes.
std::string Number(double value) {
  char buffer[40];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  return std::string(buffer, end);
}

std::string IntegerField(std::int32_t value) { return "I4:" + std::to_string(value); }
std::string DoubleField(double value) { return "R8:" + Number(value); }
std::string DateField(double value) { return "DATE:" + Number(value); }

std::string TextField(StringView s) {
  std::string out = "BSTR:";
  out.reserve(out.size() + s.size());
  std::size_t run = 0;  // start of the characters UTF-8 holds as they are
  auto flush = [&](std::size_t end) {
    if (end > run) out += ToUtf8(s.substr(run, end - run));
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    // C0, DEL and C1 controls are escaped, like surrogates without a pair.
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (!control && c != u'\\' && !high && !low) continue;
    flush(i);
    switch (c) {
      case u'\\': out += "\\\\"; break;
      case u'\t': out += "\\t"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      default: AppendEscape(out, c);
    }
    run = i + 1;
  }
  flush(s.size());
  return out;
}

std::string Encode(const Record& r) {
  std::string line(r.verb == Verb::Post ? kPostVerb : kCancelVerb);
  line += '\t';
  line += r.method;
  line += '\t';
  line += std::to_string(r.number);
  for (const std::string& f : r.fields) {
    line += '\t';
    line += f;
  }
  if (r.checked) {
    char check[kCheckSize + 1];
    std::snprintf(check, sizeof check, "\t#%08x", static_cast<unsigned>(Crc32(line)));
    line += check;
  }
  line += "\r\n";
  return line;
}

Scan Read(std::string_view bytes, Position from) {
  Scan scan;
  scan.end = from;
  bool checkedBefore = from.checked;
  std::size_t pos = 0, line = from.line;
  while (pos < bytes.size()) {
    ++line;
    const std::size_t cr = bytes.find("\r\n", pos);
    const bool terminated = cr != std::string_view::npos;
    const std::size_t next = terminated ? cr + 2 : bytes.size();
    const std::string_view text = bytes.substr(pos, (terminated ? cr : bytes.size()) - pos);
    Record record;
    String what;
    if (terminated && Parse(text, checkedBefore, record, what)) {
      checkedBefore = checkedBefore || record.checked;
      scan.records.push_back(std::move(record));
      scan.offsets.push_back(from.offset + pos);
      scan.end = Position{from.offset + next, line, checkedBefore};
      pos = next;
      continue;
    }
    if (!terminated) what = u"no termina en CR LF";
    const bool torn = !terminated && CouldBeTorn(text, checkedBefore);
    if (!terminated && !torn) what = u"no termina en CR LF y no es el comienzo de un registro";
    scan.ending = torn ? Scan::Ending::TornTail : Scan::Ending::Damaged;
    scan.problemAt = from.offset + pos;
    scan.problemRecord = line;
    scan.what = what;
    return scan;
  }
  return scan;
}

namespace {

constexpr std::string_view kFloor = "MINIMO";
constexpr std::size_t kSequenceDigits = 20, kLengthDigits = 20, kLastDigits = 10;
// MINIMO, then the five numbers each after a tab, the check and CR LF.
constexpr std::size_t kSlotRecordBytes =
    kFloor.size() + 1 + kSequenceDigits + 1 + kLengthDigits + 3 * (1 + kLastDigits) + kCheckSize + 2;
static_assert(kSlotRecordBytes + 2 <= kFloorSlotBytes);

std::string WithCheck(std::string line) {
  char check[kCheckSize + 1];
  std::snprintf(check, sizeof check, "\t#%08x", static_cast<unsigned>(Crc32(line)));
  return line + check + "\r\n";
}

// The body of a line that ends in a check that holds; false otherwise.
bool CheckedBody(std::string_view bytes, std::string_view& body) {
  if (!bytes.ends_with("\r\n")) return false;
  const std::string_view line = bytes.substr(0, bytes.size() - 2);
  if (!HasCheck(line)) return false;
  body = line.substr(0, line.size() - kCheckSize);
  std::uint32_t crc = 0;
  const std::string_view hex = line.substr(line.size() - 8);
  std::from_chars(hex.data(), hex.data() + hex.size(), crc, 16);
  return Crc32(body) == crc;
}

template <typename Number>
bool ReadDigits(std::string_view text, std::size_t width, Number& value) {
  if (text.size() != width) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string Digits(std::uint64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  return std::string(width - std::min(width, text.size()), '0') + text;
}

// The slot at `index`, when it holds a whole record of a sequence of its own.
bool ReadSlot(std::string_view slot, std::size_t index, std::uint64_t& sequence, Floor& floor) {
  std::string_view body;
  if (!CheckedBody(slot.substr(0, kSlotRecordBytes), body)) return false;
  const std::vector<std::string_view> parts = SplitTabs(body);
  if (parts.size() != 2 + 1 + floor.last.size() || parts[0] != kFloor) return false;
  Floor read;
  if (!ReadDigits(parts[1], kSequenceDigits, sequence) || sequence % 2 != index ||
      !ReadDigits(parts[2], kLengthDigits, read.length))
    return false;
  for (std::size_t i = 0; i < read.last.size(); ++i)
    if (!ReadDigits(parts[3 + i], kLastDigits, read.last[i])) return false;
  floor = read;
  return true;
}

}  // namespace

std::string EncodeFloorSlot(std::uint64_t sequence, const Floor& floor) {
  std::string line(kFloor);
  line += '\t' + Digits(sequence, kSequenceDigits);
  line += '\t' + Digits(floor.length, kLengthDigits);
  for (const std::int32_t n : floor.last) line += '\t' + Digits(static_cast<std::uint64_t>(n), kLastDigits);
  return WithCheck(std::move(line));
}

std::string NewFloorFile(const Floor& floor) {
  std::string file;
  for (std::uint64_t sequence = 0; sequence < 2; ++sequence) {
    std::string slot = EncodeFloorSlot(sequence, floor);
    slot.append(kFloorSlotBytes - slot.size() - 2, ' ').append("\r\n");
    file += slot;
  }
  return file;
}

FloorFile ReadFloorFile(std::string_view bytes) {
  FloorFile file;
  if (bytes.size() != kFloorFileBytes) {
    if (DecodeFloorLine(bytes, file.floor)) file.format = FloorFile::Format::OneLine;
    return file;
  }
  bool found = false;
  for (std::size_t index = 0; index < 2; ++index) {
    std::uint64_t sequence = 0;
    Floor floor;
    if (!ReadSlot(bytes.substr(index * kFloorSlotBytes, kFloorSlotBytes), index, sequence, floor)) continue;
    if (found && sequence < file.sequence) continue;
    found = true;
    file.sequence = sequence;
    file.floor = floor;
  }
  if (found) file.format = FloorFile::Format::Slots;
  return file;
}

std::string EncodeFloorLine(const Floor& floor) {
  std::string line(kFloor);
  line += '\t' + std::to_string(floor.length);
  for (const std::int32_t n : floor.last) line += '\t' + std::to_string(n);
  return WithCheck(std::move(line));
}

bool DecodeFloorLine(std::string_view bytes, Floor& floor) {
  std::string_view body;
  if (!CheckedBody(bytes, body)) return false;
  const std::vector<std::string_view> parts = SplitTabs(body);
  if (parts.size() != 2 + floor.last.size() || parts[0] != kFloor) return false;
  Floor read;
  const auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), read.length);
  if (ec != std::errc() || end != parts[1].data() + parts[1].size()) return false;
  for (std::size_t i = 0; i < read.last.size(); ++i) {
    if (!IsIntegerText(parts[2 + i])) return false;
    std::from_chars(parts[2 + i].data(), parts[2 + i].data() + parts[2 + i].size(), read.last[i]);
  }
  floor = read;
  return true;
}

}  // namespace vouchersrv::journal
