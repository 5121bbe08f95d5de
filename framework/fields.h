// The fields: the controls the user reads and fills in (labels, edit boxes,
// combo boxes and the chooser of items they share with radio groups, the
// memo and its lines) and the buttons.
#pragma once

#include <vector>

#include "framework/control.h"
#include "framework/text.h"

namespace fw {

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

  // The user picked item i from the list.
  void UserSelect(int i);
  // The user typed the box's text: a text that is exactly an item's chooses
  // that item (the first such), as picking it would; any other leaves none
  // chosen. Code's SetText never chooses.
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

}  // namespace fw
