#include "framework/variant.h"

#include <cmath>
#include <limits>

#include "framework/exception.h"

namespace fw {

String Variant::AsString() const {
  switch (Type()) {
    case VarType::Empty: return String();
    case VarType::Integer: return IntToStr(*Get<std::int32_t>());
    case VarType::Double: return FloatToStr(*Get<double>());
    case VarType::Date: return DateTimeToStr(Get<VarDate>()->value);
    case VarType::String: return *Get<String>();
    case VarType::Array: break;
  }
  throw Exception(u"No se puede convertir un arreglo de variantes en texto");
}

std::int32_t Variant::AsInteger() const {
  switch (Type()) {
    case VarType::Empty: return 0;
    case VarType::Integer: return *Get<std::int32_t>();
    case VarType::Double:
    case VarType::Date: {
      const double d = Type() == VarType::Double ? *Get<double>() : Get<VarDate>()->value;
      const double r = std::nearbyint(d);
      if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        throw EConvertError(u"Valor fuera del rango de un entero");
      return static_cast<std::int32_t>(r);
    }
    case VarType::String: return StrToInt(*Get<String>());
    case VarType::Array: break;
  }
  throw Exception(u"No se puede convertir un arreglo de variantes en entero");
}

const VariantArray& Variant::Array() const {
  if (auto* a = Get<VariantArray>()) return *a;
  throw Exception(u"La variante no es un arreglo");
}

VariantArray& Variant::Array() {
  if (auto* a = std::get_if<VariantArray>(&value_)) return *a;
  throw Exception(u"La variante no es un arreglo");
}

const Variant& Variant::Element(std::size_t i) const {
  const VariantArray& a = Array();
  if (i >= a.size()) throw Exception(u"Índice del arreglo fuera de los límites");
  return a[i];
}

}  // namespace fw
