#include "framework/convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "framework/exception.h"

namespace fw {

namespace {

std::optional<FormatSettings>& Settings() {
  static std::optional<FormatSettings> settings;
  return settings;
}

std::function<DateTime()>& Clock() {
  static std::function<DateTime()> clock;
  return clock;
}

LocaleAndClock& System() {
  static LocaleAndClock system;
  return system;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

const std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// A message quotes at most this much of its text: the text may be anything
// a caller was handed, a megabyte of digits too.
constexpr std::size_t kQuotedMax = 64;

[[noreturn]] void Fail(StringView text, const char16_t* what) {
  if (text.size() <= kQuotedMax) throw ConversionError(u"'" + String(text) + u"' no es " + what);
  std::size_t keep = kQuotedMax;
  if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;  // a pair stays whole
  throw ConversionError(u"'" + String(text.substr(0, keep)) + u"…' (" +
                        IntegerToText(static_cast<std::int64_t>(text.size())) + u" caracteres) no es " + what);
}

// The raising form of a Try conversion.
template <class T>
T OrFail(bool (*tryConvert)(StringView, T&), StringView text, const char16_t* what) {
  T value{};
  if (!tryConvert(text, value)) Fail(text, what);
  return value;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

class Scanner {
 public:
  explicit Scanner(StringView s) : s_(s) {}
  void SkipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == u' ') ++pos_;
  }
  bool AtEnd() const { return pos_ >= s_.size(); }
  char16_t Peek() const { return AtEnd() ? u'\0' : s_[pos_]; }
  bool Take(char16_t c) {
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }
  // Up to maxDigits decimal digits; the count read goes to digits.
  std::optional<int> Number(int maxDigits, int* digits = nullptr) {
    int value = 0, n = 0;
    while (!AtEnd() && IsDigit(s_[pos_]) && n < maxDigits) {
      value = value * 10 + (s_[pos_] - u'0');
      ++pos_;
      ++n;
    }
    if (digits) *digits = n;
    if (n == 0) return std::nullopt;
    return value;
  }
  bool TakeWordNoCase(StringView word) {
    if (word.empty() || s_.size() - pos_ < word.size()) return false;
    if (UpperCaseAscii(s_.substr(pos_, word.size())) != UpperCaseAscii(word)) return false;
    pos_ += word.size();
    return true;
  }

 private:
  StringView s_;
  std::size_t pos_ = 0;
};

// The order of day, month and year in a date picture: "DMY", "MDY" or "YMD".
std::string DateOrder(StringView picture) {
  std::string order;
  bool quoted = false;
  for (char16_t c : picture) {
    if (c == u'\'') quoted = !quoted;
    if (quoted) continue;
    char k = c == u'd' ? 'D' : c == u'M' ? 'M' : c == u'y' ? 'Y' : 0;
    if (k && order.find(k) == std::string::npos) order += k;
  }
  return order.size() == 3 ? order : "DMY";
}

bool IsDateSeparator(char16_t c, const FormatSettings& fs) {
  if (c == fs.dateSeparator) return true;
  // Literal characters of the picture separate too (a picture may use
  // another separator than the one the locale names).
  for (char16_t p : fs.shortDateFormat)
    if (p == c && !(p == u'd' || p == u'M' || p == u'y' || p == u' ' || IsDigit(p))) return true;
  return false;
}

bool ScanDate(Scanner& sc, const FormatSettings& fs, DateTime& out) {
  int values[3];
  int digits[3];
  int count = 0;
  sc.SkipBlanks();
  for (; count < 3; ++count) {
    auto n = sc.Number(4, &digits[count]);
    if (!n) return false;
    values[count] = *n;
    if (count < 2) {
      if (!IsDateSeparator(sc.Peek(), fs) || sc.AtEnd()) {
        ++count;
        break;
      }
      sc.Take(sc.Peek());
    }
  }
  if (count < 2) return false;
  const std::string order = DateOrder(fs.shortDateFormat);
  int y = 0, m = 0, d = 0, yDigits = 4;
  if (count == 3) {
    for (int i = 0; i < 3; ++i) {
      if (order[i] == 'D') d = values[i];
      if (order[i] == 'M') m = values[i];
      if (order[i] == 'Y') { y = values[i]; yDigits = digits[i]; }
    }
  } else {
    // Day and month alone: the current year.
    int cy, cm, cd;
    CivilFromDays(static_cast<std::int64_t>(std::floor(Now())) + kEpoch, cy, cm, cd);
    y = cy;
    const bool monthFirst = order.find('M') < order.find('D');
    m = monthFirst ? values[0] : values[1];
    d = monthFirst ? values[1] : values[0];
  }
  if (yDigits <= 2) {
    // Two-digit years fall in the fifty years either side of now.
    int cy, cm, cd;
    CivilFromDays(static_cast<std::int64_t>(std::floor(Now())) + kEpoch, cy, cm, cd);
    const int windowStart = cy - 50;
    y += windowStart / 100 * 100;
    if (y < windowStart) y += 100;
  }
  if (!IsValidDate(y, m, d)) return false;
  out = static_cast<DateTime>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kEpoch);
  return true;
}

// alone: the time is the whole text, so it needs its minutes (a bare number
// is no time).
bool ScanTime(Scanner& sc, const FormatSettings& fs, bool alone, double& out) {
  sc.SkipBlanks();
  auto h = sc.Number(2);
  if (!h) return false;
  int minute = 0, second = 0, ms = 0;
  if (alone && sc.Peek() != fs.timeSeparator) return false;
  if (sc.Take(fs.timeSeparator)) {
    auto m = sc.Number(2);
    if (!m) return false;
    minute = *m;
    if (sc.Take(fs.timeSeparator)) {
      auto s = sc.Number(2);
      if (!s) return false;
      second = *s;
      if (sc.Take(fs.decimalSeparator)) {
        int digits = 0;
        auto f = sc.Number(3, &digits);
        if (!f) return false;
        ms = *f * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
      }
    }
  }
  int hour = *h;
  sc.SkipBlanks();
  bool pm = false, am = false;
  if (sc.TakeWordNoCase(fs.timePm) || sc.TakeWordNoCase(u"PM")) pm = true;
  else if (sc.TakeWordNoCase(fs.timeAm) || sc.TakeWordNoCase(u"AM")) am = true;
  if (am || pm) {
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    if (pm) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  out = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
  return true;
}

String Pad(int value, int width) {
  String s = IntegerToText(value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  return s;
}

}  // namespace

void SetLocaleAndClock(LocaleAndClock system) {
  System() = std::move(system);
  Settings().reset();
}

const FormatSettings& CurrentFormatSettings() {
  auto& s = Settings();
  if (!s) s = System().userSettings ? System().userSettings() : FormatSettings{};
  return *s;
}

void SetFormatSettings(const FormatSettings& settings) { Settings() = settings; }

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& settings)
    : saved_(CurrentFormatSettings()) {
  SetFormatSettings(settings);
}

ScopedFormatSettings::~ScopedFormatSettings() { SetFormatSettings(saved_); }

DateTime Now() {
  if (const auto& clock = Clock()) return clock();
  if (const auto& local = System().localTime) return local();
  throw Exception(u"No se puede leer la hora: el programa no puso un reloj");
}

void SetClockForTesting(std::function<DateTime()> clock) { Clock() = std::move(clock); }

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

DateTime MakeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) throw ConversionError(u"Fecha no válida");
  return static_cast<DateTime>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
}

