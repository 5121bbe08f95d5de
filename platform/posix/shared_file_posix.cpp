// POSIX: a file that processes of the user share: renamed without
// replacing, listed, and locked with flock, which the system drops with the
// process.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "framework/text.h"
#include "platform/os.h"
#include "platform/posix/paths.h"

namespace os {

namespace {

String ErrorText(int err) { return fw::FromUtf8(std::strerror(err)); }

class FlockLock final : public FileLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // closing drops the lock

 private:
  int fd_;
};

}  // namespace

String RenameFile(StringView from, StringView to) {
  // A link fails when the target exists, where a rename would replace it.
  const std::string source = PosixPath(from), target = PosixPath(to);
  if (::link(source.c_str(), target.c_str()) != 0) return ErrorText(errno);
  if (::unlink(source.c_str()) != 0) {
    const int err = errno;
    ::unlink(target.c_str());
    return ErrorText(err);
  }
  return String();
}

std::vector<String> FilesIn(StringView folder, StringView prefix) {
  std::vector<String> names;
  DIR* dir = ::opendir(PosixPath(folder).c_str());
  if (!dir) return names;
  const std::string wanted = fw::ToUtf8(prefix), base = PosixPath(folder) + "/";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st{};
    if (name.compare(0, wanted.size(), wanted) != 0 || ::stat((base + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    names.push_back(fw::FromUtf8(name));
  }
  ::closedir(dir);
  return names;
}

Locked LockFile(StringView path, unsigned timeoutMs) {
  Locked out;
  const int fd = ::open(PosixPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    out.failure = ErrorText(errno);
    return out;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      out.lock = std::make_unique<FlockLock>(fd);
      return out;
    }
    const int err = errno;
    if ((err != EWOULDBLOCK && err != EINTR) || std::chrono::steady_clock::now() >= until) {
      ::close(fd);
      out.failure = err == EWOULDBLOCK ? String(u"otro programa lo tiene bloqueado") : ErrorText(err);
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace os
