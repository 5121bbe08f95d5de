#include "framework/controls.h"

#include <algorithm>

#include "framework/forms.h"
#include "framework/strings.h"

namespace fw {

// --- Control ----------------------------------------------------------------

Control::Control(Component* owner) : Component(owner), color_(kButtonFaceColor) {}

Control::~Control() {
  if (Form* form = ParentForm()) form->ControlDestroyed(this);
  SetParent(nullptr);
}

void Control::SetParent(WindowedControl* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
}

Form* Control::ParentForm() const {
  const Control* c = this;
  while (c->parent_) c = c->parent_;
  return const_cast<Form*>(dynamic_cast<const Form*>(c));
}

void Control::SetBounds(int left, int top, int width, int height) {
  anchoredWidth_ = width;
  anchoredHeight_ = height;
  MoveTo(left, top, width, height);
}

void Control::MoveTo(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const int dw = width - width_, dh = height - height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Notify(Change::Bounds);
  if (dw || dh) Resized(dw, dh);
}

// The designed size comes back when a parent that was smaller than the
// control's margins grows again.
void Control::ParentResized(int dw, int dh) {
  int l = left_, t = top_;
  if (anchors_.right) {
    if (anchors_.left) anchoredWidth_ += dw; else l += dw;
  }
  if (anchors_.bottom) {
    if (anchors_.top) anchoredHeight_ += dh; else t += dh;
  }
  MoveTo(l, t, std::max(anchoredWidth_, 0), std::max(anchoredHeight_, 0));
}

void WindowedControl::ChildrenFollow(int dw, int dh) {
  for (Control* c : controls_) c->ParentResized(dw, dh);
}

void Control::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Notify(Change::Visible);
}

bool Control::Showing() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void Control::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Notify(Change::Enabled);
}

void Control::SetBackground(Color c) {
  if (c == color_) return;
  color_ = c;
  Notify(Change::Background);
}

void Control::SetHint(String h) {
  hint_ = std::move(h);
  Notify(Change::Hint);
}

void Control::SetText(String text) {
  if (text == text_) return;
  text_ = std::move(text);
  Notify(Change::Text);
}

void Control::Click() {
  if (OnClick) Dispatch(this, [&] { OnClick(this); });
}

// --- WindowedControl -------------------------------------------------------------

WindowedControl::~WindowedControl() {
  // Children go before this control's own window.
  DestroyComponents();
  for (Control* c : std::vector<Control*>(controls_)) c->SetParent(nullptr);
}

void WindowedControl::SetFocus() {
  if (!TakesFocus()) return;
  if (Form* form = ParentForm()) form->SetFocusedControl(this);
  Notify(Change::Focus);
}

bool WindowedControl::Focused() const {
  Form* form = ParentForm();
  return form && form->FocusedControl() == this;
}

// --- EditBox -------------------------------------------------------------------

EditBox::EditBox(Component* owner) : WindowedControl(owner) {
  SetBackground(kWindowColor);
  tabStop_ = true;
}

void EditBox::SetMaxLength(int n) {
  maxLength_ = n;
  Notify(Change::MaxLength);
}

void EditBox::SetReadOnly(bool r) {
  readOnly_ = r;
  Notify(Change::ReadOnly);
}

void EditBox::SetText(String text) {
  if (text == text_) return;
  text_ = std::move(text);
  Notify(Change::Text);
  Changed();
}

void EditBox::Changed() {
  if (OnChange) Dispatch(this, [&] { OnChange(this); });
}

char16_t EditBox::KeyPress(char16_t key) {
  if (OnKeyPress) Dispatch(this, [&] { OnKeyPress(this, key); });
  return key;
}

void EditBox::TypeChar(char16_t key) {
  key = KeyPress(key);
  if (key == 0 || readOnly_ || !Enabled()) return;
  String text = text_;
  if (key == 8) {
    if (text.empty()) return;
    text.pop_back();
  } else if (key < u' ') {
    return;
  } else {
    if (maxLength_ > 0 && static_cast<int>(text.size()) >= maxLength_) return;
    text += key;
  }
  SetText(std::move(text));
}

void EditBox::TypeText(StringView text) {
  for (char16_t c : text) TypeChar(c);
}

