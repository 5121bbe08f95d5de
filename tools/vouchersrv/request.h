// A request as the reference server reads it: its elements with the types the
// client sent, and the checks that keep out what no ledger could post.
// Portable: the Windows side turns each VARIANT into an Element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/text.h"
#include "framework/variant.h"

namespace vouchersrv {

using fw::String;

enum class Method { Procesar, ProcesarCXP, ProcesarPresup };
inline constexpr Method kMethods[] = {Method::Procesar, Method::ProcesarCXP, Method::ProcesarPresup};

// "Procesar", "ProcesarCXP", "ProcesarPresup"; the view ends before a NUL.
fw::StringView MethodName(Method method);
// The service a method posts to, as the answers name it.
fw::StringView ServiceName(Method method);

struct Element {
  // Integer, Double, Date or String; Empty for every type the contract does
  // not use (typeName says which).
  fw::VarType type = fw::VarType::Empty;
  String typeName{};  // as refusals name it: "VT_I4", "VT_ARRAY|VT_VARIANT"
  std::int32_t integer = 0;
  double real = 0;  // a double or a date
  String text{};
};

Element IntegerElement(std::int32_t value);
Element DoubleElement(double value);
Element DateElement(double value);
Element TextElement(String text);
Element OtherElement(String typeName);

// Limits of what a request may hold (the README lists them with the layouts).
inline constexpr std::size_t kMaxTextLength = 255;   // UTF-16 code units
inline constexpr double kFirstDate = 2.0;            // 1 January 1900
inline constexpr double kAfterLastDate = 2958466.0;  // the day after 31 December 9999
inline constexpr fw::StringView kPayrollLetters[] = {u"", u"N", u"A", u"P", u"S", u"O", u"T"};

struct CheckedRequest {
  bool valid = false;
  String refusal;                   // "Solicitud inválida: ..." when not valid
  bool insert = false;              // element 0 is 0
  std::vector<std::string> fields;  // an insert's elements as the journal writes them
  std::int32_t voucher = 0;         // a cancel's voucher number
};

// An element as the journal writes it ("I4:12", "BSTR:..."); a type the
// contract does not use, by its name ("VT_I2").
std::string FieldOf(const Element& element);

// Element 0 is 0 for an insert and 1 for a cancel; then the layout of that
// kind, element by element, and the values each element may hold.
CheckedRequest Check(Method method, std::span<const Element> request);

}  // namespace vouchersrv
