#include <gtest/gtest.h>

#include "framework/exception.h"
#include "framework/headless_ui.h"

namespace fw {
namespace {

struct Probe : TComponent {
  Probe(TComponent* owner, std::vector<String>* log) : TComponent(owner), log(log) {}
  ~Probe() override { log->push_back(Name()); }
  std::vector<String>* log;
};

TEST(Components, OwnerFreesWhatItOwnsLastFirst) {
  std::vector<String> freed;
  auto* owner = new TComponent(nullptr);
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
  TComponent owner(nullptr);
  auto* button = Make<TButton>(&owner, u"b");
  button->OnClick = [](TObject*) { throw Exception(u"Por favor"); };
  button->Click();
  button->OnClick = [](TObject*) { throw std::runtime_error("boom"); };
  button->Click();
  EXPECT_EQ(ui.errors, (std::vector<String>{u"Por favor", u"boom"}));
}

TEST(Edit, TypedCharactersPassTheFilterAndTheLimit) {
  TComponent owner(nullptr);
  auto* edit = Make<TEdit>(&owner, u"e");
  edit->SetMaxLength(3);
  edit->OnKeyPress = [](TObject*, char16_t& key) {
    if (key == u'x') key = 0;
  };
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->TypeText(u"1x234");
  EXPECT_EQ(edit->Text(), u"123");
  edit->TypeChar(8);
  EXPECT_EQ(edit->Text(), u"12");
  EXPECT_EQ(changes, 4);
}

TEST(PageControl, HidingTheActiveTabMovesToTheFirstShowingOne) {
  TComponent owner(nullptr);
  auto* pc = Make<TPageControl>(&owner, u"pc");
  TTabSheet* s[3];
  for (auto& sheet : s) {
    sheet = Make<TTabSheet>(&owner, u"s");
    sheet->SetPageControl(pc);
  }
  pc->SetActivePage(s[1]);
  s[0]->SetTabVisible(true);
  s[1]->SetTabVisible(false);
  s[2]->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), s[0]);
  s[1]->SetTabVisible(true);
  s[0]->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), s[1]);
  s[1]->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), nullptr);
}

TEST(Controls, AnchoredRightFollowsTheParentsWidth) {
  TComponent owner(nullptr);
  auto* panel = Make<TPanel>(&owner, u"p");
  panel->SetBounds(0, 0, 100, 100);
  auto* memo = Make<TMemo>(&owner, u"m");
  memo->SetParent(panel);
  memo->SetBounds(10, 10, 80, 50);
  memo->SetAnchors({true, true, true, false});
  auto* fixed = Make<TButton>(&owner, u"b");
  fixed->SetParent(panel);
  fixed->SetBounds(10, 70, 20, 20);
  panel->SetBounds(0, 0, 150, 130);
  EXPECT_EQ(memo->Width(), 130);
  EXPECT_EQ(memo->Height(), 50);
  EXPECT_EQ(fixed->Width(), 20);
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

TEST(Memo, ATextWithLineBreaksBecomesOneLinePerPiece) {
  TComponent owner(nullptr);
  auto* memo = Make<TMemo>(&owner, u"m");
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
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
  TComponent owner(nullptr);
  auto* pc = Make<TPageControl>(&owner, u"pc");
  auto* a = Make<TTabSheet>(&owner, u"a");
  auto* b = Make<TTabSheet>(&owner, u"b");
  a->SetPageControl(pc);
  b->SetPageControl(pc);
  pc->SetActivePage(b);
  delete b;
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  a->SetTabVisible(false);  // walks the pages: must not meet the freed one
  EXPECT_EQ(pc->Pages(0), a);
}

}  // namespace
}  // namespace fw
