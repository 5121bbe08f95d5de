// The scroll box's bars, view and scrolling, anchoring in a parent that gets
// very small, and the form's tab order.
#include <gtest/gtest.h>

#include "framework/containers.h"
#include "framework/fields.h"
#include "framework/forms.h"
#include "framework/panes.h"

namespace fw::tests {
namespace {

template <class T>
T* Put(Component* owner, WindowedControl* parent, int l, int t, int w, int h, Anchors anchors = {}) {
  return Place<T>(owner, u"c", parent, l, t, w, h, anchors);
}

constexpr Anchors kAcross{true, true, true, false};

// Designed at 776 x 368 with 17-pixel scroll bars; an anchored child keeps
// its 8-pixel margins in the content, a plain one its size.
TEST(ScrollBox, BarsShowOnlyWhereTheContentDoesNotFitAndChildrenFollowTheContent) {
  struct Case {
    int w, h;
    bool horz, vert;
    int viewW, viewH, contentW, contentH;
  };
  const Case cases[] = {
      {776, 368, false, false, 776, 368, 776, 368},  // as designed
      {1000, 700, false, false, 1000, 700, 1000, 700},
      {620, 262, true, true, 603, 245, 776, 368},
      {800, 300, false, true, 783, 300, 783, 368},   // the vertical bar leaves room enough
      {776, 300, true, true, 759, 283, 776, 368},    // the vertical bar makes the width too small
      {700, 400, true, false, 700, 383, 776, 383},
      {700, 380, true, true, 683, 363, 776, 368},    // the horizontal bar makes the height too small
      {0, 0, true, true, 0, 0, 776, 368},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Component owner(nullptr);
    auto* box = Put<ScrollBox>(&owner, nullptr, 0, 0, 776, 368);
    box->SetMinContentSize(776, 368);
    box->SetScrollBarSize(17);
    auto* memo = Put<Memo>(&owner, box, 8, 204, 760, 156, kAcross);
    auto* pages = Put<PageControl>(&owner, box, 8, 48, 760, 150);
    box->SetBounds(0, 0, 1, 1);  // by way of a tiny box
    box->SetBounds(0, 0, c.w, c.h);
    EXPECT_EQ(box->ShowsHorizontalBar(), c.horz);
    EXPECT_EQ(box->ShowsVerticalBar(), c.vert);
    EXPECT_EQ(box->ViewWidth(), c.viewW);
    EXPECT_EQ(box->ViewHeight(), c.viewH);
    EXPECT_EQ(box->ContentWidth(), c.contentW);
    EXPECT_EQ(box->ContentHeight(), c.contentH);
    EXPECT_EQ(memo->Width(), c.contentW - 16);
    EXPECT_EQ(memo->Height(), 156);
    EXPECT_EQ(pages->Width(), 760);
  }
}

TEST(ScrollBox, ScrollInViewMovesTheLeastAndStaysWithinTheContent) {
  Component owner(nullptr);
  auto* box = Put<ScrollBox>(&owner, nullptr, 0, 0, 776, 368);
  box->SetMinContentSize(776, 368);
  box->SetScrollBarSize(17);
  box->SetBounds(0, 0, 620, 262);  // view 603 x 245 of 776 x 368
  struct Case {
    const char* what;
    int l, t, w, h;
    int left, top;  // the scroll position after
  };
  const Case cases[] = {
      {"already in view", 10, 10, 100, 21, 0, 0},
      {"cut at the right", 660, 116, 84, 21, 141, 0},
      {"below", 8, 204, 760, 156, 8, 115},          // wider than the view: its left edge
      {"back at the top left", 12, 52, 104, 21, 8, 52},
      {"left of the view", 0, 0, 10, 10, 0, 0},
      {"beyond the content", 900, 500, 10, 10, 173, 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box->ScrollInView(c.l, c.t, c.w, c.h);
    EXPECT_EQ(box->ScrollLeft(), c.left);
    EXPECT_EQ(box->ScrollTop(), c.top);
  }
  box->ScrollTo(-5, 1000);
  EXPECT_EQ(box->ScrollLeft(), 0);
  EXPECT_EQ(box->ScrollTop(), 123);
  // Grown past the content, nothing is left to scroll.
  box->SetBounds(0, 0, 900, 500);
  EXPECT_EQ(box->ScrollLeft(), 0);
  EXPECT_EQ(box->ScrollTop(), 0);
  EXPECT_FALSE(box->ShowsHorizontalBar() || box->ShowsVerticalBar());
}

// A host may make the form smaller than its fixed bands; made large again,
// every control is back where it was designed.
TEST(Controls, AnchoredControlsGetTheirBoundsBackAfterAParentTooSmallForThem) {
  Component owner(nullptr);
  auto* form = Put<Panel>(&owner, nullptr, 0, 0, 776, 556);
  auto* middle = Put<Panel>(&owner, form, 0, 48, 776, 368, {true, true, true, true});
  auto* bottom = Put<Panel>(&owner, form, 0, 416, 776, 140, {true, false, true, true});
  auto* right = Put<PushButton>(&owner, bottom, 560, 9, 100, 28, {false, true, true, false});
  for (int w : {100, 0, 50}) form->SetBounds(0, 0, w, w);
  EXPECT_EQ(middle->Height(), 0);
  form->SetBounds(0, 0, 776, 556);
  EXPECT_EQ(middle->Width(), 776);
  EXPECT_EQ(middle->Height(), 368);
  EXPECT_EQ(bottom->Top(), 416);
  EXPECT_EQ(bottom->Width(), 776);
  EXPECT_EQ(right->Left(), 560);
}

// A date picker's button: the box it picks a date for.
class Picker : public FlatButton {
 public:
  explicit Picker(Component* owner) : FlatButton(owner) {}
  EditBox* Box() const override { return box; }
  EditBox* box = nullptr;
};

class OrderForm : public Form {
 public:
  explicit OrderForm(Component* owner) : Form(owner) {
    SetClientSize(400, 300);
    rdg = Put<RadioGroup>(this, this, 8, 4, 380, 40);
    pages = Put<PageControl>(this, this, 8, 48, 380, 150);
    for (auto*& s : sheets) {
      s = Make<TabSheet>(this, u"s");
      s->SetPageControl(pages);
    }
    pages->SetActivePage(sheets[0]);
    box = Put<GroupBox>(this, sheets[0], 4, 4, 200, 100);
    second = Put<EditBox>(box, box, 60, 60, 100, 21);  // lower row, made first
    first = Put<EditBox>(box, box, 60, 28, 100, 21);
    pick = Put<Picker>(box, box, 164, 28, 23, 23);
    pick->box = first;
    other = Put<ComboBox>(this, sheets[1], 4, 4, 100, 21);
    memo = Put<Memo>(this, this, 8, 204, 380, 50);
    memo->SetReadOnly(true);
    ok = Put<PushButton>(this, this, 8, 260, 80, 28);
  }
  RadioGroup* rdg;
  PageControl* pages;
  TabSheet* sheets[2];
  GroupBox* box;
  EditBox *first, *second;
  Picker* pick;
  ComboBox* other;
  Memo* memo;
  PushButton* ok;
};

// Tab follows reading order into containers, skips what is disabled or
// hidden, the pages not shown and the flat buttons; the focus starts in the
// first box the user types into.
TEST(Form, TabOrderAndTheFirstField) {
  Component owner(nullptr);
  auto* f = new OrderForm(&owner);
  using Order = std::vector<WindowedControl*>;
  EXPECT_EQ(f->TabOrder(), (Order{f->rdg, f->first, f->second, f->memo, f->ok}));
  EXPECT_EQ(f->FirstField(), f->first);

  f->first->SetEnabled(false);
  EXPECT_EQ(f->TabOrder(), (Order{f->rdg, f->second, f->memo, f->ok}));
  EXPECT_EQ(f->FirstField(), f->second);

  f->pages->SetActivePage(f->sheets[1]);
  EXPECT_EQ(f->TabOrder(), (Order{f->rdg, f->other, f->memo, f->ok}));
  EXPECT_EQ(f->FirstField(), f->other);

  // Nothing to type into: the read-only memo does not count, the first stop does.
  f->other->SetEnabled(false);
  EXPECT_EQ(f->FirstField(), f->rdg);
  f->rdg->SetEnabled(false);
  f->pages->SetActivePage(nullptr);
  EXPECT_EQ(f->FirstField(), f->memo);
}

// A flat button is pressed, never focused: the focus stays where it was.
// From the keyboard, the drop-down keys of its box press it, while a person
// could press it with the mouse.
TEST(Form, AFlatButtonTakesNoFocusAndItsBoxsDropDownKeysPressIt) {
  Component owner(nullptr);
  auto* f = new OrderForm(&owner);
  int presses = 0;
  f->pick->OnClick = [&](Object*) { ++presses; };
  f->first->SetFocus();
  f->pick->SetFocus();
  EXPECT_EQ(f->FocusedControl(), f->first);

  struct Case {
    const char* what;
    bool enabled, visible;
    EditBox* box;
    bool pressed;
  };
  const Case cases[] = {
      {"its box", true, true, f->first, true},
      {"another box", true, true, f->second, false},
      {"disabled", false, true, f->first, false},
      {"hidden", true, false, f->first, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f->pick->SetEnabled(c.enabled);
    f->pick->SetVisible(c.visible);
    const int before = presses;
    EXPECT_EQ(c.box->UserDropDown(), c.pressed);
    EXPECT_EQ(presses - before, c.pressed ? 1 : 0);
  }
}

}  // namespace
}  // namespace fw::tests
