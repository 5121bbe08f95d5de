// What the program puts in place of the platform: the locale and clock the
// conversions read, and the user interface.
#include <gtest/gtest.h>

#include "framework/convert.h"
#include "framework/exception.h"
#include "framework/headless_ui.h"

namespace fw::tests {
namespace {

TEST(LocaleAndClock, ThePlatformsAreReadOncePutInPlaceAndNoTimeIsMadeUp) {
  // Read before the platform is in place, as a conversion at load would.
  EXPECT_EQ(DateToText(45000), u"15/03/2023");
  FormatSettings iso;
  iso.shortDateFormat = u"yyyy-MM-dd";
  iso.dateSeparator = u'-';
  int reads = 0;
  SetLocaleAndClock({[&] {
                       ++reads;
                       return iso;
                     },
                     [] { return 45000.5; }});
  EXPECT_EQ(DateToText(45000), u"2023-03-15");
  EXPECT_EQ(TextToDate(u"2023-03-16"), 45001);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(Now(), 45000.5);
  SetClockForTesting([] { return 1.0; });
  EXPECT_EQ(Now(), 1.0);
  SetClockForTesting({});
  EXPECT_EQ(Now(), 45000.5);

  SetLocaleAndClock({});
  EXPECT_EQ(DateToText(45000), u"15/03/2023");
  EXPECT_THROW(Now(), Exception);
}

TEST(Ui, AScopedUiPutsBackTheOneItReplaced) {
  HeadlessUi program, test;
  Ui* before = SetUi(&program);
  {
    ScopedUi scoped(test);
    ShowSimpleMessage(u"en la prueba");
  }
  ShowSimpleMessage(u"en el programa");
  EXPECT_EQ(test.messages, std::vector<String>{u"en la prueba"});
  EXPECT_EQ(program.messages, std::vector<String>{u"en el programa"});
  EXPECT_EQ(SetUi(before), &program);
}

}  // namespace
}  // namespace fw::tests