void EditBox::UserSetText(String text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

bool EditBox::UserDropDown() {
  const WindowedControl* root = this;
  while (root->Parent()) root = root->Parent();
  auto* picker = static_cast<FlatButton*>(FindControl(*root, [&](const Control& c) {
    auto* b = dynamic_cast<const FlatButton*>(&c);
    return b && b->Box() == this;
  }));
  if (!picker || !picker->Enabled() || !picker->Visible()) return false;
  picker->Click();
  return true;
}

// --- Items ------------------------------------------------------------------

void ItemChooser::SetItems(std::vector<String> items) {
  items_ = std::move(items);
  chosenItem_ = -1;
  Notify(Change::Items);
}

bool ItemChooser::ChooseItem(int i) {
  if (!IsItem(i)) i = -1;
  if (i == chosenItem_) return false;
  chosenItem_ = i;
  return true;
}

// --- ComboBox ---------------------------------------------------------------

ComboBox::ComboBox(Component* owner) : ItemChooser(owner) { SetBackground(kWindowColor); }

void ComboBox::SetChosenItem(int i) {
  ChooseItem(i);
  if (ChosenItem() >= 0) text_ = Items()[static_cast<std::size_t>(ChosenItem())];
  Notify(Change::ChosenItem);
}

void ComboBox::SetText(String text) {
  text_ = std::move(text);
  ChooseItem(-1);
  Notify(Change::Text);
}

void ComboBox::UserSelect(int i) {
  SetChosenItem(i);
  Changed();
}

void ComboBox::UserSetText(String text) {
  text_ = std::move(text);
  ChooseItem(-1);
  Changed();
}

void ComboBox::Changed() {
  if (OnChange) Dispatch(this, [&] { OnChange(this); });
}

// --- Memo -------------------------------------------------------------------

Memo::Memo(Component* owner) : WindowedControl(owner), lines_(*this) {
  SetBackground(kWindowColor);
  tabStop_ = true;
}

void Memo::LinesChanged(Change what) {
  Notify(what);
  if (OnChange) Dispatch(this, [&] { OnChange(this); });
}

void MemoLines::Add(String line) {
  if (line.find_first_of(u"\r\n") == String::npos) {
    lines_.push_back(std::move(line));
    memo_.LinesChanged(Change::LineAdded);
    return;
  }
  // As a memo shows the text followed by its own line break: every break
  // ends a line and what follows the last one is a line too, empty or not,
  // so a server's "LOG\r\n" keeps the empty line it leaves.
  for (String& piece : SplitAtBreaks(line)) {
    lines_.push_back(std::move(piece));
    memo_.LinesChanged(Change::LineAdded);
  }
}

void MemoLines::Clear() {
  lines_.clear();
  memo_.LinesChanged(Change::LinesCleared);
}

String MemoLines::Text() const {
  String text;
  for (const auto& l : lines_) {
    text += l;
    text += u"\r\n";
  }
  return text;
}

// --- RadioGroup -------------------------------------------------------------

void RadioGroup::SetChosenItem(int i) {
  if (ChooseItem(i)) Notify(Change::ChosenItem);
}

void RadioGroup::UserClick(int i) {
  if (!IsItem(i) || i == ChosenItem()) return;
  SetChosenItem(i);
  Click();
}

// --- ScrollBox --------------------------------------------------------------

void ScrollBox::SetMinContentSize(int width, int height) {
  minWidth_ = std::max(width, 0);
  minHeight_ = std::max(height, 0);
  Layout();
}

void ScrollBox::SetScrollBarSize(int size) {
  barSize_ = std::max(size, 0);
  Layout();
}

// A scroll bar in one direction takes room from the other, which may then
// need its own.
void ScrollBox::Layout() {
  const int w = Width(), h = Height();
  bool vert = minHeight_ > h;
  const bool horz = minWidth_ > (vert ? w - barSize_ : w);
  if (horz && !vert) vert = minHeight_ > h - barSize_;
  const int viewW = std::max(w - (vert ? barSize_ : 0), 0), viewH = std::max(h - (horz ? barSize_ : 0), 0);
  const int contentW = std::max(viewW, minWidth_), contentH = std::max(viewH, minHeight_);
  const int dw = contentW - contentWidth_, dh = contentH - contentHeight_;
  const int left = std::clamp(scrollLeft_, 0, contentW - viewW), top = std::clamp(scrollTop_, 0, contentH - viewH);
  const bool changed = horz != horzBar_ || vert != vertBar_ || viewW != viewWidth_ || viewH != viewHeight_ || dw ||
                       dh || left != scrollLeft_ || top != scrollTop_;
  horzBar_ = horz;
  vertBar_ = vert;
  viewWidth_ = viewW;
  viewHeight_ = viewH;
  contentWidth_ = contentW;
  contentHeight_ = contentH;
  scrollLeft_ = left;
  scrollTop_ = top;
  if (dw || dh) ChildrenFollow(dw, dh);
  if (changed) Notify(Change::Scroll);
}

void ScrollBox::ScrollTo(int left, int top) {
  left = std::clamp(left, 0, contentWidth_ - viewWidth_);
  top = std::clamp(top, 0, contentHeight_ - viewHeight_);
  if (left == scrollLeft_ && top == scrollTop_) return;
  scrollLeft_ = left;
  scrollTop_ = top;
  Notify(Change::Scroll);
}

void ScrollBox::ScrollInView(int left, int top, int width, int height) {
  auto axis = [](int at, int start, int size, int view) {
    if (start + size > at + view) at = start + size - view;
    return std::min(at, start);
  };
  ScrollTo(axis(scrollLeft_, left, width, viewWidth_), axis(scrollTop_, top, height, viewHeight_));
}

// --- Pages -------------------------------------------------------------------

TabSheet::~TabSheet() {
  // Its page control must not keep it among its pages or as the active one.
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = nullptr;
}

void TabSheet::SetPageControl(PageControl* pc) {
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = pc;
  SetParent(pc);
  if (pc) pc->AddPage(this);
}

void TabSheet::SetTabShown(bool v) {
  if (v == tabShown_) return;
  tabShown_ = v;
  Notify(Change::TabShown);
  if (pageControl_) pageControl_->TabShownChanged(this);
}

void PageControl::SetActivePage(TabSheet* page) {
  if (page == active_) return;
  active_ = page;
  Notify(Change::ActivePage);
}

void PageControl::RemovePage(TabSheet* p) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), p), pages_.end());
  if (active_ == p) SetActivePage(nullptr);
}

