#include <gtest/gtest.h>

#include <random>

#include "entry/startup/parameter_parser.h"
#include "entry/startup/tests/literal_split.h"
#include "host/Ugnproce.h"

namespace entry::tests {
namespace {

using fw::String;

std::string U8(const String& s) { return fw::ToUtf8(s); }

struct Case {
  const char16_t* input;
  std::vector<String> entries;
  const char16_t* text;  // what the variable holds afterwards
};

void ExpectSplit(const Case& c) {
  SCOPED_TRACE("input [" + U8(c.input) + "]");
  host::gSlParams = std::make_unique<fw::StringList>();
  host::gSlParams->Add(u"stale");  // the parser must put a new list in place
  String text = c.input;
  SepararParametros(text);
  ASSERT_TRUE(host::gSlParams);
  EXPECT_EQ(host::gSlParams->Items(), c.entries);
  EXPECT_EQ(U8(text), U8(c.text));
}

TEST(SepararParametros, WorkedExamples) {
  const Case cases[] = {
      {u"uno dos   tres", {u"uno", u"dos", u"tres"}, u""},
      {u"PARAM \"AND X = 'a b'\"", {u"PARAM", u"AND X = 'a b'"}, u"AND X = 'a b'"},
      {u" palabra", {u"", u"palabra"}, u""},
      {u"\"\" palabra", {u"", u"palabra"}, u""},
      {u"\"   \" palabra", {u"", u"palabra"}, u""},
      {u"\"uno dos", {u"", u"uno", u"dos"}, u""},
      {u"andes", {u"andes"}, u"andes"},
  };
  for (const auto& c : cases) ExpectSplit(c);
}

TEST(SepararParametros, AndEntriesAndGrouping) {
  const Case cases[] = {
      // The last entry beginning with AND wins, stored as it is.
      {u"AND a=1 x \"aNd b = 2\" y", {u"AND", u"a=1", u"x", u"aNd b = 2", u"y"}, u"aNd b = 2"},
      {u"AN D", {u"AN", u"D"}, u""},
      // A closing quote ends its entry even with no blank after it.
      {u"\"a b\"c", {u"a b", u"c"}, u""},
      {u"\"a b\"\"c d\"", {u"a b", u"c d"}, u""},
      // Quoted stretches are trimmed; what is inside stays whole.
      {u"\"  a\tb  \"", {u"a\tb"}, u""},
      // Tabs and line breaks do not separate; they go only at the ends.
      {u"a\tb\r\nc d\t", {u"a\tb\r\nc", u"d"}, u""},
      {u"\tx", {u"x"}, u""},
      {u"\t x", {u"", u"x"}, u""},
      // Trailing blanks and control characters make no entry.
      {u"x  \r\n", {u"x"}, u""},
      // Duplicates and empty entries stay.
      {u"a a \"\" a", {u"a", u"a", u"", u"a"}, u""},
      // Letters beyond a to z are not folded.
      {u"\u00e1nd x", {u"\u00e1nd", u"x"}, u""},
  };
  for (const auto& c : cases) ExpectSplit(c);
}

// A quote that does not open the remaining text is dropped: the word keeps
// every other character, and the blank after it still ends it.
TEST(SepararParametros, QuoteInsideAWordIsDropped) {
  const Case cases[] = {
      {u"ab\"cd\" ef", {u"abcd", u"ef"}, u""},
      {u"ab\"c d\"", {u"abc", u"d"}, u""},
      {u"x\"", {u"x"}, u""},
      {u"and\"x y\" z", {u"andx", u"y", u"z"}, u"andx"},
      // The token cannot be found again in the text; a later copy of it is
      // not the one removed.
      {u"a\"b ab", {u"ab", u"ab"}, u""},
      // Control characters before a quote in the first pass.
      {u"\t\"a b\"", {u"a", u"b"}, u""},
      {u"\r\n\"AND c\"", {u"AND", u"c"}, u"AND"},
  };
  for (const auto& c : cases) ExpectSplit(c);
}

TEST(SepararParametros, BlankTextIsLeftAsItIs) {
  for (const char16_t* input : {u"", u"   ", u" \t\r\n "}) {
    host::gSlParams = std::make_unique<fw::StringList>();
    host::gSlParams->Add(u"stale");
    String text = input;
    SepararParametros(text);
    EXPECT_EQ(text, input);
    EXPECT_EQ(host::gSlParams->Count(), 0);
  }
}

TEST(SepararParametros, LongTextIsScannedToItsEnd) {
  String text;
  const int words = 200000;
  for (int i = 0; i < words; ++i) {
    text += u'w';
    text += fw::IntegerToText(i);
    text += u' ';
  }
  text += u"\"and fin\"";
  SepararParametros(text);
  ASSERT_EQ(host::gSlParams->Count(), words + 1);
  String last = u"w";
  last += fw::IntegerToText(words - 1);
  EXPECT_EQ((*host::gSlParams)[words - 1], last);
  EXPECT_EQ(text, u"and fin");
}

// Random texts over the characters that matter, against the steps done one
// by one, wherever the steps say what happens.
TEST(SepararParametros, AgreesWithTheStepsOnRandomTexts) {
  const char16_t alphabet[] = {u' ', u' ', u'"', u'a', u'n', u'd', u'A', u'N', u'D', u'\t', u'\n', u'x', u'='};
  std::mt19937 rng(12345);
  int compared = 0;
  for (int round = 0; round < 20000; ++round) {
    String input;
    const int len = static_cast<int>(rng() % 24);
    for (int i = 0; i < len; ++i) input += alphabet[rng() % std::size(alphabet)];
    const auto expected = tests::LiteralSplitOf(input);
    String text = input;
    fw::StringList list;
    SplitInto(text, list);
    if (expected.undefined) continue;
    ++compared;
    ASSERT_EQ(list.Items(), expected.entries) << "input [" << U8(input) << "]";
    ASSERT_EQ(text, expected.text) << "input [" << U8(input) << "]";
  }
  EXPECT_GT(compared, 5000);  // the comparison ran on a fair share of the texts
}

}  // namespace
}  // namespace entry::tests
