// Dates and the text conversions of the framework, read under locale settings
// held in a value. The platform supplies the user's (SetLocaleAndClock); tests
// set them with ScopedFormatSettings and never depend on the machine.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/text.h"

namespace fw {

// Days since 1899-12-30, the fraction being the time of day: the same scale
// as the automation date, so it crosses to VT_DATE unchanged.
using TDateTime = double;

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Pictures use the Windows notation: d dd M MM yy yyyy for dates;
// H HH h hh m mm s ss t tt for times; anything else is copied.
struct FormatSettings {
  String shortDateFormat = u"dd/MM/yyyy";
  char16_t dateSeparator = u'/';
  String longTimeFormat = u"HH:mm:ss";
  char16_t timeSeparator = u':';
  String timeAm = u"a. m.";
  String timePm = u"p. m.";
  char16_t decimalSeparator = u',';
  char16_t thousandSeparator = u'.';
};

// The system's side of the conversions, which the platform fills and the
// program puts in place at start: the user's locale settings, read the first
// time a conversion needs them, and the local time. Without them the settings
// are the defaults above and asking for the time raises Exception.
struct LocaleAndClock {
  std::function<FormatSettings()> userSettings;
  std::function<TDateTime()> localTime;
};
void SetLocaleAndClock(LocaleAndClock system);

const FormatSettings& CurrentFormatSettings();
void SetFormatSettings(const FormatSettings& settings);

class ScopedFormatSettings {
 public:
  explicit ScopedFormatSettings(const FormatSettings& settings);
  ~ScopedFormatSettings();
  ScopedFormatSettings(const ScopedFormatSettings&) = delete;
  ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

 private:
  FormatSettings saved_;
};

// The clock: the local time unless a test fixed it.
TDateTime Now();
void SetClockForTesting(std::function<TDateTime()> clock);  // empty restores

bool IsValidDate(int year, int month, int day);
TDateTime EncodeDate(int year, int month, int day);  // raises EConvertError
TDateTime EncodeDateTime(const DateTimeParts& parts);
DateTimeParts DecodeDateTime(TDateTime value);

// Conversions. Each raises EConvertError with a message naming the text; the
// Try forms answer false instead and write the value only on success.

// Blanks before, an optional sign, then decimal digits in the 32-bit range,
// or hexadecimal ones after "$", "x" or "0x" (either case): eight digits at
// most, leading zeros aside, read as 32 bits ("$FFFFFFFF" is -1) and then
// negated by a minus sign. Nothing may follow.
std::int32_t StrToInt(StringView text);
bool TryStrToInt(StringView text, std::int32_t& value);
// A date in the short date format; day and month alone take this year.
TDateTime StrToDate(StringView text);
bool TryStrToDate(StringView text, TDateTime& value);
// A date, a date and a time, or a time alone (day 0): hours and minutes,
// seconds, then milliseconds after the decimal separator; an AM/PM mark.
TDateTime StrToDateTime(StringView text);
bool TryStrToDateTime(StringView text, TDateTime& value);
// A number in the number format, without thousands separators.
double StrToFloat(StringView text);
bool TryStrToFloat(StringView text, double& value);

String FormatDateTime(StringView picture, TDateTime value);
String DateToStr(TDateTime value);
String TimeToStr(TDateTime value);
// Short date, a blank and the long time; the time left out at exactly midnight.
String DateTimeToStr(TDateTime value);
String FloatToStr(double value);

}  // namespace fw
