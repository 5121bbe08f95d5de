// A program that holds a file open to follow it, as a log viewer does: on
// Windows a real handle that shares reading and writing but not deletion, so
// the file cannot be replaced; on POSIX, where no open file stops a rename,
// an open descriptor and the platform's stand-in for that refusal.
#pragma once

#include <memory>
#include <string>

#include "framework/text.h"

namespace diagnostics::tests {

class Viewer {
 public:
  explicit Viewer(const fw::String& path);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  bool Holding() const;
  // The file's bytes as the viewer reads them through its own handle.
  std::string Read() const;

 private:
  struct Hold;  // the platform's handle, with its owner
  std::unique_ptr<Hold> hold_;
};

}  // namespace diagnostics::tests
