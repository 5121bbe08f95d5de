// Components: objects with an owner that frees what it owns, named so they
// can be found, and the events they raise.
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "framework/text.h"

namespace fw {

class Object {
 public:
  virtual ~Object() = default;
};

using EventHandler = std::function<void(Object* sender)>;
using KeyPressHandler = std::function<void(Object* sender, char16_t& key)>;

class Component : public Object {
 public:
  // The owner, when given, takes the new component and frees it with itself.
  explicit Component(Component* owner);
  ~Component() override;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Component* Owner() const { return owner_; }
  const String& Name() const { return name_; }
  void SetName(String name) { name_ = std::move(name); }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  Component* Components(int i) const { return components_.at(static_cast<std::size_t>(i)); }
  Component* FindComponent(StringView name) const;

 protected:
  // Frees the owned components, the last created first. Derived classes whose
  // own teardown must follow their children's call it first.
  void DestroyComponents();

 private:
  void Insert(Component* c) { components_.push_back(c); }
  void Remove(Component* c);

  Component* owner_;
  String name_;
  std::vector<Component*> components_;
};

// Creates a component owned by owner under the given name.
template <class T, class... Args>
T* Make(Component* owner, String name, Args&&... args) {
  T* c = new T(owner, std::forward<Args>(args)...);
  c->SetName(std::move(name));
  return c;
}

// Runs an event handler as the framework dispatches events: an error raised
// in it goes to the application's default error handler, never further.
void Dispatch(Object* sender, const std::function<void()>& handler) noexcept;

// Runs the action at once when no event handler is running, otherwise as
// soon as the outermost one has returned. A handler may wait in a message
// loop (a remote call, a message box, a dialog) in which the host can stop
// the plug-in; what the handler still uses must outlive it.
void WhenIdle(std::function<void()> action);

}  // namespace fw
