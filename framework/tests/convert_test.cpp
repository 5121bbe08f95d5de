#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/convert.h"
#include "framework/exception.h"
#include "framework/strings.h"

namespace fw::tests {
namespace {

FormatSettings DayMonthYear() {
  FormatSettings fs;
  fs.shortDateFormat = u"dd/MM/yyyy";
  fs.dateSeparator = u'/';
  fs.longTimeFormat = u"HH:mm:ss";
  fs.decimalSeparator = u',';
  fs.thousandSeparator = u'.';
  return fs;
}

FormatSettings YearMonthDay() {
  FormatSettings fs;
  fs.shortDateFormat = u"yyyy-MM-dd";
  fs.dateSeparator = u'-';
  fs.longTimeFormat = u"h:mm:ss tt";
  fs.timeAm = u"AM";
  fs.timePm = u"PM";
  fs.decimalSeparator = u'.';
  fs.thousandSeparator = u',';
  return fs;
}

// The two locales of the tables' columns: day-month order with a decimal
// comma, year-month order with a decimal point.
const FormatSettings kLocales[2] = {DayMonthYear(), YearMonthDay()};
const char* const kLocaleNames[2] = {"day-month, decimal comma", "year-month, decimal point"};

// A row of a conversion table: the text and, per locale, the value or
// nullopt where the conversion must fail.
template <class T>
struct Row {
  String text;
  std::optional<T> expected[2];
};

void ExpectSame(std::int32_t got, std::int32_t want) { EXPECT_EQ(got, want); }
void ExpectSame(double got, double want) { EXPECT_DOUBLE_EQ(got, want); }

// Each row under each locale, inside a scoped override of the settings. The
// Try form's output starts as a value no row expects, so a conversion that
// answers true without writing fails; the raising form must agree.
template <class T>
void CheckRows(const std::vector<Row<T>>& rows, bool (*tryConvert)(StringView, T&), T (*convert)(StringView),
               T seed) {
  for (int l = 0; l < 2; ++l) {
    ScopedFormatSettings scope(kLocales[l]);
    for (const Row<T>& r : rows) {
      SCOPED_TRACE("'" + ToUtf8(r.text) + "' in " + kLocaleNames[l]);
      const std::optional<T>& want = r.expected[l];
      T got = seed;
      ASSERT_EQ(tryConvert(r.text, got), want.has_value());
      if (want) {
        ExpectSame(got, *want);
        ExpectSame(convert(r.text), *want);
      } else {
        EXPECT_THROW(convert(r.text), ConversionError);
      }
    }
  }
}

constexpr auto no = std::nullopt;

TEST(TextToInteger, DecimalAndHexadecimalFormsInEachLocale) {
  using R = Row<std::int32_t>;
  const std::vector<R> rows = {
      {u"0", {0, 0}},
      {u"42", {42, 42}},
      {u"  42", {42, 42}},
      {u"0042", {42, 42}},
      {u"-17", {-17, -17}},
      {u"+5", {5, 5}},
      {u"2147483647", {INT32_MAX, INT32_MAX}},
      {u"-2147483648", {INT32_MIN, INT32_MIN}},
      {u"2147483648", {no, no}},
      {u"-2147483649", {no, no}},
      {u"99999999999999999999", {no, no}},
      {u"42 ", {no, no}},
      {u"42blah", {no, no}},
      {u"", {no, no}},
      {u" ", {no, no}},
      {u"-", {no, no}},
      {u"--1", {no, no}},
      {u"\t42", {no, no}},
      // Neither locale's separators make an integer.
      {u"1.5", {no, no}},
      {u"1,5", {no, no}},
      {u"1.000", {no, no}},
      {u"1,000", {no, no}},
      {String(u"12\0" u"3", 4), {no, no}},
      // Hexadecimal: each prefix, either case, a sign, the 32 bits.
      {u"$1F", {31, 31}},
      {u"0x1F", {31, 31}},
      {u"0X1f", {31, 31}},
      {u"x1F", {31, 31}},
      {u"X1f", {31, 31}},
      {u"  $1F", {31, 31}},
      {u"-$1F", {-31, -31}},
      {u"+0x10", {16, 16}},
      {u"$7FFFFFFF", {INT32_MAX, INT32_MAX}},
      {u"$80000000", {INT32_MIN, INT32_MIN}},
      {u"$FFFFFFFF", {-1, -1}},
      {u"-$80000000", {INT32_MIN, INT32_MIN}},
      {u"-$FFFFFFFF", {1, 1}},
      {u"$000000001F", {31, 31}},
      {u"$100000000", {no, no}},
      {u"$FFFFFFFFF", {no, no}},
      {u"$", {no, no}},
      {u"0x", {no, no}},
      {u"x", {no, no}},
      {u"-$", {no, no}},
      {u"$-1", {no, no}},
      {u"$ 1F", {no, no}},
      {u"$1F ", {no, no}},
      {u"$1G", {no, no}},
      {u"1F", {no, no}},
      {u"00x1F", {no, no}},
      {u"0x0x1", {no, no}},
      {u"$$1", {no, no}},
  };
  CheckRows<std::int32_t>(rows, &TryTextToInteger, &TextToInteger, 0x5EED);
}

TEST(TextToInteger, ConversionErrorNamesTheTextAndIsAnException) {
  try {
    TextToInteger(u"abc");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"'abc'"), String::npos);
  }
}

