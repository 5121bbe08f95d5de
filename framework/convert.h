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
using DateTime = double;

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
  std::function<DateTime()> localTime;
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
DateTime Now();
void SetClockForTesting(std::function<DateTime()> clock);  // empty restores

bool IsValidDate(int year, int month, int day);
DateTime MakeDate(int year, int month, int day);  // raises ConversionError
DateTime MakeDateTime(const DateTimeParts& parts);
DateTimeParts SplitDateTime(DateTime value);

// Conversions. Each raises ConversionError with a message naming the text; the
// Try forms answer false instead and write the value only on success.

// Blanks before, an optional sign, then decimal digits in the 32-bit range,
// or hexadecimal ones after "$", "x" or "0x" (either case): eight digits at
// most, leading zeros aside, read as 32 bits ("$FFFFFFFF" is -1) and then
// negated by a minus sign. Nothing may follow.
std::int32_t TextToInteger(StringView text);
bool TryTextToInteger(StringView text, std::int32_t& value);
// A date in the short date format; day and month alone take this year.
DateTime TextToDate(StringView text);
bool TryTextToDate(StringView text, DateTime& value);
// A date, a date and a time, or a time alone (day 0): hours and minutes,
// seconds, then milliseconds after the decimal separator; an AM/PM mark.
DateTime TextToDateTime(StringView text);
bool TryTextToDateTime(StringView text, DateTime& value);
// A number in the number format, without thousands separators.
double TextToDouble(StringView text);
bool TryTextToDouble(StringView text, double& value);

String FormatByPicture(StringView picture, DateTime value);
String DateToText(DateTime value);
String TimeToText(DateTime value);
// Short date, a blank and the long time; the time left out at exactly midnight.
String DateTimeToText(DateTime value);
String DoubleToText(double value);

}  // namespace fw
