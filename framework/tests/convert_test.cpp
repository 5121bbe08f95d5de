#include <gtest/gtest.h>

#include "framework/convert.h"
#include "framework/exception.h"
#include "framework/strings.h"

namespace fw {
namespace {

FormatSettings DayMonthYear() {
  FormatSettings fs;
  fs.shortDateFormat = u"dd/MM/yyyy";
  fs.dateSeparator = u'/';
  fs.longTimeFormat = u"HH:mm:ss";
  fs.decimalSeparator = u',';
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
  return fs;
}

TEST(StrToInt, AcceptsBlanksBeforeNothingAfterAndThe32BitRange) {
  struct Case {
    const char16_t* text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {u"0", true, 0},           {u"42", true, 42},
      {u"  42", true, 42},       {u"-17", true, -17},
      {u"+5", true, 5},          {u"2147483647", true, 2147483647},
      {u"-2147483648", true, INT32_MIN}, {u"2147483648", false, 0},
      {u"-2147483649", false, 0}, {u"99999999999999999999", false, 0},
      {u"42 ", false, 0},        {u"42blah", false, 0},
      {u"", false, 0},           {u" ", false, 0},
      {u"--1", false, 0},        {u"1.5", false, 0},
      {u"\t42", false, 0},       {u"$1F", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    if (c.ok) {
      EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
      EXPECT_THROW(StrToInt(c.text), EConvertError);
    }
  }
  std::u16string embedded(u"12\0" u"3", 4);
  EXPECT_THROW(StrToInt(embedded), EConvertError);
}

TEST(StrToInt, ConversionErrorNamesTheTextAndIsAnException) {
  try {
    StrToInt(u"abc");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"'abc'"), String::npos);
  }
}

TEST(Dates, ShortDateFormatOfEachLocale) {
  struct Case {
    FormatSettings fs;
    const char16_t* text;
    bool ok;
    int y, m, d;
  } cases[] = {
      {DayMonthYear(), u"05/03/2024", true, 2024, 3, 5},
      {DayMonthYear(), u" 5/3/2024 ", true, 2024, 3, 5},
      {DayMonthYear(), u"31/02/2024", false, 0, 0, 0},
      {DayMonthYear(), u"29/02/2024", true, 2024, 2, 29},
      {DayMonthYear(), u"29/02/2023", false, 0, 0, 0},
      {DayMonthYear(), u"2024-03-05", false, 0, 0, 0},
      {DayMonthYear(), u"05/03/2024 10:00", false, 0, 0, 0},
      {DayMonthYear(), u"", false, 0, 0, 0},
      {DayMonthYear(), u"   ", false, 0, 0, 0},
      {YearMonthDay(), u"2024-03-05", true, 2024, 3, 5},
      {YearMonthDay(), u"05/03/2024", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    ScopedFormatSettings scope(c.fs);
    if (c.ok) {
      EXPECT_EQ(StrToDate(c.text), EncodeDate(c.y, c.m, c.d));
    } else {
      EXPECT_THROW(StrToDate(c.text), EConvertError);
    }
  }
}

TEST(Dates, DateTimeTextLeavesOutTheTimeAtExactlyMidnight) {
  ScopedFormatSettings scope(DayMonthYear());
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), u"05/03/2024");
  DateTimeParts p{2024, 3, 5, 0, 0, 1, 0};
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(p)), u"05/03/2024 00:00:01");
  p = {2024, 12, 31, 23, 59, 59, 0};
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(p)), u"31/12/2024 23:59:59");
  ScopedFormatSettings us(YearMonthDay());
  p = {2024, 3, 5, 14, 7, 9, 0};
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(p)), u"2024-03-05 2:07:09 PM");
}

TEST(Dates, StrToDateTimeReadsWhatDateTimeToStrWrites) {
  for (const auto& fs : {DayMonthYear(), YearMonthDay()}) {
    ScopedFormatSettings scope(fs);
    DateTimeParts p{2023, 11, 30, 17, 45, 3, 0};
    const TDateTime value = EncodeDateTime(p);
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(value)), value);
    EXPECT_EQ(StrToDateTime(DateToStr(value)), EncodeDate(2023, 11, 30));
  }
  ScopedFormatSettings scope(DayMonthYear());
  EXPECT_THROW(StrToDateTime(u"05/03/2024 25:00"), EConvertError);
}

TEST(Dates, AutomationDateScale) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  const DateTimeParts p = DecodeDateTime(36526.5);
  EXPECT_EQ(p.year, 2000);
  EXPECT_EQ(p.hour, 12);
}

TEST(StrToFloat, UsesTheLocaleDecimalSeparator) {
  {
    ScopedFormatSettings scope(DayMonthYear());
    EXPECT_DOUBLE_EQ(StrToFloat(u"20240305"), 20240305.0);
    EXPECT_DOUBLE_EQ(StrToFloat(u"1,5"), 1.5);
    EXPECT_THROW(StrToFloat(u"1.5"), EConvertError);
    EXPECT_THROW(StrToFloat(u""), EConvertError);
    EXPECT_THROW(StrToFloat(u"1e"), EConvertError);
  }
  ScopedFormatSettings scope(YearMonthDay());
  EXPECT_DOUBLE_EQ(StrToFloat(u" -1.25e2 "), -125.0);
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
}  // namespace fw
