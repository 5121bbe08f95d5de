// Menus: the main menu and its items, which a form's window shows as its
// menu bar.
#pragma once

#include <vector>

#include "framework/components.h"
#include "framework/control.h"
#include "framework/text.h"

namespace fw {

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

}  // namespace fw
