#include "framework/components.h"

#include <algorithm>

#include "framework/forms.h"

namespace fw {

Component::Component(Component* owner) : owner_(owner) {
  if (owner_) owner_->Insert(this);
}

Component::~Component() {
  DestroyComponents();
  if (owner_) owner_->Remove(this);
}

void Component::DestroyComponents() {
  while (!components_.empty()) {
    Component* last = components_.back();
    components_.pop_back();
    last->owner_ = nullptr;
    delete last;
  }
}

void Component::Remove(Component* c) {
  auto it = std::find(components_.rbegin(), components_.rend(), c);
  if (it != components_.rend()) components_.erase(std::next(it).base());
}

Component* Component::FindComponent(StringView name) const {
  for (Component* c : components_)
    if (c->Name() == name) return c;
  return nullptr;
}

namespace {
int gDispatchDepth = 0;

std::vector<std::function<void()>>& Pending() {
  static std::vector<std::function<void()>> pending;
  return pending;
}

void RunGuarded(Object* sender, const std::function<void()>& action) noexcept {
  try {
    action();
  } catch (...) {
    Application().HandleError(sender, std::current_exception());
  }
}
}  // namespace

void Dispatch(Object* sender, const std::function<void()>& handler) noexcept {
  ++gDispatchDepth;
  RunGuarded(sender, handler);
  if (--gDispatchDepth > 0) return;
  while (!Pending().empty()) {
    auto action = std::move(Pending().front());
    Pending().erase(Pending().begin());
    RunGuarded(nullptr, action);
  }
}

void WhenIdle(std::function<void()> action) {
  if (gDispatchDepth == 0) {
    action();
    return;
  }
  Pending().push_back(std::move(action));
}

}  // namespace fw