// The active page always has a showing tab: hiding it moves the page control
// to the first page whose tab shows, and a tab shown on a page control with
// no active page makes its page active.
void PageControl::TabShownChanged(TabSheet* p) {
  if (p->TabShown()) {
    if (!active_) SetActivePage(p);
    return;
  }
  if (active_ != p) return;
  TabSheet* next = nullptr;
  for (TabSheet* q : pages_)
    if (q->TabShown()) { next = q; break; }
  SetActivePage(next);
}

// --- Menus -------------------------------------------------------------------

MenuItem::~MenuItem() {
  DestroyComponents();
  for (MenuItem* i : std::vector<MenuItem*>(items_)) i->parent_ = nullptr;
  if (parent_) parent_->Remove(this);
}

void MenuItem::SetCaption(String c) {
  caption_ = std::move(c);
  Notify(Change::Caption);
}

void MenuItem::SetChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  Notify(Change::Checked);
}

void MenuItem::Add(MenuItem* item) {
  if (item->parent_) item->parent_->Remove(item);
  item->parent_ = this;
  items_.push_back(item);
  Notify(Change::Items);
}

void MenuItem::Remove(MenuItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->parent_ = nullptr;
  Notify(Change::Items);
}

void MenuItem::Click() {
  if (togglesCheck_) SetChecked(!checked_);
  if (OnClick) Dispatch(this, [&] { OnClick(this); });
}

MainMenu::MainMenu(Component* owner) : Component(owner), items_(new MenuItem(this)) {}

// --- Accessible names --------------------------------------------------------

namespace {

bool IsField(const Control& c) {
  return dynamic_cast<const EditBox*>(&c) || dynamic_cast<const ComboBox*>(&c) || dynamic_cast<const Memo*>(&c);
}

// A caption marks its access key with "&"; "&&" stands for one "&".
String WithoutAccessKey(StringView caption) {
  String out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && ++i == caption.size()) break;
    out += caption[i];
  }
  return out;
}

const Label* LabelNaming(const WindowedControl& in, const Control& c) {
  return static_cast<const Label*>(FindControl(in, [&](const Control& x) {
    auto* label = dynamic_cast<const Label*>(&x);
    return label && label->NamedField() == &c;
  }));
}

}  // namespace

Control* FindControl(const WindowedControl& in, const std::function<bool(const Control&)>& match) {
  for (int i = 0; i < in.ChildCount(); ++i) {
    Control* c = in.Child(i);
    if (match(*c)) return c;
    if (auto* w = dynamic_cast<const WindowedControl*>(c))
      if (Control* found = FindControl(*w, match)) return found;
  }
  return nullptr;
}

String AccessibleNameOf(const Control& c) {
  if (!c.AccessibleName().empty()) return c.AccessibleName();
  const Control* top = &c;
  while (top->Parent()) top = top->Parent();
  auto* root = dynamic_cast<const WindowedControl*>(top);
  if (root)
    if (const Label* label = LabelNaming(*root, c)) return WithoutAccessKey(label->Caption());
  if (!IsField(c)) return WithoutAccessKey(c.Caption());
  auto* box = dynamic_cast<const GroupBox*>(c.Parent());
  if (!box || box->Caption().empty()) return String();
  for (int i = 0; i < box->ChildCount(); ++i) {
    const Control* other = box->Child(i);
    if (other != &c && IsField(*other) && !LabelNaming(*root, *other)) return String();
  }
  return WithoutAccessKey(box->Caption());
}

// --- Dialogs -----------------------------------------------------------------

bool SaveDialog::Run() { return CurrentUi().RunSaveDialog(*this); }

}  // namespace fw
