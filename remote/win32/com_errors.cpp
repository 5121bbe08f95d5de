// Windows only: texts for COM and RPC codes.
#include "remote/win32/com_errors.h"

#include "platform/win32/wide.h"

namespace remote::win32 {

namespace {

struct Known {
  HRESULT code;
  const char16_t* text;
};

constexpr Known kKnown[] = {
    {REGDB_E_CLASSNOTREG, u"la clase del servidor no está registrada en este equipo"},
    {CO_E_CLASSSTRING, u"el nombre o el identificador de clase del servidor no es válido"},
    {CO_E_SERVER_EXEC_FAILURE, u"no se pudo iniciar el servidor"},
    {CO_E_OBJNOTCONNECTED, u"el objeto del servidor ya no está conectado"},
    {E_ACCESSDENIED, u"acceso denegado por el servidor"},
    {E_NOINTERFACE, u"el servidor no ofrece la interfaz de automatización"},
    {RPC_E_DISCONNECTED, u"el servidor se desconectó"},
    {RPC_E_SERVER_DIED, u"el proceso del servidor terminó"},
    {RPC_E_SERVER_DIED_DNE, u"el proceso del servidor terminó antes de ejecutar la llamada"},
    {RPC_E_CALL_CANCELED, u"la llamada fue cancelada"},
    {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), u"el servidor RPC no está disponible"},
    {HRESULT_FROM_WIN32(RPC_S_CALL_FAILED), u"la llamada remota falló"},
    {HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE), u"la llamada remota falló y no se ejecutó"},
    {HRESULT_FROM_WIN32(RPC_S_SEC_PKG_ERROR), u"error del paquete de seguridad de la conexión"},
    {DISP_E_UNKNOWNNAME, u"el servidor no tiene un método con ese nombre"},
    {DISP_E_MEMBERNOTFOUND, u"el servidor no tiene ese método"},
    {DISP_E_TYPEMISMATCH, u"el tipo de un argumento no es el que espera el servidor"},
    {DISP_E_BADPARAMCOUNT, u"el número de argumentos no es el que espera el servidor"},
    {DISP_E_BADVARTYPE, u"un argumento tiene un tipo de variante no válido"},
    {DISP_E_OVERFLOW, u"un valor no cabe en el tipo pedido"},
    {E_OUTOFMEMORY, u"memoria insuficiente"},
};

// Transport failures that say the method did not run.
constexpr HRESULT kNotRun[] = {
    RPC_E_SERVER_DIED_DNE,                         // "The call did not execute."
    HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE),     // "execution on the server did not start"
    HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE),  // never reached: a dead server's proxy answers so at once
    RPC_E_CALL_REJECTED,                           // the callee's message filter turned it down
    RPC_E_SERVERCALL_RETRYLATER,
    RPC_E_SERVERCALL_REJECTED,
    RPC_E_CANTCALLOUT_INASYNCCALL,  // refused on this side, before anything left
    RPC_E_CANTCALLOUT_INEXTERNALCALL,
    RPC_E_CANTPOST_INSENDCALL,
    RPC_E_CLIENT_CANTMARSHAL_DATA,
    RPC_E_WRONG_THREAD,
};

}  // namespace

bool OutcomeUnknown(HRESULT hr) {
  for (HRESULT notRun : kNotRun)
    if (hr == notRun) return false;
  const bool rpcStatus = HRESULT_FACILITY(hr) == FACILITY_WIN32 && HRESULT_CODE(hr) >= 1700 && HRESULT_CODE(hr) <= 1999;
  return FAILED(hr) && (HRESULT_FACILITY(hr) == FACILITY_RPC || rpcStatus);
}

fw::String ComErrorText(HRESULT hr) {
  fw::String text;
  for (const Known& k : kKnown)
    if (k.code == hr) text = k.text;
  if (text.empty()) text = os::win32::SystemText(static_cast<DWORD>(hr));
  const fw::String code = os::win32::HexCode(static_cast<DWORD>(hr));
  return text.empty() ? code : text + u" (" + code + u")";
}

}  // namespace remote::win32
