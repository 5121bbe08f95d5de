// POSIX: the viewer's descriptor, and the refusal a Windows viewer's hold
// would cause.
#include <fcntl.h>
#include <unistd.h>

#include "diagnostics/tests/viewer.h"
#include "platform/posix/paths.h"
#include "platform/posix/testing.h"

namespace diagnostics::tests {

struct Viewer::Hold {
  explicit Hold(const fw::String& p) : path(p), fd(::open(os::PosixPath(p).c_str(), O_RDONLY | O_CLOEXEC)) {
    os::posix::RefuseReplace(path);
  }
  ~Hold() {
    os::posix::AllowReplace(path);
    if (fd >= 0) ::close(fd);
  }
  fw::String path;
  int fd;
};

Viewer::Viewer(const fw::String& path) : hold_(std::make_unique<Hold>(path)) {}
Viewer::~Viewer() = default;

bool Viewer::Holding() const { return hold_->fd >= 0; }

std::string Viewer::Read() const {
  std::string bytes;
  char chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(hold_->fd, chunk, sizeof chunk, at);
    if (n <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
}

}  // namespace diagnostics::tests
