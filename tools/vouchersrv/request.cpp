#include "tools/vouchersrv/request.h"

#include <cmath>

#include "framework/convert.h"
#include "remote/VoucherService.h"
#include "tools/vouchersrv/journal.h"

namespace vouchersrv {

namespace {

using fw::VarType;
using remote::TipoSolicitud;

TipoSolicitud KindOf(Method method, bool insert) {
  switch (method) {
    case Method::Procesar: return insert ? TipoSolicitud::InsertarContable : TipoSolicitud::AnularContable;
    case Method::ProcesarCXP: return insert ? TipoSolicitud::InsertarCxP : TipoSolicitud::AnularCxP;
    case Method::ProcesarPresup: break;
  }
  return insert ? TipoSolicitud::InsertarPresup : TipoSolicitud::AnularPresup;
}

String TypeName(VarType t) {
  switch (t) {
    case VarType::Integer: return u"VT_I4";
    case VarType::Double: return u"VT_R8";
    case VarType::Date: return u"VT_DATE";
    case VarType::String: return u"VT_BSTR";
    default: return u"VT_EMPTY";
  }
}

// What element i holds in a request of this kind, for the refusals.
String RoleOf(TipoSolicitud kind, std::size_t i) {
  static constexpr const char16_t* kContable[] = {u"la operación",           u"la fecha inicial",
                                                  u"la fecha final",         u"el código del tipo de operación",
                                                  u"el número de documento", u"el tipo de nómina"};
  static constexpr const char16_t* kCxP[] = {u"la operación", u"la fecha de proceso", u"el tipo de operación",
                                             u"el número de documento"};
  static constexpr const char16_t* kPresup[] = {u"la operación", u"la fecha de proceso"};
  static constexpr const char16_t* kAnular[] = {u"la operación", u"el número de comprobante"};
  const String index = u" (elemento " + fw::IntToStr(static_cast<std::int64_t>(i)) + u")";
  switch (kind) {
    case TipoSolicitud::InsertarContable: return kContable[i] + index;
    case TipoSolicitud::InsertarCxP: return kCxP[i] + index;
    case TipoSolicitud::InsertarPresup: return kPresup[i] + index;
    default: return kAnular[i] + index;
  }
}

String NumberText(double d) { return fw::FromUtf8(journal::Number(d)); }

String DayText(double d) { return fw::FormatDateTime(u"yyyy-MM-dd", d); }

bool IsDay(double d) { return std::isfinite(d) && d >= kFirstDate && d < kAfterLastDate; }

// The accounts-payable process date is the number its digits spell:
// yyyymmdd.
bool IsDigitDate(double d) {
  if (!std::isfinite(d) || d != std::floor(d) || d < 19000101 || d > 99991231) return false;
  const auto n = static_cast<std::int64_t>(d);
  return fw::IsValidDate(static_cast<int>(n / 10000), static_cast<int>(n / 100 % 100), static_cast<int>(n % 100));
}

// The values element i may hold; empty when it is fine.
String ValueProblem(TipoSolicitud kind, std::span<const Element> r, std::size_t i) {
  const Element& e = r[i];
  const String role = RoleOf(kind, i);
  if (e.type == VarType::String) {
    if (e.text.find(u'\0') != String::npos) return role + u" contiene un carácter nulo";
    if (e.text.size() > kMaxTextLength)
      return role + u" tiene " + fw::IntToStr(static_cast<std::int64_t>(e.text.size())) +
             u" caracteres; se admiten hasta " + fw::IntToStr(kMaxTextLength);
  }
  switch (kind) {
    case TipoSolicitud::InsertarContable:
      if ((i == 1 || i == 2) && !IsDay(e.real))
        return role + u" debe ser una fecha del 1900-01-01 al 9999-12-31 y es " + NumberText(e.real);
      if (i == 2 && IsDay(r[1].real) && std::floor(r[1].real) > std::floor(e.real))
        return u"la fecha inicial (" + DayText(r[1].real) + u") es posterior a la final (" + DayText(e.real) + u")";
      if (i == 3 && e.integer < 0) return role + u" no puede ser negativo y es " + fw::IntToStr(e.integer);
      if (i == 5) {
        for (fw::StringView letter : kPayrollLetters)
          if (e.text == letter) return String();
        return role + u" debe ser N, A, P, S, O, T o vacío";
      }
      return String();
    case TipoSolicitud::InsertarCxP:
      if (i == 1 && !IsDigitDate(e.real))
        return role + u" debe ser el número aaaammdd de una fecha del 1900-01-01 al 9999-12-31 y es " +
               NumberText(e.real);
      return String();
    case TipoSolicitud::InsertarPresup:
      if (i == 1 && !IsDay(e.real))
        return role + u" debe ser una fecha del 1900-01-01 al 9999-12-31 y es " + NumberText(e.real);
      if (i == 1 && e.real != std::floor(e.real)) return role + u" no puede llevar hora";
      return String();
    default: return String();
  }
}

CheckedRequest Invalid(String why) {
  CheckedRequest c;
  c.refusal = u"Solicitud inválida: " + why;
  return c;
}

}  // namespace

fw::StringView MethodName(Method method) {
  switch (method) {
    case Method::Procesar: return remote::kProcesar;
    case Method::ProcesarCXP: return remote::kProcesarCXP;
    case Method::ProcesarPresup: break;
  }
  return remote::kProcesarPresup;
}

fw::StringView ServiceName(Method method) {
  switch (method) {
    case Method::Procesar: return u"Contabilidad";
    case Method::ProcesarCXP: return u"Cuentas por Pagar";
    case Method::ProcesarPresup: break;
  }
  return u"Presupuesto";
}

std::string FieldOf(const Element& e) {
  switch (e.type) {
    case VarType::Integer: return journal::IntegerField(e.integer);
    case VarType::Double: return journal::DoubleField(e.real);
    case VarType::Date: return journal::DateField(e.real);
    case VarType::String: return journal::TextField(e.text);
    default: return fw::ToUtf8(e.typeName);
  }
}

Element IntegerElement(std::int32_t value) {
  return Element{.type = VarType::Integer, .typeName = u"VT_I4", .integer = value};
}
Element DoubleElement(double value) { return Element{.type = VarType::Double, .typeName = u"VT_R8", .real = value}; }
Element DateElement(double value) { return Element{.type = VarType::Date, .typeName = u"VT_DATE", .real = value}; }
Element TextElement(String text) {
  return Element{.type = VarType::String, .typeName = u"VT_BSTR", .text = std::move(text)};
}
Element OtherElement(String typeName) { return Element{.typeName = std::move(typeName)}; }

CheckedRequest Check(Method method, std::span<const Element> r) {
  if (r.empty() || r[0].type != VarType::Integer) return Invalid(u"el elemento 0 debe ser la operación, VT_I4");
  if (r[0].integer != 0 && r[0].integer != 1)
    return Invalid(u"la operación (elemento 0) debe ser 0, registrar, o 1, anular, y es " + fw::IntToStr(r[0].integer));
  const bool insert = r[0].integer == 0;
  const TipoSolicitud kind = KindOf(method, insert);
  const std::span<const VarType> layout = remote::LayoutDe(kind);
  if (r.size() != layout.size())
    return Invalid(u"se esperaban " + fw::IntToStr(static_cast<std::int64_t>(layout.size())) +
                   u" elementos y llegaron " + fw::IntToStr(static_cast<std::int64_t>(r.size())));
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i].type != layout[i])
      return Invalid(u"el elemento " + fw::IntToStr(static_cast<std::int64_t>(i)) + u" debe ser " +
                     TypeName(layout[i]) + u" y es " + r[i].typeName);
  }
  for (std::size_t i = 1; i < r.size(); ++i) {
    const String problem = ValueProblem(kind, r, i);
    if (!problem.empty()) return Invalid(problem);
  }
  CheckedRequest c;
  c.valid = true;
  c.insert = insert;
  if (insert) {
    for (const Element& e : r) c.fields.push_back(FieldOf(e));
  } else {
    c.voucher = r[1].integer;
  }
  return c;
}

}  // namespace vouchersrv
