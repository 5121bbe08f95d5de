#include "framework/controls.h"

#include <algorithm>

#include "framework/forms.h"
#include "framework/strings.h"

namespace fw {

// --- TControl ----------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner), color_(clBtnFace) {}

TControl::~TControl() {
  if (TCustomForm* form = ParentForm()) form->ControlDestroyed(this);
  SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
}

TCustomForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
  anchoredWidth_ = width;
  anchoredHeight_ = height;
  MoveTo(left, top, width, height);
}

void TControl::MoveTo(int left, int top, int width, int height) {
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
void TControl::ParentResized(int dw, int dh) {
  int l = left_, t = top_;
  if (anchors_.right) {
    if (anchors_.left) anchoredWidth_ += dw; else l += dw;
  }
  if (anchors_.bottom) {
    if (anchors_.top) anchoredHeight_ += dh; else t += dh;
  }
  MoveTo(l, t, std::max(anchoredWidth_, 0), std::max(anchoredHeight_, 0));
}

void TWinControl::ChildrenFollow(int dw, int dh) {
  for (TControl* c : controls_) c->ParentResized(dw, dh);
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Notify(Change::Visible);
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TControl::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Notify(Change::Enabled);
}

void TControl::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Notify(Change::Color);
}

void TControl::SetHint(String h) {
  hint_ = std::move(h);
  Notify(Change::Hint);
}

void TControl::SetText(String text) {
  if (text == text_) return;
  text_ = std::move(text);
  Notify(Change::Text);
}

void TControl::Click() {
  if (OnClick) Dispatch(this, [&] { OnClick(this); });
}

// --- TWinControl -------------------------------------------------------------

TWinControl::~TWinControl() {
  // Children go before this control's own window.
  DestroyComponents();
  for (TControl* c : std::vector<TControl*>(controls_)) c->SetParent(nullptr);
}

void TWinControl::SetFocus() {
  if (!TakesFocus()) return;
  if (TCustomForm* form = ParentForm()) form->SetActiveControl(this);
  Notify(Change::Focus);
}

bool TWinControl::Focused() const {
  TCustomForm* form = ParentForm();
  return form && form->ActiveControl() == this;
}

// --- TEdit -------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  SetColor(clWindow);
  tabStop_ = true;
}

void TEdit::SetMaxLength(int n) {
  maxLength_ = n;
  Notify(Change::MaxLength);
}

void TEdit::SetReadOnly(bool r) {
  readOnly_ = r;
  Notify(Change::ReadOnly);
}

void TEdit::SetText(String text) {
  if (text == text_) return;
  text_ = std::move(text);
  Notify(Change::Text);
  Changed();
}

void TEdit::Changed() {
  if (OnChange) Dispatch(this, [&] { OnChange(this); });
}

char16_t TEdit::KeyPress(char16_t key) {
  if (OnKeyPress) Dispatch(this, [&] { OnKeyPress(this, key); });
  return key;
}

void TEdit::TypeChar(char16_t key) {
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

void TEdit::TypeText(StringView text) {
  for (char16_t c : text) TypeChar(c);
}

void TEdit::UserSetText(String text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

bool TEdit::UserDropDown() {
  const TWinControl* root = this;
  while (root->Parent()) root = root->Parent();
  auto* picker = static_cast<TSpeedButton*>(FindControl(*root, [&](const TControl& c) {
    auto* b = dynamic_cast<const TSpeedButton*>(&c);
    return b && b->Box() == this;
  }));
  if (!picker || !picker->Enabled() || !picker->Visible()) return false;
  picker->Click();
  return true;
}

// --- Items ------------------------------------------------------------------

void TItemsControl::SetItems(std::vector<String> items) {
  items_ = std::move(items);
  itemIndex_ = -1;
  Notify(Change::Items);
}

bool TItemsControl::ChooseItem(int i) {
  if (!IsItem(i)) i = -1;
  if (i == itemIndex_) return false;
  itemIndex_ = i;
  return true;
}

// --- TComboBox ---------------------------------------------------------------

TComboBox::TComboBox(TComponent* owner) : TItemsControl(owner) { SetColor(clWindow); }

void TComboBox::SetItemIndex(int i) {
  ChooseItem(i);
  if (ItemIndex() >= 0) text_ = Items()[static_cast<std::size_t>(ItemIndex())];
  Notify(Change::ItemIndex);
}

void TComboBox::SetText(String text) {
  text_ = std::move(text);
  ChooseItem(-1);
  Notify(Change::Text);
}

void TComboBox::UserSelect(int i) {
  SetItemIndex(i);
  Changed();
}

void TComboBox::UserSetText(String text) {
  text_ = std::move(text);
  ChooseItem(-1);
  Changed();
}

void TComboBox::Changed() {
  if (OnChange) Dispatch(this, [&] { OnChange(this); });
}

// --- TMemo -------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TWinControl(owner), lines_(*this) {
  SetColor(clWindow);
  tabStop_ = true;
}

void TMemo::LinesChanged(Change what) {
  Notify(what);
  if (OnChange) Dispatch(this, [&] { OnChange(this); });
}

void TMemoLines::Add(String line) {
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

void TMemoLines::Clear() {
  lines_.clear();
  memo_.LinesChanged(Change::LinesCleared);
}

String TMemoLines::Text() const {
  String text;
  for (const auto& l : lines_) {
    text += l;
    text += u"\r\n";
  }
  return text;
}

// --- TRadioGroup -------------------------------------------------------------

void TRadioGroup::SetItemIndex(int i) {
  if (ChooseItem(i)) Notify(Change::ItemIndex);
}

void TRadioGroup::UserClick(int i) {
  if (!IsItem(i) || i == ItemIndex()) return;
  SetItemIndex(i);
  Click();
}

// --- TScrollBox --------------------------------------------------------------

void TScrollBox::SetMinContentSize(int width, int height) {
  minWidth_ = std::max(width, 0);
  minHeight_ = std::max(height, 0);
  Layout();
}

void TScrollBox::SetScrollBarSize(int size) {
  barSize_ = std::max(size, 0);
  Layout();
}

// A scroll bar in one direction takes room from the other, which may then
// need its own.
void TScrollBox::Layout() {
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

void TScrollBox::ScrollTo(int left, int top) {
  left = std::clamp(left, 0, contentWidth_ - viewWidth_);
  top = std::clamp(top, 0, contentHeight_ - viewHeight_);
  if (left == scrollLeft_ && top == scrollTop_) return;
  scrollLeft_ = left;
  scrollTop_ = top;
  Notify(Change::Scroll);
}

void TScrollBox::ScrollInView(int left, int top, int width, int height) {
  auto axis = [](int at, int start, int size, int view) {
    if (start + size > at + view) at = start + size - view;
    return std::min(at, start);
  };
  ScrollTo(axis(scrollLeft_, left, width, viewWidth_), axis(scrollTop_, top, height, viewHeight_));
}

// --- Pages -------------------------------------------------------------------

TTabSheet::~TTabSheet() {
  // Its page control must not keep it among its pages or as the active one.
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = nullptr;
}

void TTabSheet::SetPageControl(TPageControl* pc) {
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = pc;
  SetParent(pc);
  if (pc) pc->AddPage(this);
}

void TTabSheet::SetTabVisible(bool v) {
  if (v == tabVisible_) return;
  tabVisible_ = v;
  Notify(Change::TabVisible);
  if (pageControl_) pageControl_->TabVisibilityChanged(this);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page == active_) return;
  active_ = page;
  Notify(Change::ActivePage);
}

void TPageControl::RemovePage(TTabSheet* p) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), p), pages_.end());
  if (active_ == p) SetActivePage(nullptr);
}

