#include "framework/fields.h"

#include <algorithm>

#include "framework/strings.h"

namespace fw {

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
  const auto& items = Items();
  ChooseItem(static_cast<int>(std::find(items.begin(), items.end(), text_) - items.begin()));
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

}  // namespace fw
