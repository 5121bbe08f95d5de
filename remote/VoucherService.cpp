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

std::optional<TipoSolicitud> TipoDe(StringView metodo, const fw::Variant& solicitud) {
  if (!solicitud.IsArray() || solicitud.Array().empty()) return std::nullopt;
  const std::int32_t* operacion = solicitud.Array()[0].Get<std::int32_t>();
  if (!operacion) return std::nullopt;
  const bool inserta = *operacion == 0;
  if (metodo == kProcesar) return inserta ? TipoSolicitud::InsertarContable : TipoSolicitud::AnularContable;
  if (metodo == kProcesarCXP) return inserta ? TipoSolicitud::InsertarCxP : TipoSolicitud::AnularCxP;
  if (metodo == kProcesarPresup) return inserta ? TipoSolicitud::InsertarPresup : TipoSolicitud::AnularPresup;
  return std::nullopt;
}

std::optional<RespuestaTardia> LeerRespuestaTardia(const fw::LateAnswer& answer) {
  // Invocar's arguments: the request, the response, the error text.
  if (answer.variants.size() != 3 || answer.strings.size() != 3) return std::nullopt;
  const auto tipo = TipoDe(answer.method, answer.variants[0]);
  if (!tipo) return std::nullopt;
  RespuestaTardia r{*tipo, answer.variants[0], 0, answer.variants[1], answer.strings[2], answer.error};
  if (!r.falla) {
    try {
      r.resultado = answer.result.AsInteger();
    } catch (const fw::Exception&) {
      r.falla = std::current_exception();
    }
  }
  return r;
}

String LogDeRespuesta(const fw::Variant& respuesta) { return respuesta.Element(0).AsString(); }

}  // namespace remote
