// Control models. Every control's state lives in the object; on Windows a
// native peer mirrors it and reports the user's actions back through the
// User* operations, so the screen's logic runs the same with or without
// windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/components.h"
#include "framework/convert.h"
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
constexpr Color kWindowColor = SystemColor(5);        // the default window colour
constexpr Color clActiveBorder = SystemColor(10);  // an active window's border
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
  // Gives the control the input focus (the form's active control), when it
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

class Label : public Control {
 public:
  explicit Label(Component* owner) : Control(owner) {}
  // The field this label names (its accessible name; Alt+letter focuses it).
  WindowedControl* NamedField() const { return namedField_; }
  void SetNamedField(WindowedControl* c) { namedField_ = c; }
  // Text size in points (0: the form's) and weight, for captions that stand out.
  int FontSize() const { return fontSize_; }
  bool FontBold() const { return fontBold_; }
  void SetFont(int size, bool bold) { fontSize_ = size; fontBold_ = bold; }

 private:
  WindowedControl* namedField_ = nullptr;
  int fontSize_ = 0;
  bool fontBold_ = false;
};

// A picture the platform draws, named by Picture (e.g. "logo").
class Image : public Control {
 public:
  explicit Image(Component* owner) : Control(owner) {}
  String Picture;
};

class EditBox : public WindowedControl {
 public:
  explicit EditBox(Component* owner);
  int MaxLength() const { return maxLength_; }  // 0: no limit
  void SetMaxLength(int n);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  void SetText(String text) override;

  KeyPressHandler OnKeyPress;
  EventHandler OnChange;

  // A typed character goes through OnKeyPress first; a null character then
  // means the handler discarded it.
  char16_t KeyPress(char16_t key);
  // The user typed a character at the end of the text: key filter, then
  // backspace or the length limit, then the change.
  void TypeChar(char16_t key);
  void TypeText(StringView text);
  // The text the user left in the native control.
  void UserSetText(String text);
  // The user asked for the box's picker with the keys of a date field (F4,
  // Alt+Down): the button that picks this box's value is pressed, when
  // there is one, enabled and visible. True when it was.
  bool UserDropDown();

 private:
  void Changed();
  int maxLength_ = 0;
  bool readOnly_ = false;
};

// A control that offers items, one of which may be chosen: the combo box
// and the radio group.
class ItemChooser : public WindowedControl {
 public:
  const std::vector<String>& Items() const { return items_; }
  // New items leave none chosen.
  void SetItems(std::vector<String> items);
  int ChosenItem() const { return chosenItem_; }

 protected:
  explicit ItemChooser(Component* owner) : WindowedControl(owner) { tabStop_ = true; }
  bool IsItem(int i) const { return i >= 0 && i < static_cast<int>(items_.size()); }
  // Chooses item i, or none when i is no item; true when the choice
  // changed. The peer is not told: the caller knows what else changes.
  bool ChooseItem(int i);

 private:
  std::vector<String> items_;
  int chosenItem_ = -1;
};

class ComboBox : public ItemChooser {
 public:
  explicit ComboBox(Component* owner);
  // Choosing an item also shows its text; -1 leaves the text alone.
  void SetChosenItem(int i);
  void SetText(String text) override;

  EventHandler OnChange;

  void UserSelect(int i);
  // Typing into the box leaves no item chosen.
  void UserSetText(String text);

 private:
  void Changed();
};

// The lines of a memo. Lines are appended one at a time; the peer hears of
// each one, so nothing rewrites the whole text.
class Memo;
class MemoLines {
 public:
  explicit MemoLines(Memo& memo) : memo_(memo) {}
  int Count() const { return static_cast<int>(lines_.size()); }
  const String& operator[](int i) const { return lines_.at(static_cast<std::size_t>(i)); }
  const std::vector<String>& Items() const { return lines_; }
  // A text with line breaks in it becomes one line per piece, as the memo
  // shows it and as it is saved.
  void Add(String line);
  void Clear();
  String Text() const;  // every line followed by CR LF

 private:
  Memo& memo_;
  std::vector<String> lines_;
};

enum class ScrollBars { None, Horizontal, Vertical, Both };

class Memo : public WindowedControl {
 public:
  explicit Memo(Component* owner);
  MemoLines& Lines() { return lines_; }
  const MemoLines& Lines() const { return lines_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r) { readOnly_ = r; }
  ScrollBars ScrollBarsShown() const { return scrollBars_; }
  void SetScrollBars(ScrollBars s) { scrollBars_ = s; }
  bool IsEmpty() const { return lines_.Count() == 0; }

  EventHandler OnChange;

 private:
  friend class MemoLines;
  void LinesChanged(Change what);
  MemoLines lines_;
  bool readOnly_ = false;
  ScrollBars scrollBars_ = ScrollBars::None;
};

class PushButton : public WindowedControl {
 public:
  explicit PushButton(Component* owner) : WindowedControl(owner) { tabStop_ = true; }
  bool Default() const { return default_; }  // Enter presses it
  void SetDefault(bool d) { default_ = d; }
  bool Cancel() const { return cancel_; }  // Esc presses it
  void SetCancel(bool c) { cancel_ = c; }

 private:
  bool default_ = false, cancel_ = false;
};

// A flat button showing a picture the platform draws, named by Picture
// (e.g. "calendar"), in place of a caption. It is pressed with the mouse and
// never takes the focus: Tab passes it by, and Enter pressed anywhere is
// the default button's.
class FlatButton : public PushButton {
 public:
  explicit FlatButton(Component* owner) : PushButton(owner) { tabStop_ = false; }
  String Picture;
  bool TakesFocus() const override { return false; }
  // The box whose value the button picks, whose drop-down keys press it
  // (EditBox::UserDropDown); none by default.
  virtual EditBox* Box() const { return nullptr; }
};

