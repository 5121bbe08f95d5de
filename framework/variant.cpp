#include "framework/variant.h"

#include <cmath>
#include <limits>

#include "framework/exception.h"

namespace fw {

String Variant::AsText() const {
  switch (Type()) {
    case VariantType::Empty: return String();
    case VariantType::Integer: return IntegerToText(*Get<std::int32_t>());
    case VariantType::Double: return DoubleToText(*Get<double>());
    case VariantType::Date: return DateTimeToText(Get<AutomationDate>()->value);
    case VariantType::String: return *Get<String>();
    case VariantType::Array: break;
  }
  throw Exception(u"No se puede convertir un arreglo de variantes en texto");
}

std::int32_t Variant::AsInteger() const {
  switch (Type()) {
    case VariantType::Empty: return 0;
    case VariantType::Integer: return *Get<std::int32_t>();
    case VariantType::Double:
    case VariantType::Date: {
      const double d = Type() == VariantType::Double ? *Get<double>() : Get<AutomationDate>()->value;
      const double r = std::nearbyint(d);
      if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        throw ConversionError(u"Valor fuera del rango de un entero");
      return static_cast<std::int32_t>(r);
    }
    case VariantType::String: return TextToInteger(*Get<String>());
    case VariantType::Array: break;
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
