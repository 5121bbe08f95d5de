// Windows only: what the server needs of Windows besides COM, written for it
// alone: a handle owner, wide-string views of its texts, system messages.
#pragma once

#include <windows.h>

#include <utility>

#include "tools/vouchersrv/text.h"

namespace vouchersrv::win32 {

// Owns a kernel handle; both null and INVALID_HANDLE_VALUE are "none", as
// CreateFileW and the others each answer one of them.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : h_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (*this) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

// The server's UTF-16 texts are Windows' wide strings.
inline const wchar_t* W(const String& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline String FromWide(const wchar_t* s) { return s ? String(reinterpret_cast<const char16_t*>(s)) : String(); }

// "0x80070005".
String HexCode(DWORD code);
// The system's text for an error code and the code: "Acceso denegado.
// (0x00000005)".
String ErrorText(DWORD code);

// %LOCALAPPDATA%, empty when Windows does not say.
String LocalAppData();
// Creates the folder and every missing one above it.
bool CreateFolders(const String& folder);

}  // namespace vouchersrv::win32
