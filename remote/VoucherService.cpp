#include "remote/VoucherService.h"

namespace remote {

namespace {
using fw::VarType;
constexpr VarType kInsertarContable[] = {VarType::Integer, VarType::Date,   VarType::Date,
                                         VarType::Integer, VarType::String, VarType::String};
constexpr VarType kAnular[] = {VarType::Integer, VarType::Integer};
constexpr VarType kInsertarCxP[] = {VarType::Integer, VarType::Double, VarType::String, VarType::String};
constexpr VarType kInsertarPresup[] = {VarType::Integer, VarType::Date};
}  // namespace

StringView MetodoDe(TipoSolicitud tipo) {
  switch (tipo) {
    case TipoSolicitud::InsertarContable:
    case TipoSolicitud::AnularContable: return kProcesar;
    case TipoSolicitud::InsertarCxP:
    case TipoSolicitud::AnularCxP: return kProcesarCXP;
    case TipoSolicitud::InsertarPresup:
    case TipoSolicitud::AnularPresup: break;
  }
  return kProcesarPresup;
}

std::span<const fw::VarType> LayoutDe(TipoSolicitud tipo) {
  switch (tipo) {
    case TipoSolicitud::InsertarContable: return kInsertarContable;
    case TipoSolicitud::InsertarCxP: return kInsertarCxP;
    case TipoSolicitud::InsertarPresup: return kInsertarPresup;
    case TipoSolicitud::AnularContable:
    case TipoSolicitud::AnularCxP:
    case TipoSolicitud::AnularPresup: break;
  }
  return kAnular;
}

std::int32_t Invocar(fw::AutomationObject& servidor, StringView metodo, fw::Variant& solicitud,
                     fw::Variant& respuesta, String& error) {
  // The request is never read back and of the response only element 0: a
  // server may return more, of any type, than the library converts.
  const fw::ByRef args[] = {{&solicitud, nullptr, fw::ReadBack::Nothing},
                            {&respuesta, nullptr, fw::ReadBack::FirstText},
                            {nullptr, &error}};
  return servidor.Invoke(metodo, args).AsInteger();
}

String LogDeRespuesta(const fw::Variant& respuesta) { return respuesta.Element(0).AsString(); }

}  // namespace remote