DateTime MakeDateTime(const DateTimeParts& p) {
  const double time = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.millisecond) / 86400000.0;
  const DateTime date = MakeDate(p.year, p.month, p.day);
  // Automation dates before the epoch carry the time as a positive fraction
  // away from zero.
  return date < 0 ? date - time : date + time;
}

DateTimeParts SplitDateTime(DateTime value) {
  DateTimeParts p;
  double day = std::trunc(value);
  double frac = std::fabs(value - day);
  auto ms = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
  if (ms >= 86400000) {
    ms -= 86400000;
    day += value < 0 ? -1 : 1;
  }
  CivilFromDays(static_cast<std::int64_t>(day) + kEpoch, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

bool TryTextToInteger(StringView text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  bool hex = false;
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;
  // Decimal: the magnitude of INT32_MIN at most; hexadecimal: 32 bits.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : 2147483648ull;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    int digit;
    if (IsDigit(c)) digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  if (hex) {
    // The digits are the 32 bits; a sign negates them as a 32-bit value does.
    const auto bits = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
  }
  if (!negative && magnitude > 2147483647ull) return false;
  value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
  return true;
}

std::int32_t TextToInteger(StringView text) { return OrFail(&TryTextToInteger, text, u"un valor entero válido"); }

bool TryTextToDate(StringView text, DateTime& value) {
  Scanner sc(text);
  DateTime date;
  if (!ScanDate(sc, CurrentFormatSettings(), date)) return false;
  sc.SkipBlanks();
  if (!sc.AtEnd()) return false;
  value = date;
  return true;
}

DateTime TextToDate(StringView text) { return OrFail(&TryTextToDate, text, u"una fecha válida"); }

bool TryTextToDateTime(StringView text, DateTime& value) {
  const auto& fs = CurrentFormatSettings();
  Scanner sc(text);
  DateTime date = 0;
  double time = 0;
  if (ScanDate(sc, fs, date)) {
    sc.SkipBlanks();
    if (!sc.AtEnd() && !ScanTime(sc, fs, false, time)) return false;
  } else {
    sc = Scanner(text);
    if (!ScanTime(sc, fs, true, time)) return false;
  }
  sc.SkipBlanks();
  if (!sc.AtEnd()) return false;
  value = date < 0 ? date - time : date + time;
  return true;
}

DateTime TextToDateTime(StringView text) { return OrFail(&TryTextToDateTime, text, u"una fecha y hora válida"); }

bool TryTextToDouble(StringView text, double& value) {
  const auto& fs = CurrentFormatSettings();
  String t = Trim(text);
  if (t.empty()) return false;
  std::string ascii;
  ascii.reserve(t.size());
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < t.size() && IsDigit(t[i])) ascii += static_cast<char>(t[i++]);
    return i - start;
  };
  if (t[i] == u'-' || t[i] == u'+') ascii += static_cast<char>(t[i++]);
  std::size_t intDigits = digits(), fracDigits = 0;
  if (i < t.size() && t[i] == fs.decimalSeparator) {
    ascii += '.';
    ++i;
    fracDigits = digits();
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ascii += static_cast<char>(t[i++]);
    if (digits() == 0) return false;
  }
  if (i != t.size()) return false;
  double parsed = 0;
  const char* first = ascii.data();
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), parsed);
  if (ec != std::errc() || ptr != ascii.data() + ascii.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

double TextToDouble(StringView text) { return OrFail(&TryTextToDouble, text, u"un valor de coma flotante válido"); }

String FormatByPicture(StringView picture, DateTime value) {
  const auto& fs = CurrentFormatSettings();
  const DateTimeParts p = SplitDateTime(value);
  String out;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char16_t c = picture[i];
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case u'\'': {
        std::size_t end = picture.find(u'\'', i + 1);
        if (end == StringView::npos) end = picture.size();
        out += picture.substr(i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
      case u'd': out += Pad(p.day, run >= 2 ? 2 : 1); break;
      case u'M': out += Pad(p.month, run >= 2 ? 2 : 1); break;
      case u'y': out += run <= 2 ? Pad(p.year % 100, run) : Pad(p.year, run >= 4 ? 4 : 1); break;
      case u'H': out += Pad(p.hour, run >= 2 ? 2 : 1); break;
      case u'h': out += Pad(p.hour % 12 == 0 ? 12 : p.hour % 12, run >= 2 ? 2 : 1); break;
      case u'm': out += Pad(p.minute, run >= 2 ? 2 : 1); break;
      case u's': out += Pad(p.second, run >= 2 ? 2 : 1); break;
      case u't': {
        const String& mark = p.hour < 12 ? fs.timeAm : fs.timePm;
        out += run >= 2 ? mark : mark.substr(0, 1);
        break;
      }
      case u'/': out.append(run, fs.dateSeparator); break;
      case u':': out.append(run, fs.timeSeparator); break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

String DateToText(DateTime value) { return FormatByPicture(CurrentFormatSettings().shortDateFormat, value); }

String TimeToText(DateTime value) { return FormatByPicture(CurrentFormatSettings().longTimeFormat, value); }

String DateTimeToText(DateTime value) {
  const DateTimeParts p = SplitDateTime(value);
  String text = DateToText(value);
  if (p.hour != 0 || p.minute != 0 || p.second != 0 || p.millisecond != 0) text += u" " + TimeToText(value);
  return text;
}

String DoubleToText(double value) {
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  String out;
  for (char* q = buffer; q < ptr; ++q) out += *q == '.' ? CurrentFormatSettings().decimalSeparator : static_cast<char16_t>(*q);
  return out;
}

}  // namespace fw
