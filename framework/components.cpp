#include "framework/components.h"

#include <algorithm>

#include "framework/forms.h"

namespace fw {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->Insert(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    last->owner_ = nullptr;
    delete last;
  }
}

void TComponent::Remove(TComponent* c) {
  auto it = std::find(components_.rbegin(), components_.rend(), c);
  if (it != components_.rend()) components_.erase(std::next(it).base());
}

TComponent* TComponent::FindComponent(StringView name) const {
  for (TComponent* c : components_)
    if (c->Name() == name) return c;
  return nullptr;
}

void Dispatch(TObject* sender, const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (...) {
    Application().HandleException(sender, std::current_exception());
  }
}

}  // namespace fw
