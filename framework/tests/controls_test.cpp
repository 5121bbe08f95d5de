// The control models of every family, and what they share: ownership,
// event dispatch, anchoring and the names screen readers announce.
#include <gtest/gtest.h>

#include "framework/accessible_name.h"
#include "framework/containers.h"
#include "framework/exception.h"
#include "framework/fields.h"
#include "framework/headless_ui.h"
#include "framework/panes.h"

namespace fw::tests {
namespace {

struct Probe : Component {
  Probe(Component* owner, std::vector<String>* log) : Component(owner), log(log) {}
  ~Probe() override { log->push_back(Name()); }
  std::vector<String>* log;
};

TEST(Components, OwnerFreesWhatItOwnsLastFirst) {
  std::vector<String> freed;
  auto* owner = new Component(nullptr);
  Make<Probe>(owner, u"a", &freed);
  auto* b = Make<Probe>(owner, u"b", &freed);
  Make<Probe>(owner, u"c", &freed);
  delete b;  // leaves its owner's list
  EXPECT_EQ(owner->ComponentCount(), 2);
  delete owner;
  EXPECT_EQ(freed, (std::vector<String>{u"b", u"c", u"a"}));
}

TEST(Dispatch, HandlerErrorsReachTheDefaultHandler) {
  HeadlessUi ui;
  ScopedUi scope(ui);
  Component owner(nullptr);
  auto* button = Make<PushButton>(&owner, u"b");
  button->OnClick = [](Object*) { throw Exception(u"Por favor"); };
  button->Click();
  button->OnClick = [](Object*) { throw std::runtime_error("boom"); };
  button->Click();
  EXPECT_EQ(ui.errors, (std::vector<String>{u"Por favor", u"boom"}));
}

TEST(Edit, TypedCharactersPassTheFilterAndTheLimit) {
  Component owner(nullptr);
  auto* edit = Make<EditBox>(&owner, u"e");
  edit->SetMaxLength(3);
  edit->OnKeyPress = [](Object*, char16_t& key) {
    if (key == u'x') key = 0;
  };
  int changes = 0;
  edit->OnChange = [&](Object*) { ++changes; };
  edit->TypeText(u"1x234");
  EXPECT_EQ(edit->Text(), u"123");
  edit->TypeChar(8);
  EXPECT_EQ(edit->Text(), u"12");
  EXPECT_EQ(changes, 4);
}

// What the box shows and which item it sends agree: typed text that is
// exactly an item's chooses it, any other chooses none; code's text never
// chooses. Each row starts from a choice other than the one it expects.
TEST(Combo, TypedTextChoosesTheItemItIsExactlyAndCodesTextNever) {
  enum class By { Code, Typing, Picking };
  const struct {
    const char* what;
    int startItem;  // chosen before; -1: the text below set by code
    By by;
    const char16_t* text;  // typed or set; unused when picking
    int pick;
    int chosen;
    const char16_t* shown;
  } cases[] = {
      {"code's text that is an item", 1, By::Code, u"Nomina", 0, -1, u"Nomina"},
      {"typed item", 0, By::Typing, u"Otros", 0, 1, u"Otros"},
      {"typed item, none chosen before", -1, By::Typing, u"Nomina", 0, 0, u"Nomina"},
      {"typed over a chosen item, no item", 1, By::Typing, u"Varios", 0, -1, u"Varios"},
      {"typed part of an item", 1, By::Typing, u"Otro", 0, -1, u"Otro"},
      {"typed in other case", 1, By::Typing, u"otros", 0, -1, u"otros"},
      {"typed with a blank after", 1, By::Typing, u"Otros ", 0, -1, u"Otros "},
      {"typed with a blank before", 1, By::Typing, u" Otros", 0, -1, u" Otros"},
      {"typed empty", 1, By::Typing, u"", 0, -1, u""},
      {"typed twice-listed item: the first", 0, By::Typing, u"Todos", 0, 2, u"Todos"},
      {"picked from the list", -1, By::Picking, nullptr, 1, 1, u"Otros"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Component owner(nullptr);
    auto* box = Make<ComboBox>(&owner, u"c");
    box->SetItems({u"Nomina", u"Otros", u"Todos", u"Todos"});
    if (c.startItem >= 0) box->SetChosenItem(c.startItem);
    else box->SetText(u"Nomina");
    int changes = 0;
    box->OnChange = [&](Object*) { ++changes; };
    switch (c.by) {
      case By::Code: box->SetText(c.text); break;
      case By::Typing: box->UserSetText(c.text); break;
      case By::Picking: box->UserSelect(c.pick); break;
    }
    EXPECT_EQ(box->ChosenItem(), c.chosen);
    EXPECT_EQ(box->Text(), c.shown);
    EXPECT_EQ(changes, c.by == By::Code ? 0 : 1) << "the person's change runs OnChange once, code's never";
  }
}

TEST(PageControl, HidingTheActiveTabMovesToTheFirstShowingOne) {
  Component owner(nullptr);
  auto* pc = Make<PageControl>(&owner, u"pc");
  TabSheet* s[3];
  for (auto& sheet : s) {
    sheet = Make<TabSheet>(&owner, u"s");
    sheet->SetPageControl(pc);
  }
  pc->SetActivePage(s[1]);
  s[0]->SetTabShown(true);
  s[1]->SetTabShown(false);
  s[2]->SetTabShown(false);
  EXPECT_EQ(pc->ActivePage(), s[0]);
  s[1]->SetTabShown(true);
  s[0]->SetTabShown(false);
  EXPECT_EQ(pc->ActivePage(), s[1]);
  s[1]->SetTabShown(false);
  EXPECT_EQ(pc->ActivePage(), nullptr);
}

TEST(Controls, AnchoredRightFollowsTheParentsWidth) {
  Component owner(nullptr);
  auto* panel = Make<Panel>(&owner, u"p");
  panel->SetBounds(0, 0, 100, 100);
  auto* memo = Make<Memo>(&owner, u"m");
  memo->SetParent(panel);
  memo->SetBounds(10, 10, 80, 50);
  memo->SetAnchors({true, true, true, false});
  auto* fixed = Make<PushButton>(&owner, u"b");
  fixed->SetParent(panel);
  fixed->SetBounds(10, 70, 20, 20);
  panel->SetBounds(0, 0, 150, 130);
  EXPECT_EQ(memo->Width(), 130);
  EXPECT_EQ(memo->Height(), 50);
  EXPECT_EQ(fixed->Width(), 20);
}

}  // namespace
}  // namespace fw::tests

namespace fw::tests {
namespace {

TEST(Memo, ATextWithLineBreaksBecomesOneLinePerPiece) {
  Component owner(nullptr);
  auto* memo = Make<Memo>(&owner, u"m");
  int changes = 0;
  memo->OnChange = [&](Object*) { ++changes; };
  memo->Lines().Add(u"uno");
  memo->Lines().Add(u"dos\r\ntres\ncuatro\rcinco");
  memo->Lines().Add(u"");
  // A break at the end leaves an empty line, as the memo shows it.
  memo->Lines().Add(u"LOG\r\n");
  memo->Lines().Add(u"\n");
  EXPECT_EQ(memo->Lines().Items(),
            (std::vector<String>{u"uno", u"dos", u"tres", u"cuatro", u"cinco", u"", u"LOG", u"", u"", u""}));
  EXPECT_EQ(changes, 10);
  EXPECT_EQ(memo->Lines().Text(), u"uno\r\ndos\r\ntres\r\ncuatro\r\ncinco\r\n\r\nLOG\r\n\r\n\r\n\r\n");
}

TEST(PageControl, AFreedSheetLeavesItsPageControl) {
  Component owner(nullptr);
  auto* pc = Make<PageControl>(&owner, u"pc");
  auto* a = Make<TabSheet>(&owner, u"a");
  auto* b = Make<TabSheet>(&owner, u"b");
  a->SetPageControl(pc);
  b->SetPageControl(pc);
  pc->SetActivePage(b);
  delete b;
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  a->SetTabShown(false);  // walks the pages: must not meet the freed one
  EXPECT_EQ(pc->Pages(0), a);
}

}  // namespace
}  // namespace fw::tests

namespace fw::tests {
namespace {

template <class T>
T* Child(Component& owner, WindowedControl* parent, String caption = String()) {
  T* c = Make<T>(&owner, u"c");
  c->SetParent(parent);
  c->SetCaption(std::move(caption));
  return c;
}

TEST(AccessibleName, GivenThenLabelThenLoneFieldOfAGroupThenCaption) {
  Component owner(nullptr);
  auto* root = Child<Panel>(owner, nullptr);
  auto* dates = Child<GroupBox>(owner, root, u"&Fechas");
  auto* initial = Child<EditBox>(owner, dates);
  Child<Label>(owner, dates, u"&Inicial")->SetNamedField(initial);
  auto* alone = Child<EditBox>(owner, dates);  // the group's one unlabelled field
  auto* picker = Child<FlatButton>(owner, dates);
  auto* named = Child<FlatButton>(owner, dates);
  named->SetAccessibleName(u"Fecha");

  auto* pair = Child<GroupBox>(owner, root, u"Datos");
  auto* first = Child<EditBox>(owner, pair);
  auto* second = Child<ComboBox>(owner, pair, u"Nomina");
  auto* labelledCombo = Child<ComboBox>(owner, pair, u"Nomina");
  // A label elsewhere in the form still names its field.
  Child<Label>(owner, root, u"Tipo && clase")->SetNamedField(labelledCombo);
  auto* overridden = Child<EditBox>(owner, pair);
  Child<Label>(owner, pair, u"Etiqueta")->SetNamedField(overridden);
  overridden->SetAccessibleName(u"Dado");

  auto* untitled = Child<GroupBox>(owner, root);
  auto* inUntitled = Child<EditBox>(owner, untitled);
  auto* inPanel = Child<Memo>(owner, root);
  auto* services = Child<RadioGroup>(owner, root);
  auto* ok = Child<PushButton>(owner, root, u"&Aceptar");

  const struct {
    const char* what;
    const Control* control;
    const char16_t* expected;
  } cases[] = {
      {"labelled edit, access key dropped", initial, u"Inicial"},
      {"lone unlabelled field of a group", alone, u"Fechas"},
      {"picture button without a name", picker, u""},
      {"picture button with a name", named, u"Fecha"},
      {"two unlabelled fields share a group", first, u""},
      {"a combo's text is its value", second, u""},
      {"label elsewhere, doubled ampersand", labelledCombo, u"Tipo & clase"},
      {"a given name beats the label", overridden, u"Dado"},
      {"group without caption", inUntitled, u""},
      {"field outside a group", inPanel, u""},
      {"radio group without caption", services, u""},
      {"button caption", ok, u"Aceptar"},
      {"group caption", dates, u"Fechas"},
  };
  for (const auto& c : cases) EXPECT_EQ(AccessibleNameOf(*c.control), c.expected) << c.what;
}

}  // namespace
}  // namespace fw::tests
