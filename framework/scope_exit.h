// Runs an action when the scope ends, however it ends: a state set for the
// length of a scope is put back in one line.
#pragma once

#include <utility>

namespace fw {

template <class Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

}  // namespace fw