// A message quotes a long text only in part, however long it is, and never
// splits a surrogate pair.
TEST(TextToInteger, ConversionErrorQuotesALongTextInPart) {
  const String pair = u"\xD83D\xDE00";
  struct Case {
    String text;
    String message;
  };
  const Case cases[] = {
      {String(64, u'7'), u"'" + String(64, u'7') + u"' no es un valor entero válido"},
      {String(65, u'7'), u"'" + String(64, u'7') + u"…' (65 caracteres) no es un valor entero válido"},
      {String(1000000, u'1'), u"'" + String(64, u'1') + u"…' (1000000 caracteres) no es un valor entero válido"},
      {String(63, u'x') + pair + u"y", u"'" + String(63, u'x') + u"…' (66 caracteres) no es un valor entero válido"},
  };
  for (const Case& c : cases) {
    try {
      TextToInteger(c.text);
      ADD_FAILURE() << c.text.size();
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_THROW(TextToDouble(String(100000, u'9') + u"x"), ConversionError);
}

// A value no row expects.
constexpr DateTime kSeedDate = -123456.5;

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return MakeDateTime(DateTimeParts{y, mo, d, h, mi, s, ms});
}
DateTime Time(int h, int mi, int s = 0, int ms = 0) { return At(1899, 12, 30, h, mi, s, ms); }

TEST(TextToDate, ShortDateFormatOfEachLocale) {
  using R = Row<DateTime>;
  const std::vector<R> rows = {
      {u"05/03/2024", {At(2024, 3, 5), no}},
      {u" 5/3/2024 ", {At(2024, 3, 5), no}},
      {u"31/02/2024", {no, no}},
      {u"29/02/2024", {At(2024, 2, 29), no}},
      {u"29/02/2023", {no, no}},
      {u"2024-03-05", {no, At(2024, 3, 5)}},
      {u"2024-02-30", {no, no}},
      {u"05/03/2024 10:00", {no, no}},
      {u"2024-03-05 10:00", {no, no}},
      {u"10:30:00", {no, no}},
      {u"", {no, no}},
      {u"   ", {no, no}},
  };
  CheckRows<DateTime>(rows, &TryTextToDate, &TextToDate, kSeedDate);
}

TEST(TextToDateTime, ADateATimeOrBothInEachLocale) {
  using R = Row<DateTime>;
  const std::vector<R> rows = {
      {u"05/03/2024 10:30:00", {At(2024, 3, 5, 10, 30), no}},
      {u"2024-03-05 10:30:00", {no, At(2024, 3, 5, 10, 30)}},
      {u"05/03/2024", {At(2024, 3, 5), no}},
      {u"2024-03-05", {no, At(2024, 3, 5)}},
      {u"05/03/2024 10", {At(2024, 3, 5, 10), no}},
      // A time alone is day 0 at that time.
      {u"10:30:00", {Time(10, 30), Time(10, 30)}},
      {u"10:30", {Time(10, 30), Time(10, 30)}},
      {u"  10:30  ", {Time(10, 30), Time(10, 30)}},
      {u"0:00", {0.0, 0.0}},
      {u"2:07:09 PM", {Time(14, 7, 9), Time(14, 7, 9)}},
      {u"12:00 AM", {0.0, 0.0}},
      {u"10", {no, no}},
      {u"10 PM", {no, no}},
      {u"25:00", {no, no}},
      {u"10:60", {no, no}},
      {u"10:30:60", {no, no}},
      {u"10:30 x", {no, no}},
      {u"13:00 PM", {no, no}},
      // Milliseconds follow the locale's decimal separator, and only it.
      {u"10:30:15,250", {Time(10, 30, 15, 250), no}},
      {u"10:30:15.250", {no, Time(10, 30, 15, 250)}},
      {u"10:30:15,5", {Time(10, 30, 15, 500), no}},
      {u"05/03/2024 10:30:15,25", {At(2024, 3, 5, 10, 30, 15, 250), no}},
      {u"2024-03-05 10:30:15.25", {no, At(2024, 3, 5, 10, 30, 15, 250)}},
      {u"10:30:15,2500", {no, no}},
      {u"10:30:15,", {no, no}},
      {u"05/03/2024 25:00", {no, no}},
      {u"", {no, no}},
      {u"   ", {no, no}},
  };
  CheckRows<DateTime>(rows, &TryTextToDateTime, &TextToDateTime, kSeedDate);
}

TEST(TextToDouble, TheDecimalSeparatorOfEachLocale) {
  using R = Row<double>;
  const std::vector<R> rows = {
      {u"20240305", {20240305.0, 20240305.0}},
      {u"1,5", {1.5, no}},
      {u"1.5", {no, 1.5}},
      {u" -1,25e2 ", {-125.0, no}},
      {u" -1.25e2 ", {no, -125.0}},
      {u",5", {0.5, no}},
      {u"1.000,5", {no, no}},
      {u"1,000.5", {no, no}},
      {u"1e", {no, no}},
      {u"1e400", {no, no}},
      {u"inf", {no, no}},
      {u"", {no, no}},
      {u"-", {no, no}},
  };
  CheckRows<double>(rows, &TryTextToDouble, &TextToDouble, -987.25);
}

TEST(Dates, DateTimeTextLeavesOutTheTimeAtExactlyMidnight) {
  ScopedFormatSettings scope(DayMonthYear());
  EXPECT_EQ(DateTimeToText(MakeDate(2024, 3, 5)), u"05/03/2024");
  DateTimeParts p{2024, 3, 5, 0, 0, 1, 0};
  EXPECT_EQ(DateTimeToText(MakeDateTime(p)), u"05/03/2024 00:00:01");
  p = {2024, 12, 31, 23, 59, 59, 0};
  EXPECT_EQ(DateTimeToText(MakeDateTime(p)), u"31/12/2024 23:59:59");
  ScopedFormatSettings us(YearMonthDay());
  p = {2024, 3, 5, 14, 7, 9, 0};
  EXPECT_EQ(DateTimeToText(MakeDateTime(p)), u"2024-03-05 2:07:09 PM");
}

TEST(Dates, TextToDateTimeReadsWhatDateTimeToTextWrites) {
  for (const auto& fs : {DayMonthYear(), YearMonthDay()}) {
    ScopedFormatSettings scope(fs);
    DateTimeParts p{2023, 11, 30, 17, 45, 3, 0};
    const DateTime value = MakeDateTime(p);
    EXPECT_DOUBLE_EQ(TextToDateTime(DateTimeToText(value)), value);
    EXPECT_EQ(TextToDateTime(DateToText(value)), MakeDate(2023, 11, 30));
  }
  ScopedFormatSettings scope(DayMonthYear());
  EXPECT_THROW(TextToDateTime(u"05/03/2024 25:00"), ConversionError);
}

TEST(Dates, AutomationDateScale) {
  EXPECT_EQ(MakeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(MakeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(MakeDate(2000, 1, 1), 36526.0);
  const DateTimeParts p = SplitDateTime(36526.5);
  EXPECT_EQ(p.year, 2000);
  EXPECT_EQ(p.hour, 12);
}

TEST(Trim, RemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(u" \t\r\na b\x01 "), u"a b");
  EXPECT_EQ(Trim(u"   "), u"");
  EXPECT_EQ(UpperCaseAscii(u"and ñ"), u"AND ñ");
}

TEST(SplitLines, BreaksAtCrLfLoneCrAndLoneLf) {
  using V = std::vector<String>;
  struct Case {
    const char16_t* text;
    V lines, pieces;  // SplitLines, SplitAtBreaks
  } cases[] = {
      {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}, {u"a", u"b", u"c", u"d"}},
      {u"a\r\n", {u"a"}, {u"a", u""}},
      {u"a\r\n\r\n", {u"a", u""}, {u"a", u"", u""}},
      {u"a\n\r", {u"a", u""}, {u"a", u"", u""}},
      {u"", {}, {u""}},
      {u"\r", {u""}, {u"", u""}},
      {u"a", {u"a"}, {u"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(SplitLines(c.text), c.lines);
    EXPECT_EQ(SplitAtBreaks(c.text), c.pieces);
  }
}

TEST(SplitCommandLine, QuotesGroupAndABackslashIsAnOrdinaryCharacter) {
  using V = std::vector<String>;
  struct Case {
    const char16_t* line;
    V args;
  } cases[] = {
      {u"\"C:\\Program Files\\Host\\\" srv01 ana secreto 12",
       {u"C:\\Program Files\\Host\\", u"srv01", u"ana", u"secreto", u"12"}},
      {u"host.exe \"C:\\Program Files\\Host\\\" srv01", {u"host.exe", u"C:\\Program Files\\Host\\", u"srv01"}},
      {u"a\\\"b c\" d", {u"a\\b c", u"d"}},
      {u"  a \t b\r\n", {u"a", u"b"}},
      {u"x\"y z\"w", {u"xy zw"}},
      {u"\"sin cierre", {u"sin cierre"}},
      {u"a \"\" b", {u"a", u"b"}},
      {u"a \"\"\"\" \"\"b", {u"a", u"b"}},
      {u"a\"\"b", {u"ab"}},
      {u"", {}},
      {u"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << ToUtf8(c.line);
}

// As a program written in C reads its line: the program's name up to its
// closing quote, backslashes and all; then the runtime's escapes. Each
// character is found where it stood, for the masks that go by place.
TEST(SplitCommandLineAsRuntime, TheProgramsNameThenTheRuntimesEscapes) {
  using V = std::vector<String>;
  struct Case {
    const char16_t* line;
    V args;
  } cases[] = {
      {uR"("C:\Program Files\Host\" b)", {uR"(C:\Program Files\Host\)", u"b"}},
      {uR"(p a\"b c)", {u"p", uR"(a"b)", u"c"}},
      {uR"(p "C:\dir\\" next)", {u"p", uR"(C:\dir\)", u"next"}},
      {uR"(p "C:\dir\" next)", {u"p", uR"(C:\dir" next)"}},
      {uR"(p a"b c"d)", {u"p", u"ab cd"}},
      {uR"(p "a""b")", {u"p", uR"(a"b)"}},
      {uR"(p \\\\ x\\)", {u"p", uR"(\\\\)", uR"(x\\)"}},
      {uR"(p "" x)", {u"p", u"", u"x"}},
      {uR"(p "sin cierre)", {u"p", u"sin cierre"}},
      {u"p\ta  \t b", {u"p", u"a", u"b"}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    V got;
    for (const ArgumentSpan& a : SplitCommandLineAsRuntime(c.line)) {
      got.push_back(a.text);
      ASSERT_EQ(a.at.size(), a.text.size()) << ToUtf8(c.line);
      for (std::size_t k = 0; k < a.text.size(); ++k)
        EXPECT_EQ(c.line[a.at[k]], a.text[k]) << ToUtf8(c.line) << " character " << k;
    }
    EXPECT_EQ(got, c.args) << ToUtf8(c.line);
  }
}

// Long ASCII stretches go in blocks: the rows put other characters on either
// side of a block's edge.
TEST(Utf8, EncodesEveryCharacterAndReplacesLoneSurrogates) {
  const String a15(15, u'a'), a16(16, u'a');
  struct Case {
    String text;
    std::string bytes;
  } cases[] = {
      {u"", ""},
      {a16 + a16, std::string(32, 'a')},
      {a15 + u"\xF1" + a16, std::string(15, 'a') + "\xC3\xB1" + std::string(16, 'a')},
      {a16 + u"\x20AC", std::string(16, 'a') + "\xE2\x82\xAC"},
      {a15 + u"\xD83D\xDE00" + u"b", std::string(15, 'a') + "\xF0\x9F\x98\x80" "b"},
      {u"\x7F\x80\x7FF\x800\xFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {u"a\xD800", "a\xEF\xBF\xBD"},
      {u"\xDC00" u"a", "\xEF\xBF\xBD" "a"},
      {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(c.text), c.bytes) << c.bytes;
    // The buffer form writes no more than its bound.
    std::string buffer(c.text.size() * kUtf8Max + 1, '#');
    EXPECT_EQ(EncodeUtf8(c.text, buffer.data()), c.bytes.size());
    EXPECT_EQ(buffer.back(), '#');
  }
  const String s = u"Anulación \U0001F600 ñ";
  EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string bytes;
    String text;
  } cases[] = {
      {"a\xC3\xB1", u"a\xF1"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"\x80", u"\xFFFD"},
      {"\xC0\xAF", u"\xFFFD\xFFFD"},          // overlong, lead byte never valid
      {"\xE0\x80\xAF", u"\xFFFD"},            // overlong
      {"\xED\xA0\x80", u"\xFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD"},        // past U+10FFFF
      {"\xF5\x80", u"\xFFFD\xFFFD"},
      {"\xE2\x82", u"\xFFFD"},                // cut at the end
      {"\xE2\x82" "A", u"\xFFFD" "A"},
      {std::string("a\0b", 3), String(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace fw::tests
