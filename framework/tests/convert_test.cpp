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
  EXPECT_EQ(SplitLines(u"a\r\nb\rc\nd"), (V{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(SplitLines(u"a\r\n"), (V{u"a"}));
  EXPECT_EQ(SplitLines(u"a\r\n\r\n"), (V{u"a", u""}));
  EXPECT_EQ(SplitLines(u""), V{});
  EXPECT_EQ(SplitLines(u"\r"), (V{u""}));
}

TEST(Utf8, RoundTripsOutsideTheBasicPlane) {
  const String s = u"Anulación \U0001F600 ñ";
  EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
}

}  // namespace
}  // namespace fw
