#include <gtest/gtest.h>

#include "diagnostics/uTrzDateTimeHelper.h"
#include "framework/strings.h"
#include "testkit/scratch.h"

namespace diagnostics::tests {
namespace {

using testkit::At;
using testkit::FixedClock;

TEST(SelloFechaHora, EveryFormOfTheThreeFlags) {
  struct Case {
    fw::DateTimeParts at;
    bool sep, date, time;
    const char* expected;
  };
  const Case cases[] = {
      {At(2024, 3, 5, 14, 7, 9), true, true, true, "2024-03-05 14:07:09"},
      {At(2024, 3, 5, 14, 7, 9), true, false, true, "14:07:09"},
      {At(2024, 3, 5, 14, 7, 9), true, true, false, "2024-03-05"},
      {At(2024, 3, 5, 14, 7, 9), false, true, true, "20240305140709"},
      {At(2024, 3, 5, 14, 7, 9), false, false, true, "140709"},
      {At(2024, 3, 5, 14, 7, 9), false, true, false, "20240305"},
      {At(2024, 3, 5, 14, 7, 9), true, false, false, ""},
      {At(2024, 3, 5, 14, 7, 9), false, false, false, ""},
      // 24-hour clock, padded; one minute past midnight.
      {At(2024, 12, 31, 0, 1, 0), true, false, true, "00:01:00"},
      {At(2024, 12, 31, 23, 59, 59), true, true, true, "2024-12-31 23:59:59"},
      // The year as a plain number: no padding, no truncation.
      {At(987, 1, 2, 3, 4, 5), true, true, true, "987-01-02 03:04:05"},
      {At(9999, 10, 11, 12, 13, 14), false, true, true, "99991011121314"},
  };
  for (const auto& c : cases) {
    FixedClock clock(c.at);
    EXPECT_EQ(fw::ToUtf8(SelloFechaHora(c.sep, c.date, c.time)), c.expected)
        << "separators " << c.sep << " date " << c.date << " time " << c.time;
  }
}

TEST(SelloFechaHora, IgnoresTheLocaleSettings) {
  fw::FormatSettings odd;
  odd.shortDateFormat = u"M.d.yy";
  odd.dateSeparator = u'.';
  odd.longTimeFormat = u"h.mm tt";
  odd.timeSeparator = u'.';
  fw::ScopedFormatSettings scoped(odd);
  FixedClock clock(At(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(fw::ToUtf8(SelloFechaHora(true, true, true)), "2024-03-05 14:07:09");
}

}  // namespace
}  // namespace diagnostics::tests