class GroupBox : public WindowedControl {
 public:
  explicit GroupBox(Component* owner) : WindowedControl(owner) {}
};

class Panel : public WindowedControl {
 public:
  explicit Panel(Component* owner) : WindowedControl(owner) {}
};

// Shows its content through scroll bars while the box is smaller than the
// content's least size. Children are placed in content coordinates; the
// scroll position says which part of the content the box shows.
class ScrollBox : public WindowedControl {
 public:
  explicit ScrollBox(Component* owner) : WindowedControl(owner) {}

  // The least size the content is laid out in, its designed size: a
  // smaller box scrolls, a larger one gives the rest to its anchored
  // children.
  void SetMinContentSize(int width, int height);
  // How thick a scroll bar is; the platform knows.
  void SetScrollBarSize(int size);

  bool ShowsHorizontalBar() const { return horzBar_; }
  bool ShowsVerticalBar() const { return vertBar_; }
  // The box less the scroll bars it shows.
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }
  // The view, or the least size where that is larger.
  int ContentWidth() const { return contentWidth_; }
  int ContentHeight() const { return contentHeight_; }
  // The content's point at the view's top left.
  int ScrollLeft() const { return scrollLeft_; }
  int ScrollTop() const { return scrollTop_; }
  // Kept within the content.
  void ScrollTo(int left, int top);
  // Scrolls as little as brings the rectangle (content coordinates) into
  // view; of one larger than the view, its top left.
  void ScrollInView(int left, int top, int width, int height);

 protected:
  void Resized(int dw, int dh) override { Layout(); }

 private:
  void Layout();
  int minWidth_ = 0, minHeight_ = 0, barSize_ = 0;
  bool horzBar_ = false, vertBar_ = false;
  int viewWidth_ = 0, viewHeight_ = 0, contentWidth_ = 0, contentHeight_ = 0;
  int scrollLeft_ = 0, scrollTop_ = 0;
};

class RadioGroup : public ItemChooser {
 public:
  explicit RadioGroup(Component* owner) : ItemChooser(owner) {}
  void SetChosenItem(int i);
  int Columns() const { return columns_; }
  void SetColumns(int c) { columns_ = c; }
  // The user clicked item i: it becomes the chosen one and OnClick runs
  // when the choice changed.
  void UserClick(int i);

 private:
  int columns_ = 1;
};

class PageControl;

class TabSheet : public WindowedControl {
 public:
  explicit TabSheet(Component* owner) : WindowedControl(owner) {}
  ~TabSheet() override;
  PageControl* Holder() const { return pageControl_; }
  void SetPageControl(PageControl* pc);
  bool TabShown() const { return tabShown_; }
  void SetTabShown(bool v);

 private:
  PageControl* pageControl_ = nullptr;
  bool tabShown_ = true;
};

class PageControl : public WindowedControl {
 public:
  explicit PageControl(Component* owner) : WindowedControl(owner) { tabStop_ = true; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TabSheet* Pages(int i) const { return pages_.at(static_cast<std::size_t>(i)); }
  TabSheet* ActivePage() const { return active_; }
  void SetActivePage(TabSheet* page);
  // The user clicked the tab of a page.
  void UserSelectPage(TabSheet* page) { SetActivePage(page); }

 private:
  friend class TabSheet;
  void AddPage(TabSheet* p) { pages_.push_back(p); }
  void RemovePage(TabSheet* p);
  void TabShownChanged(TabSheet* p);
  std::vector<TabSheet*> pages_;
  TabSheet* active_ = nullptr;
};

class MenuItem : public Component, public PeerHost {
 public:
  explicit MenuItem(Component* owner) : Component(owner) {}
  ~MenuItem() override;
  const String& Caption() const { return caption_; }
  void SetCaption(String c);
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  bool TogglesCheck() const { return togglesCheck_; }
  void SetTogglesCheck(bool a) { togglesCheck_ = a; }

  int Count() const { return static_cast<int>(items_.size()); }
  MenuItem* Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void Add(MenuItem* item);

  EventHandler OnClick;
  // The user chose the item: the check mark flips when it checks itself,
  // then OnClick runs through the dispatcher.
  void Click();

 private:
  void Remove(MenuItem* item);
  String caption_;
  bool checked_ = false, togglesCheck_ = false;
  MenuItem* parent_ = nullptr;
  std::vector<MenuItem*> items_;
};

class MainMenu : public Component {
 public:
  explicit MainMenu(Component* owner);
  // The invisible root whose children form the menu bar.
  MenuItem* Items() const { return items_; }

 private:
  MenuItem* items_;
};

// The first control inside `in`, at any depth, that matches: each child
// before the children it holds.
Control* FindControl(const WindowedControl& in, const std::function<bool(const Control&)>& match);

// What a screen reader calls c: the name it was given; else the caption of
// the label that names it, without its "&" markers; else, for the one
// unlabelled field (edit, combo or memo) of a group box, the box's caption;
// else its own caption (the text of edits and combos is a value, never a
// name).
String AccessibleNameOf(const Control& c);

class SaveDialog : public Component {
 public:
  explicit SaveDialog(Component* owner) : Component(owner) {}
  String Title, Filter, DefaultExtension, FileName;
  bool OverwritePrompt = true;
  // Shows the dialog; true when the user confirmed a file name (in FileName).
  bool Run();
};

}  // namespace fw
