// Windows: the twelve exports, in the host's two calling conventions. No C++
// exception leaves them: a failure becomes a structured exception that the
// host's own exception handling catches.
#include <windows.h>
#include <oleauto.h>

#include <exception>
#include <string>

#include "remote/ServerIdentity.h"
#include "entry/startup/UCrearProceso.h"
#include "entry/win32/exports.h"
#include "entry/win32/wiring.h"
#include "framework/exception.h"
#include "platform/win32/wide.h"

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
  RaiseException(vz::kPluginFailure, EXCEPTION_NONCONTINUABLE, 2, args);
  // A non-continuable exception does not come back; should a handler try,
  // the system raises another one.
  for (;;) RaiseException(vz::kPluginFailure, EXCEPTION_NONCONTINUABLE, 2, args);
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
      entry::RegistrarFalla(exportName, message);
    } catch (...) {
      FailureText().clear();
    }
  }
  RaiseFailure();
}

fw::String FromBstr(BSTR s) { return s ? win::FromWide(s, SysStringLen(s)) : fw::String(); }
using win::FromWide;

HWND ToHwnd(fw::THandle h) { return reinterpret_cast<HWND>(h); }
fw::THandle FromHwnd(HWND h) { return reinterpret_cast<fw::THandle>(h); }

// The identity queries hand out their texts in the module's constant data,
// so every call hands out the same address.
using win::Wide;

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

HWND VZ_REGISTER QOpLoadDll(HWND tareas, BSTR protocolo, BSTR aliasCnx, BSTR version, BSTR parametros,
                            BSTR empresa, BSTR password, BSTR usuario, BSTR servidor) {
  return Guarded(u"QOpLoadDll", [&] {
    vz::WirePlatform();
    const entry::TextosInicio t{FromBstr(protocolo), FromBstr(aliasCnx), FromBstr(servidor), FromBstr(usuario),
                                FromBstr(password),  FromBstr(empresa),  FromBstr(parametros), FromBstr(version)};
    return ToHwnd(entry::Iniciar(FromHwnd(tareas), t));
  });
}

HWND WINAPI QOpLoadDllW(HWND tareas, const wchar_t* protocolo, const wchar_t* aliasCnx, const wchar_t* servidor,
                        const wchar_t* usuario, const wchar_t* password, const wchar_t* empresa,
                        const wchar_t* parametros, const wchar_t* version) {
  return Guarded(u"QOpLoadDllW", [&] {
    vz::WirePlatform();
    const entry::TextosInicio t{FromWide(protocolo), FromWide(aliasCnx), FromWide(servidor), FromWide(usuario),
                                FromWide(password),  FromWide(empresa),  FromWide(parametros), FromWide(version)};
    return ToHwnd(entry::Iniciar(FromHwnd(tareas), t));
  });
}

void VZ_REGISTER QOpUnLoadDll() {
  Guarded(u"QOpUnLoadDll", [] { entry::Terminar(); });
}

void VZ_REGISTER CambiarTamano(int ancho, int alto) {
  Guarded(u"CambiarTamano", [&] { entry::CambiarTamano(ancho, alto); });
}

// The framework's strings arrive as their character pointers: zero-terminated,
// null for the empty string.
void WINAPI CambiarTamanoW(const wchar_t* ancho, const wchar_t* alto) {
  Guarded(u"CambiarTamanoW", [&] { entry::CambiarTamanoTexto(FromWide(ancho), FromWide(alto)); });
}

void VZ_REGISTER CambiarAltura(int alto) {
  Guarded(u"CambiarAltura", [&] { entry::CambiarAltura(alto); });
}

void VZ_REGISTER getServerGuidNet(BSTR* variable) {
  Guarded(u"getServerGuidNet", [&] { StoreBstr(variable, entry::kServerGUIDNet); });
}
void VZ_REGISTER getServerNameNet(BSTR* variable) {
  Guarded(u"getServerNameNet", [&] { StoreBstr(variable, entry::kServerNameNet); });
}
void VZ_REGISTER getServerPublicT(BSTR* variable) {
  Guarded(u"getServerPublicT", [&] { StoreBstr(variable, entry::kPublicKeyToken); });
}

const wchar_t* WINAPI getServerGuidNetW(const wchar_t** variable) {
  return HandOut(variable, entry::kServerGUIDNet);
}
const wchar_t* WINAPI getServerNameNetW(const wchar_t** variable) {
  return HandOut(variable, entry::kServerNameNet);
}
const wchar_t* WINAPI getServerPublicTW(const wchar_t** variable) {
  return HandOut(variable, entry::kPublicKeyToken);
}

}  // extern "C"
