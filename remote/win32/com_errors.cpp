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

}  // namespace

fw::String ComErrorText(HRESULT hr) {
  fw::String text;
  for (const Known& k : kKnown)
    if (k.code == hr) text = k.text;
  if (text.empty()) text = win::SystemText(static_cast<DWORD>(hr));
  const fw::String code = win::HexCode(static_cast<DWORD>(hr));
  return text.empty() ? code : text + u" (" + code + u")";
}

}  // namespace remote::win32
