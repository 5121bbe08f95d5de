// Windows: the per-platform part of the file operations, through the real
// calls.
#include <windows.h>
// windows.h maps DeleteFile onto DeleteFileW, which would rename ours.
#undef DeleteFile

#include <algorithm>
#include <memory>
#include <string>

#include "platform/file_io.h"
#include "platform/os.h"
#include "platform/win32/owners.h"
#include "platform/win32/wide.h"

namespace os {

namespace {

io::Failure FailureOf(DWORD code) {
  // A file held open without leave to delete it refuses a replace with either
  // code, depending on the system.
  const bool blocked = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
  String text = os::win32::SystemText(code);
  if (text.empty()) text = u"Error " + fw::IntegerToText(code);
  return io::Failure{blocked, std::move(text)};
}

io::Failure LastFailure() { return FailureOf(GetLastError()); }

class Win32Output final : public io::OutputFile {
 public:
  Win32Output(HANDLE file, bool cutAtEnd) : file_(file), cutAtEnd_(cutAtEnd) {}

  bool Write(const char* data, std::size_t size, io::Failure& failure) override {
    while (size > 0) {
      const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(file_.get(), data, chunk, &written, nullptr)) {
        failure = LastFailure();
        return false;
      }
      // A short write without an error: the disk is full.
      if (written == 0) {
        failure = FailureOf(ERROR_DISK_FULL);
        return false;
      }
      data += written;
      size -= written;
    }
    return true;
  }

  bool Close(io::Failure& failure) override {
    // A log rewritten with its old content and more needs no cut, and the
    // cut is a round trip to the server under Wine.
    if (cutAtEnd_ && LongerThanWritten() && !SetEndOfFile(file_.get())) {
      failure = LastFailure();
      return false;
    }
    if (!CloseHandle(file_.release())) {
      failure = LastFailure();
      return false;
    }
    return true;
  }

 private:
  bool LongerThanWritten() const {
    LARGE_INTEGER size{}, end{};
    return !GetFileSizeEx(file_.get(), &size) || !SetFilePointerEx(file_.get(), LARGE_INTEGER{}, &end, FILE_CURRENT) ||
           size.QuadPart > end.QuadPart;
  }

  os::win32::UniqueFile file_;
  bool cutAtEnd_;
};

std::unique_ptr<io::OutputFile> Open(StringView path, DWORD share, DWORD disposition, bool cutAtEnd,
                                     io::Failure& failure) {
  os::win32::UniqueFile file(CreateFileW(os::win32::WideCopy(path).c_str(), GENERIC_WRITE, share, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    failure = LastFailure();
    return nullptr;
  }
  return std::make_unique<Win32Output>(file.release(), cutAtEnd);
}

}  // namespace

namespace io {

std::unique_ptr<OutputFile> CreateAlone(StringView path, Failure& failure) {
  return Open(path, 0, CREATE_ALWAYS, false, failure);
}

// OPEN_ALWAYS keeps the file, its attributes and every handle others hold on
// it; what is left past the new end goes at Close.
std::unique_ptr<OutputFile> OpenToRewrite(StringView path, Failure& failure) {
  return Open(path, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS, true, failure);
}

bool ReadWhole(StringView path, std::string& bytes, Failure& failure, std::size_t atMost) {
  os::win32::UniqueFile file(CreateFileW(os::win32::WideCopy(path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    failure = LastFailure();
    return false;
  }
  bytes.clear();
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size))
    bytes.reserve(static_cast<std::size_t>(std::min<ULONGLONG>(static_cast<ULONGLONG>(size.QuadPart), atMost)));
  char chunk[65536];
  while (bytes.size() < atMost) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof chunk, atMost - bytes.size()));
    if (!ReadFile(file.get(), chunk, want, &got, nullptr)) {
      failure = LastFailure();
      return false;
    }
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  return true;
}

// Opening the file for deletion is refused exactly when a replace would be:
// another handle lacks FILE_SHARE_DELETE, or the rights forbid it.
bool MayReplace(StringView path) {
  os::win32::UniqueFile probe(CreateFileW(os::win32::WideCopy(path).c_str(), DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return probe || !FailureOf(GetLastError()).blocked;
}

bool Replace(StringView source, StringView target, Failure& failure) {
  if (MoveFileExW(os::win32::WideCopy(source).c_str(), os::win32::WideCopy(target).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  failure = LastFailure();
  return false;
}

bool MakeFolder(StringView path) {
  const std::wstring p = os::win32::WideCopy(path);
  return CreateDirectoryW(p.c_str(), nullptr) || (GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(path));
}

String ProcessTag() { return fw::IntegerToText(GetCurrentProcessId()); }

void AppendAnsi(StringView text, std::string& bytes) {
  if (text.empty()) return;
  const auto* w = os::win32::Wide(text.data());
  const int length = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, w, length, nullptr, 0, nullptr, nullptr);
  const std::size_t at = bytes.size();
  bytes.resize(at + static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, w, length, bytes.data() + at, n, nullptr, nullptr);
}

String FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return String();
  const int length = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, out.data(), n);
  return os::win32::FromWide(out);
}

}  // namespace io

bool FitsAnsiCodePage(StringView text) {
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, os::win32::Wide(text.data()), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, &usedDefault);
  return n > 0 && !usedDefault;
}

}  // namespace os
