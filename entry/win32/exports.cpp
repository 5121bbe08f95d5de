// Windows: the twelve exports, in the host's two calling conventions. No C++
// exception leaves them: a failure becomes a structured exception that the
// host's own exception handling catches.
#include <windows.h>
#include <oleauto.h>

#include <exception>
#include <string>

#include "entry/startup/UCrearProceso.h"
#include "entry/win32/exports.h"
#include "entry/win32/wiring.h"
#include "framework/exception.h"
#include "platform/win32/wide.h"
#include "remote/server_identity.h"

namespace {

// The host framework's register convention: the first three arguments in
// EAX, EDX and ECX, the rest pushed left to right, the callee cleans up.
// GCC's regparm(3) with stdcall gives that once the stack arguments are
// declared in reverse order.
#define VZ_REGISTER __attribute__((regparm(3), stdcall))

// The text a failure hands the host, in the library's own memory (see
// README.md for the record a host receives).
std::wstring& FailureText() {
  static std::wstring text;
  return text;
}

// Raised only once every C++ object of the call is gone and no catch block
// is open, so unwinding past our frames leaks nothing. The text stays valid
// until the next failing call.
[[noreturn]] void RaiseFailure() {
  const ULONG_PTR args[2] = {reinterpret_cast<ULONG_PTR>(FailureText().c_str()), FailureText().size()};
  RaiseException(entry::win32::kPluginFailure, EXCEPTION_NONCONTINUABLE, 2, args);
  // A non-continuable exception does not come back; should a handler try,
  // the system raises another one.
  for (;;) RaiseException(entry::win32::kPluginFailure, EXCEPTION_NONCONTINUABLE, 2, args);
}

// The export's body; whatever it throws becomes the host's structured
// exception, and in debug mode a line of the developer log too.
template <class F>
auto Guarded(const char16_t* exportName, F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    try {
      const fw::String message = fw::MessageOf(std::current_exception());
      FailureText().assign(message.begin(), message.end());
      entry::RecordFailure(exportName, message);
    } catch (...) {
      FailureText().clear();
    }
  }
  RaiseFailure();
}

fw::String FromBstr(BSTR s) { return s ? os::win32::FromWide(s, SysStringLen(s)) : fw::String(); }
using os::win32::FromWide;

HWND ToHwnd(fw::NativeHandle h) { return reinterpret_cast<HWND>(h); }
fw::NativeHandle FromHwnd(HWND h) { return reinterpret_cast<fw::NativeHandle>(h); }

// The identity queries hand out their texts in the module's constant data,
// so every call hands out the same address.
using os::win32::Wide;

// The variable's old string is freed only once the new copy exists.
void StoreBstr(BSTR* variable, const char16_t* value) {
  if (!variable) return;
  BSTR copy = SysAllocString(Wide(value));
  if (!copy) throw fw::Exception(u"No hay memoria para el texto");
  SysFreeString(*variable);
  *variable = copy;
}

const wchar_t* HandOut(const wchar_t** variable, const char16_t* value) {
  if (variable) *variable = Wide(value);
  return Wide(value);
}

}  // namespace

extern "C" {

HWND VZ_REGISTER QOpLoadDll(HWND tasks, BSTR protocol, BSTR connectionAlias, BSTR version, BSTR parameters,
                            BSTR company, BSTR password, BSTR user, BSTR server) {
  return Guarded(u"QOpLoadDll", [&] {
    entry::win32::WirePlatform();
    const entry::StartTexts t{FromBstr(protocol), FromBstr(connectionAlias), FromBstr(server), FromBstr(user),
                                FromBstr(password),  FromBstr(company),  FromBstr(parameters), FromBstr(version)};
    return ToHwnd(entry::Start(FromHwnd(tasks), t));
  });
}

HWND WINAPI QOpLoadDllW(HWND tasks, const wchar_t* protocol, const wchar_t* connectionAlias, const wchar_t* server,
                        const wchar_t* user, const wchar_t* password, const wchar_t* company,
                        const wchar_t* parameters, const wchar_t* version) {
  return Guarded(u"QOpLoadDllW", [&] {
    entry::win32::WirePlatform();
    const entry::StartTexts t{FromWide(protocol), FromWide(connectionAlias), FromWide(server), FromWide(user),
                                FromWide(password),  FromWide(company),  FromWide(parameters), FromWide(version)};
    return ToHwnd(entry::Start(FromHwnd(tasks), t));
  });
}

void VZ_REGISTER QOpUnLoadDll() {
  Guarded(u"QOpUnLoadDll", [] { entry::Stop(); });
}

void VZ_REGISTER CambiarTamano(int width, int height) {
  Guarded(u"CambiarTamano", [&] { entry::CambiarTamano(width, height); });
}

// The framework's strings arrive as their character pointers: zero-terminated,
// null for the empty string.
void WINAPI CambiarTamanoW(const wchar_t* width, const wchar_t* height) {
  Guarded(u"CambiarTamanoW", [&] { entry::ResizeFromTexts(FromWide(width), FromWide(height)); });
}

void VZ_REGISTER CambiarAltura(int height) {
  Guarded(u"CambiarAltura", [&] { entry::CambiarAltura(height); });
}

void VZ_REGISTER getServerGuidNet(BSTR* variable) {
  Guarded(u"getServerGuidNet", [&] { StoreBstr(variable, remote::kServerGUIDNet); });
}
void VZ_REGISTER getServerNameNet(BSTR* variable) {
  Guarded(u"getServerNameNet", [&] { StoreBstr(variable, remote::kServerNameNet); });
}
void VZ_REGISTER getServerPublicT(BSTR* variable) {
  Guarded(u"getServerPublicT", [&] { StoreBstr(variable, remote::kPublicKeyToken); });
}

const wchar_t* WINAPI getServerGuidNetW(const wchar_t** variable) {
  return HandOut(variable, remote::kServerGUIDNet);
}
const wchar_t* WINAPI getServerNameNetW(const wchar_t** variable) {
  return HandOut(variable, remote::kServerNameNet);
}
const wchar_t* WINAPI getServerPublicTW(const wchar_t** variable) {
  return HandOut(variable, remote::kPublicKeyToken);
}

}  // extern "C"
