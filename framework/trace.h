// Where the program's trace lines go: one sink, put in place by the
// composition root as the user interface and the clock are (the developer
// log, in the plug-in); until then, and natively, nowhere.
#pragma once

#include <functional>

#include "framework/text.h"

namespace fw {

using TraceSink = std::function<void(const String& line)>;

// Puts the sink in place and returns the one it replaces; empty: nowhere.
TraceSink SetTraceSink(TraceSink sink);

// Hands the line to the sink, on the GUI thread. A trace is never part of
// the work it describes: whatever the sink raises is dropped.
void Trace(const String& line) noexcept;

// Puts a sink in place for a scope.
class ScopedTraceSink {
 public:
  explicit ScopedTraceSink(TraceSink sink) : previous_(SetTraceSink(std::move(sink))) {}
  ~ScopedTraceSink() { SetTraceSink(std::move(previous_)); }
  ScopedTraceSink(const ScopedTraceSink&) = delete;
  ScopedTraceSink& operator=(const ScopedTraceSink&) = delete;

 private:
  TraceSink previous_;
};

}  // namespace fw