// The active page always has a showing tab: hiding it moves the page control
// to the first page whose tab shows, and a tab shown on a page control with
// no active page makes its page active.
void TPageControl::TabVisibilityChanged(TTabSheet* p) {
  if (p->TabVisible()) {
    if (!active_) SetActivePage(p);
    return;
  }
  if (active_ != p) return;
  TTabSheet* next = nullptr;
  for (TTabSheet* q : pages_)
    if (q->TabVisible()) { next = q; break; }
  SetActivePage(next);
}

// --- Menus -------------------------------------------------------------------

TMenuItem::~TMenuItem() {
  DestroyComponents();
  for (TMenuItem* i : std::vector<TMenuItem*>(items_)) i->parent_ = nullptr;
  if (parent_) parent_->Remove(this);
}

void TMenuItem::SetCaption(String c) {
  caption_ = std::move(c);
  Notify(Change::Caption);
}

void TMenuItem::SetChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  Notify(Change::Checked);
}

void TMenuItem::Add(TMenuItem* item) {
  if (item->parent_) item->parent_->Remove(item);
  item->parent_ = this;
  items_.push_back(item);
  Notify(Change::Items);
}

void TMenuItem::Remove(TMenuItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->parent_ = nullptr;
  Notify(Change::Items);
}

void TMenuItem::Click() {
  if (autoCheck_) SetChecked(!checked_);
  if (OnClick) Dispatch(this, [&] { OnClick(this); });
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

// --- Accessible names --------------------------------------------------------

namespace {

bool IsField(const TControl& c) {
  return dynamic_cast<const TEdit*>(&c) || dynamic_cast<const TComboBox*>(&c) || dynamic_cast<const TMemo*>(&c);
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

const TLabel* LabelNaming(const TWinControl& in, const TControl& c) {
  return static_cast<const TLabel*>(FindControl(in, [&](const TControl& x) {
    auto* label = dynamic_cast<const TLabel*>(&x);
    return label && label->FocusControl() == &c;
  }));
}

}  // namespace

TControl* FindControl(const TWinControl& in, const std::function<bool(const TControl&)>& match) {
  for (int i = 0; i < in.ControlCount(); ++i) {
    TControl* c = in.Controls(i);
    if (match(*c)) return c;
    if (auto* w = dynamic_cast<const TWinControl*>(c))
      if (TControl* found = FindControl(*w, match)) return found;
  }
  return nullptr;
}

String AccessibleNameOf(const TControl& c) {
  if (!c.AccessibleName().empty()) return c.AccessibleName();
  const TControl* top = &c;
  while (top->Parent()) top = top->Parent();
  auto* root = dynamic_cast<const TWinControl*>(top);
  if (root)
    if (const TLabel* label = LabelNaming(*root, c)) return WithoutAccessKey(label->Caption());
  if (!IsField(c)) return WithoutAccessKey(c.Caption());
  auto* box = dynamic_cast<const TGroupBox*>(c.Parent());
  if (!box || box->Caption().empty()) return String();
  for (int i = 0; i < box->ControlCount(); ++i) {
    const TControl* other = box->Controls(i);
    if (other != &c && IsField(*other) && !LabelNaming(*root, *other)) return String();
  }
  return WithoutAccessKey(box->Caption());
}

// --- Dialogs -----------------------------------------------------------------

bool TSaveDialog::Execute() { return CurrentUi().ExecuteSaveDialog(*this); }

}  // namespace fw
