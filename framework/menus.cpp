#include "framework/menus.h"

#include <algorithm>

namespace fw {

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

}  // namespace fw
