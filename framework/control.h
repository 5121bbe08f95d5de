// The control base: what every control model has (bounds and anchors,
// visibility, colours, hint, text, the peer that mirrors it on a platform)
// and what holds other controls. Every control's state lives in the
// object; on Windows a native peer mirrors it and reports the user's
// actions back through the User* operations, so the screen's logic runs
// the same with or without windows. The kinds are in the files of their
// families, as the peers are: fields.h, containers.h, panes.h, pictures.h,
// menus.h and save_dialog.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/components.h"
#include "framework/text.h"

namespace fw {

// A window handle as the core sees it.
using NativeHandle = std::uintptr_t;

// Colours: 0x00BBGGRR, or a system colour: the high bit and its index.
using Color = std::uint32_t;
constexpr Color SystemColor(int index) { return 0x80000000u | static_cast<Color>(index); }
constexpr bool IsSystemColor(Color c) { return (c & 0x80000000u) != 0; }
constexpr int SystemColorIndex(Color c) { return static_cast<int>(c & 0xFFu); }
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}
constexpr Color kWindowColor = SystemColor(5);     // the default window colour
constexpr Color clActiveBorder = SystemColor(10);  // an active window's border (the host's name)
constexpr Color kButtonFaceColor = SystemColor(15);
constexpr Color kWhite = Rgb(255, 255, 255);

// What changed in a model, for its peer.
enum class Change {
  Text, Caption, Enabled, Visible, Background, Bounds, Items, ChosenItem, MaxLength,
  Hint, ReadOnly, Checked, TabShown, ActivePage, LineAdded, LinesCleared, Focus, Scroll
};

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void Changed(Change what) = 0;
  virtual NativeHandle Handle() const = 0;
};

class PeerHost {
 public:
  void AttachPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }
  ControlPeer* Peer() const { return peer_.get(); }

 protected:
  void Notify(Change what) const {
    if (peer_) peer_->Changed(what);
  }

 private:
  std::unique_ptr<ControlPeer> peer_;
};

struct Anchors {
  bool left = true, top = true, right = false, bottom = false;
};

class WindowedControl;
class Form;

class Control : public Component, public PeerHost {
 public:
  explicit Control(Component* owner);
  ~Control() override;

  WindowedControl* Parent() const { return parent_; }
  void SetParent(WindowedControl* parent);
  Form* ParentForm() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetAnchors(Anchors a) { anchors_ = a; }

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Showing() const;  // visible, and so is every parent
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  Color Background() const { return color_; }
  void SetBackground(Color c);
  const String& Hint() const { return hint_; }
  void SetHint(String h);
  bool ShowHint() const { return !hint_.empty(); }
  // The name screen readers announce, for a control whose caption, label
  // or group does not name it (see AccessibleNameOf).
  const String& AccessibleName() const { return accessibleName_; }
  void SetAccessibleName(String n) { accessibleName_ = std::move(n); }

  // The caption of labels, buttons and boxes; the text of edits and combos.
  const String& Caption() const { return text_; }
  void SetCaption(String text) { SetText(std::move(text)); }
  const String& Text() const { return text_; }
  virtual void SetText(String text);

  EventHandler OnClick;

  // A click by the user or the code: raises OnClick through the dispatcher.
  virtual void Click();

 protected:
  virtual void ParentResized(int dw, int dh);
  // The size changed by dw and dh; a container's children follow.
  virtual void Resized(int dw, int dh) {}
  String text_;

 private:
  friend class WindowedControl;
  void MoveTo(int left, int top, int width, int height);
  WindowedControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  // The size anchoring gives, which goes below zero in a parent smaller
  // than the control's margins; the bounds stop at zero.
  int anchoredWidth_ = 0, anchoredHeight_ = 0;
  Anchors anchors_;
  bool visible_ = true;
  bool enabled_ = true;
  Color color_;
  String hint_;
  String accessibleName_;
};

class WindowedControl : public Control {
 public:
  explicit WindowedControl(Component* owner) : Control(owner) {}
  ~WindowedControl() override;

  int ChildCount() const { return static_cast<int>(controls_.size()); }
  Control* Child(int i) const { return controls_.at(static_cast<std::size_t>(i)); }
  // Gives the control the input focus (the form's focused control), when it
  // takes the focus at all.
  void SetFocus();
  bool Focused() const;
  virtual bool TakesFocus() const { return true; }
  bool TabStop() const { return tabStop_; }

 protected:
  void Resized(int dw, int dh) override { ChildrenFollow(dw, dh); }
  void ChildrenFollow(int dw, int dh);
  bool tabStop_ = false;

 private:
  friend class Control;
  std::vector<Control*> controls_;
};

// The first control inside `in`, at any depth, that matches: each child
// before the children it holds.
Control* FindControl(const WindowedControl& in, const std::function<bool(const Control&)>& match);

// A new control of the owner, placed in its parent, as a form's designer
// lays it out.
template <class T>
T* Place(Component* owner, String name, WindowedControl* parent, int l, int t, int w, int h, Anchors anchors = {}) {
  T* c = Make<T>(owner, std::move(name));
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  c->SetAnchors(anchors);
  return c;
}

}  // namespace fw
