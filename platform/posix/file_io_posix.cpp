// POSIX: the per-platform part of the file operations. The ANSI code page is
// Windows-1252. No open file stops a rename here; tests stand in for a
// Windows viewer's hold with posix::RefuseReplace.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "framework/strings.h"
#include "platform/file_io.h"
#include "platform/os.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/paths.h"
#include "platform/posix/testing.h"

namespace os {

namespace {

// Windows-1252 at 0x80..0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFF, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFF, 0x017D, 0xFFFF, 0xFFFF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFF, 0x017E, 0x0178};

int AnsiByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  // The five bytes the page leaves undefined read as the same code points,
  // as on Windows; they go back the same way.
  if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] == 0xFFFF) return c;
  return -1;
}

io::Failure FailureOf(int err) {
  const bool blocked = err == EACCES || err == EPERM || err == EBUSY || err == ETXTBSY;
  return io::Failure{blocked, fw::FromUtf8(std::strerror(err))};
}

// The files that refuse to be replaced, each with whether the check before
// the save sees it.
std::map<std::string, bool> gRefusals;

using posix::Descriptor;

const bool* Refusal(StringView path) {
  const auto it = gRefusals.find(PosixPath(path));
  return it == gRefusals.end() ? nullptr : &it->second;
}

class PosixOutput final : public io::OutputFile {
 public:
  PosixOutput(int fd, bool cutAtEnd) : fd_(fd), cutAtEnd_(cutAtEnd) {}

  bool Write(const char* data, std::size_t size, io::Failure& failure) override {
    while (size > 0) {
      const ssize_t n = ::write(fd_.get(), data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure = FailureOf(n < 0 ? errno : ENOSPC);
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
      written_ += static_cast<off_t>(n);
    }
    return true;
  }

  bool Close(io::Failure& failure) override {
    // Cutting a file at its own length still costs the file system a
    // truncation; a log rewritten with its old content plus more needs none.
    struct stat st{};
    if (cutAtEnd_ && (::fstat(fd_.get(), &st) != 0 || st.st_size > written_) && ::ftruncate(fd_.get(), written_) != 0) {
      failure = FailureOf(errno);
      return false;
    }
    // A file system that writes late reports its errors here.
    if (::close(fd_.release()) != 0) {
      failure = FailureOf(errno);
      return false;
    }
    return true;
  }

 private:
  Descriptor fd_;
  bool cutAtEnd_;
  off_t written_ = 0;
};

std::unique_ptr<io::OutputFile> Open(StringView path, int flags, bool cutAtEnd, io::Failure& failure) {
  const int fd = ::open(PosixPath(path).c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    failure = FailureOf(errno);
    return nullptr;
  }
  return std::make_unique<PosixOutput>(fd, cutAtEnd);
}

}  // namespace

namespace io {

std::unique_ptr<OutputFile> CreateAlone(StringView path, Failure& failure) {
  return Open(path, O_TRUNC, false, failure);
}

std::unique_ptr<OutputFile> OpenToRewrite(StringView path, Failure& failure) {
  return Open(path, 0, true, failure);
}

bool ReadWhole(StringView path, std::string& bytes, Failure& failure, std::size_t atMost) {
  Descriptor fd(::open(PosixPath(path).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st{};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    failure = FailureOf(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    failure = FailureOf(EISDIR);
    return false;
  }
  bytes.clear();
  bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), atMost));
  char chunk[65536];
  while (bytes.size() < atMost) {
    const ssize_t n = ::read(fd.get(), chunk, std::min(sizeof chunk, atMost - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = FailureOf(errno);
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

bool MayReplace(StringView path) {
  const bool* seenBeforehand = Refusal(path);
  return !seenBeforehand || !*seenBeforehand;
}

bool Replace(StringView source, StringView target, Failure& failure) {
  if (Refusal(target)) {
    failure = FailureOf(EACCES);
    return false;
  }
  if (std::rename(PosixPath(source).c_str(), PosixPath(target).c_str()) != 0) {
    failure = FailureOf(errno);
    return false;
  }
  return true;
}

bool MakeFolder(StringView path) {
  const std::string p = PosixPath(path);
  if (::mkdir(p.c_str(), 0777) == 0) return true;
  struct stat st{};
  return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

String ProcessTag() { return fw::IntegerToText(::getpid()); }

void AppendAnsi(StringView text, std::string& bytes) {
  bytes.reserve(bytes.size() + text.size());
  for (char16_t c : text) {
    const int b = AnsiByte(c);
    bytes += static_cast<char>(b < 0 ? '?' : b);
  }
}

String FromAnsi(std::string_view bytes) {
  String out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    const char16_t c = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
    out += c == 0xFFFF ? static_cast<char16_t>(b) : c;
  }
  return out;
}

}  // namespace io

bool FitsAnsiCodePage(StringView text) {
  for (char16_t c : text)
    if (AnsiByte(c) < 0) return false;
  return true;
}

namespace posix {
void RefuseReplace(const String& path, bool seenBeforehand) { gRefusals[PosixPath(path)] = seenBeforehand; }
void AllowReplace(const String& path) { gRefusals.erase(PosixPath(path)); }
}  // namespace posix

}  // namespace os
