#include "framework/control.h"

#include <algorithm>

#include "framework/forms.h"

namespace fw {

// --- Control -----------------------------------------------------------------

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

// --- WindowedControl ---------------------------------------------------------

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

// --- Finding controls --------------------------------------------------------

Control* FindControl(const WindowedControl& in, const std::function<bool(const Control&)>& match) {
  for (int i = 0; i < in.ChildCount(); ++i) {
    Control* c = in.Child(i);
    if (match(*c)) return c;
    if (auto* w = dynamic_cast<const WindowedControl*>(c))
      if (Control* found = FindControl(*w, match)) return found;
  }
  return nullptr;
}

}  // namespace fw
