// The voucher service's contract as the reference server reads it, written
// from the contract itself and not from the plug-in's table, so that a
// misreading on one side shows as a refusal on the other. Portable.
//
//   method          operation 0 (post)                        operation 1 (cancel)
//   Procesar        I4, DATE from, DATE to, I4 code,          I4, I4 voucher
//                   BSTR document, BSTR payroll letter
//   ProcesarCXP     I4, R8 yyyymmdd, BSTR type, BSTR document I4, I4 voucher
//   ProcesarPresup  I4, DATE                                  I4, I4 voucher
#pragma once

#include <span>
#include <string_view>

#include "tools/vouchersrv/text.h"

namespace vouchersrv {

enum class Method { Procesar, ProcesarCXP, ProcesarPresup };
inline constexpr Method kMethods[] = {Method::Procesar, Method::ProcesarCXP, Method::ProcesarPresup};

// The element types the contract uses; Other stands for every other one.
enum class ElementType { Integer, Double, Date, Text, Other };

// "Procesar", "ProcesarCXP", "ProcesarPresup".
std::string_view MethodName(Method method);
// The method of that name, exactly; false when there is none.
bool MethodNamed(std::string_view name, Method& method);
// The service a method posts to, as the answers name it.
StringView ServiceName(Method method);

// The elements of a post (insert true) or a cancel of the method, element 0
// (the operation) first.
std::span<const ElementType> LayoutOf(Method method, bool insert);

}  // namespace vouchersrv
