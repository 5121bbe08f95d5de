// The framework's variant: what crosses a late-bound call. Kept free of any
// platform type; remote/win32 converts it to and from VARIANT.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "framework/convert.h"
#include "framework/text.h"

namespace fw {

class Variant;
using VariantArray = std::vector<Variant>;  // one dimension, zero-based

enum class VariantType { Empty, Integer, Double, Date, String, Array };

// A date kept apart from a plain double, as VT_DATE is from VT_R8.
struct AutomationDate {
  DateTime value = 0;
  bool operator==(const AutomationDate&) const = default;
};

class Variant {
 public:
  Variant() = default;
  Variant(std::int32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(AutomationDate v) : value_(v) {}
  Variant(String v) : value_(std::move(v)) {}
  Variant(const char16_t* v) : value_(String(v)) {}
  Variant(VariantArray v) : value_(std::move(v)) {}

  VariantType Type() const { return static_cast<VariantType>(value_.index()); }
  bool IsEmpty() const { return Type() == VariantType::Empty; }
  bool IsArray() const { return Type() == VariantType::Array; }

  // Conversions with the framework's rules; an array converts to nothing and
  // raises Exception, a text that does not convert raises ConversionError.
  String AsText() const;
  std::int32_t AsInteger() const;

  const VariantArray& Array() const;  // raises Exception when not an array
  VariantArray& Array();
  // Element i of an array; raises Exception when the variant is no array or
  // the index is out of its bounds.
  const Variant& Element(std::size_t i) const;

  template <class T>
  const T* Get() const { return std::get_if<T>(&value_); }

  bool operator==(const Variant&) const = default;

 private:
  std::variant<std::monostate, std::int32_t, double, AutomationDate, String, VariantArray> value_;
};

// A one-dimensional, zero-based array of variants, held in a variant.
inline Variant ArrayVariant(VariantArray elements) { return Variant(std::move(elements)); }

}  // namespace fw
