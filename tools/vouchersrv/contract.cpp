#include "tools/vouchersrv/contract.h"

namespace vouchersrv {

namespace {

using enum ElementType;

constexpr ElementType kPostAccounting[] = {Integer, Date, Date, Integer, Text, Text};
constexpr ElementType kPostCxP[] = {Integer, Double, Text, Text};
constexpr ElementType kPostBudget[] = {Integer, Date};
constexpr ElementType kCancel[] = {Integer, Integer};

}  // namespace

std::string_view MethodName(Method method) {
  switch (method) {
    case Method::Procesar: return "Procesar";
    case Method::ProcesarCXP: return "ProcesarCXP";
    case Method::ProcesarPresup: break;
  }
  return "ProcesarPresup";
}

bool MethodNamed(std::string_view name, Method& method) {
  for (const Method m : kMethods) {
    if (MethodName(m) == name) {
      method = m;
      return true;
    }
  }
  return false;
}

StringView ServiceName(Method method) {
  switch (method) {
    case Method::Procesar: return u"Contabilidad";
    case Method::ProcesarCXP: return u"Cuentas por Pagar";
    case Method::ProcesarPresup: break;
  }
  return u"Presupuesto";
}

std::span<const ElementType> LayoutOf(Method method, bool insert) {
  if (!insert) return kCancel;
  switch (method) {
    case Method::Procesar: return kPostAccounting;
    case Method::ProcesarCXP: return kPostCxP;
    case Method::ProcesarPresup: break;
  }
  return kPostBudget;
}

}  // namespace vouchersrv
