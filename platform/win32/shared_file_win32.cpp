// Windows: a file that processes of the user share: renamed without
// replacing, listed, and locked by opening it without sharing, which the
// system ends with the process.
#include <windows.h>

#include "framework/strings.h"
#include "platform/os.h"
#include "platform/win32/owners.h"
#include "platform/win32/wide.h"

namespace os {

namespace {

using os::win32::FromWide;
using os::win32::WideCopy;

String ErrorText(DWORD code) {
  String text = os::win32::SystemText(code);
  return text.empty() ? u"Error " + fw::IntegerToText(code) : text;
}

class ExclusiveHandle final : public FileLock {
 public:
  explicit ExclusiveHandle(HANDLE h) : handle_(h) {}

 private:
  os::win32::UniqueFile handle_;
};

}  // namespace

String RenameFile(StringView from, StringView to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  if (MoveFileExW(WideCopy(from).c_str(), WideCopy(to).c_str(), MOVEFILE_WRITE_THROUGH)) return String();
  return ErrorText(GetLastError());
}

std::vector<String> FilesIn(StringView folder, StringView prefix) {
  std::vector<String> names;
  String pattern(folder);
  if (!pattern.empty() && pattern.back() != u'\\') pattern += u'\\';
  pattern += String(prefix) + u"*";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(WideCopy(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(FromWide(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

Locked LockFile(StringView path, unsigned timeoutMs) {
  Locked out;
  const std::wstring name = WideCopy(path);
  const ULONGLONG until = GetTickCount64() + timeoutMs;
  for (;;) {
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      out.lock = std::make_unique<ExclusiveHandle>(h);
      return out;
    }
    const DWORD code = GetLastError();
    // Another process holds it open: wait for it, a while.
    if (code != ERROR_SHARING_VIOLATION || GetTickCount64() >= until) {
      out.failure = code == ERROR_SHARING_VIOLATION ? String(u"otro programa lo tiene bloqueado") : ErrorText(code);
      return out;
    }
    Sleep(5);
  }
}

}  // namespace os
