#include "tools/vouchersrv/request.h"

#include <cmath>
#include <cstdio>

#include "tools/vouchersrv/journal.h"

namespace vouchersrv {

namespace {

using enum ElementType;

String TypeName(ElementType t) {
  switch (t) {
    case Integer: return u"VT_I4";
    case Double: return u"VT_R8";
    case Date: return u"VT_DATE";
    case Text: return u"VT_BSTR";
    case Other: break;
  }
  return u"VT_EMPTY";
}

// What element i holds in a request of this method and operation, for the
// refusals.
String RoleOf(Method method, bool insert, std::size_t i) {
  static constexpr const char16_t* kAccounting[] = {u"la operación",           u"la fecha inicial",
                                                    u"la fecha final",         u"el código del tipo de operación",
                                                    u"el número de documento", u"el tipo de nómina"};
  static constexpr const char16_t* kCxP[] = {u"la operación", u"la fecha de proceso", u"el tipo de operación",
                                             u"el número de documento"};
  static constexpr const char16_t* kBudget[] = {u"la operación", u"la fecha de proceso"};
  static constexpr const char16_t* kCancel[] = {u"la operación", u"el número de comprobante"};
  const String index = u" (elemento " + Decimal(static_cast<std::int64_t>(i)) + u")";
  if (!insert) return kCancel[i] + index;
  switch (method) {
    case Method::Procesar: return kAccounting[i] + index;
    case Method::ProcesarCXP: return kCxP[i] + index;
    case Method::ProcesarPresup: break;
  }
  return kBudget[i] + index;
}

String NumberText(double d) { return FromUtf8(journal::Number(d)); }

bool IsDay(double d) { return std::isfinite(d) && d >= kFirstDate && d < kAfterLastDate; }

// The day of an automation date as yyyy-mm-dd: the usual civil-from-days
// reckoning over eras of 400 years from 1 March of year 0; automation day 0
// is 30 December 1899.
String DayText(double date) {
  const std::int64_t z = static_cast<std::int64_t>(std::floor(date)) + 693899;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return FromUtf8(text);
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool IsValidDate(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && IsLeap(y));
}

// The accounts-payable process date is the number its digits spell:
// yyyymmdd.
bool IsDigitDate(double d) {
  if (!std::isfinite(d) || d != std::floor(d) || d < 19000101 || d > 99991231) return false;
  const auto n = static_cast<std::int64_t>(d);
  return IsValidDate(static_cast<int>(n / 10000), static_cast<int>(n / 100 % 100), static_cast<int>(n % 100));
}

// The values element i may hold; empty when it is fine.
String ValueProblem(Method method, bool insert, std::span<const Element> r, std::size_t i) {
  const Element& e = r[i];
  const String role = RoleOf(method, insert, i);
  if (e.type == Text) {
    if (e.text.find(u'\0') != String::npos) return role + u" contiene un carácter nulo";
    if (e.text.size() > kMaxTextLength)
      return role + u" tiene " + Decimal(static_cast<std::int64_t>(e.text.size())) +
             u" caracteres; se admiten hasta " + Decimal(kMaxTextLength);
  }
  if (!insert) return String();
  switch (method) {
    case Method::Procesar:
      if ((i == 1 || i == 2) && !IsDay(e.real))
        return role + u" debe ser una fecha del 1900-01-01 al 9999-12-31 y es " + NumberText(e.real);
      if (i == 2 && IsDay(r[1].real) && std::floor(r[1].real) > std::floor(e.real))
        return u"la fecha inicial (" + DayText(r[1].real) + u") es posterior a la final (" + DayText(e.real) + u")";
      if (i == 3 && e.integer < 0) return role + u" no puede ser negativo y es " + Decimal(e.integer);
      if (i == 5) {
        for (StringView letter : kPayrollLetters)
          if (e.text == letter) return String();
        return role + u" debe ser N, A, P, S, O, T o vacío";
      }
      return String();
    case Method::ProcesarCXP:
      if (i == 1 && !IsDigitDate(e.real))
        return role + u" debe ser el número aaaammdd de una fecha del 1900-01-01 al 9999-12-31 y es " +
               NumberText(e.real);
      return String();
    case Method::ProcesarPresup:
      if (i == 1 && !IsDay(e.real))
        return role + u" debe ser una fecha del 1900-01-01 al 9999-12-31 y es " + NumberText(e.real);
      if (i == 1 && e.real != std::floor(e.real)) return role + u" no puede llevar hora";
      return String();
  }
  return String();
}

CheckedRequest Invalid(String why) {
  CheckedRequest c;
  c.refusal = u"Solicitud inválida: " + why;
  return c;
}

}  // namespace

std::string FieldOf(const Element& e) {
  switch (e.type) {
    case Integer: return journal::IntegerField(e.integer);
    case Double: return journal::DoubleField(e.real);
    case Date: return journal::DateField(e.real);
    case Text: return journal::TextField(e.text);
    case Other: break;
  }
  return ToUtf8(e.typeName);
}

Element IntegerElement(std::int32_t value) { return Element{.type = Integer, .typeName = u"VT_I4", .integer = value}; }
Element DoubleElement(double value) { return Element{.type = Double, .typeName = u"VT_R8", .real = value}; }
Element DateElement(double value) { return Element{.type = Date, .typeName = u"VT_DATE", .real = value}; }
Element TextElement(String text) { return Element{.type = Text, .typeName = u"VT_BSTR", .text = std::move(text)}; }
Element OtherElement(String typeName) { return Element{.typeName = std::move(typeName)}; }

CheckedRequest Check(Method method, std::span<const Element> r) {
  if (r.empty() || r[0].type != Integer) return Invalid(u"el elemento 0 debe ser la operación, VT_I4");
  if (r[0].integer != 0 && r[0].integer != 1)
    return Invalid(u"la operación (elemento 0) debe ser 0, registrar, o 1, anular, y es " + Decimal(r[0].integer));
  const bool insert = r[0].integer == 0;
  const std::span<const ElementType> layout = LayoutOf(method, insert);
  if (r.size() != layout.size())
    return Invalid(u"se esperaban " + Decimal(static_cast<std::int64_t>(layout.size())) + u" elementos y llegaron " +
                   Decimal(static_cast<std::int64_t>(r.size())));
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i].type != layout[i])
      return Invalid(u"el elemento " + Decimal(static_cast<std::int64_t>(i)) + u" debe ser " + TypeName(layout[i]) +
                     u" y es " + r[i].typeName);
  }
  for (std::size_t i = 1; i < r.size(); ++i) {
    const String problem = ValueProblem(method, insert, r, i);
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
