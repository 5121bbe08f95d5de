#include "framework/reading_order.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/fields.h"

namespace fw::tests {
namespace {

// kind: 'E' a field, 'L' a label (naming `names` when set), 'X' a field of
// another parent: made, but not among the controls ordered.
struct Spot {
  char kind;
  const char16_t* name;
  int left, top, height;
  const char16_t* names = nullptr;
};

struct Case {
  const char* what;
  std::vector<Spot> controls;
  std::vector<String> expected;
};

TEST(ReadingOrder, RowsThenLeftToRightWithLabelsBeforeTheirFields) {
  const Case cases[] = {
      {"one row: left to right", {{'E', u"b", 100, 0, 21}, {'E', u"a", 10, 0, 21}}, {u"a", u"b"}},
      {"rows top to bottom, whatever the left", {{'E', u"low", 0, 40, 21}, {'E', u"high", 200, 0, 21}},
       {u"high", u"low"}},
      {"a top above the row's middle shares it; at the middle a new row starts",
       {{'E', u"first", 100, 0, 20}, {'E', u"below", 0, 10, 20}, {'E', u"above", 0, 9, 20}},
       {u"above", u"first", u"below"}},
      {"a control of no height still makes a row of one pixel",
       {{'E', u"flat", 50, 0, 0}, {'E', u"same", 0, 0, 21}, {'E', u"next", 0, 1, 21}},
       {u"same", u"flat", u"next"}},
      {"equal places keep the given order",
       {{'E', u"y", 5, 5, 21}, {'E', u"x", 5, 5, 21}, {'E', u"z", 5, 5, 21}}, {u"y", u"x", u"z"}},
      {"a label right of its field goes before it",
       {{'E', u"field", 100, 0, 21}, {'L', u"name", 200, 0, 16, u"field"}}, {u"name", u"field"}},
      {"a label in another row moves next to its field",
       {{'L', u"name", 0, 40, 16, u"field"}, {'E', u"other", 0, 0, 21}, {'E', u"field", 100, 0, 21}},
       {u"other", u"name", u"field"}},
      {"two labels naming one field both go before it",
       {{'L', u"a", 0, 0, 16, u"f"}, {'E', u"f", 100, 0, 21}, {'L', u"b", 200, 0, 16, u"f"}}, {u"a", u"b", u"f"}},
      {"a label naming a field elsewhere, or none, keeps its place",
       {{'E', u"f", 0, 0, 21}, {'L', u"away", 100, 0, 16, u"elsewhere"}, {'X', u"elsewhere", 0, 0, 21},
        {'L', u"plain", 200, 0, 16}},
       {u"f", u"away", u"plain"}},
      {"nothing to order", {}, {}},
  };
  for (const Case& c : cases) {
    Component owner(nullptr);
    std::map<String, Control*> byName;
    std::vector<Control*> given;
    for (const Spot& s : c.controls) {
      Control* control = s.kind == 'L' ? static_cast<Control*>(Make<Label>(&owner, s.name))
                                       : static_cast<Control*>(Make<EditBox>(&owner, s.name));
      control->SetBounds(s.left, s.top, 50, s.height);
      byName[s.name] = control;
      if (s.kind != 'X') given.push_back(control);
    }
    for (const Spot& s : c.controls)
      if (s.names) static_cast<Label*>(byName[s.name])->SetNamedField(static_cast<WindowedControl*>(byName[s.names]));

    std::vector<String> got;
    for (Control* control : ReadingOrder(given)) got.push_back(control->Name());
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace fw::tests
