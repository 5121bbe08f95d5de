// The remote voucher service as the screen calls it: three methods, three
// by-reference arguments, six request layouts.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <span>

#include "framework/automation.h"
#include "framework/variant.h"

namespace remote {

using fw::String;
using fw::StringView;

// The six request kinds: a method and its operation, a post or a cancel.
enum class RequestKind { InsertarContable, AnularContable, InsertarCxP, AnularCxP, InsertarPresup, AnularPresup };

inline constexpr char16_t kProcesar[] = u"Procesar";
inline constexpr char16_t kProcesarCXP[] = u"ProcesarCXP";
inline constexpr char16_t kProcesarPresup[] = u"ProcesarPresup";

// The method that serves a request kind.
StringView MethodOf(RequestKind kind);

// The element types of a request of this kind, element 0 (the operation
// index) first.
std::span<const fw::VariantType> LayoutOf(RequestKind kind);

// Invokes the method with the request, the response and the error text, all
// by reference, in this order; returns the result converted to an integer
// (0: success). Afterwards the request is as it was and the response holds
// element 0 of the server's array as text, or no element. Errors of the call
// go to the caller; fw::CallOutcomeUnknown when it went out and no answer
// came, fw::CallAbandoned when the wait was given up.
std::int32_t Invoke(fw::AutomationObject& server, StringView method, fw::Variant& request, fw::Variant& response,
                    String& error);

// The kind a request of this method is: element 0 of the request, the
// operation, tells an insert (0) from a cancel. Nothing when the method is
// none of the service's or the request has no integer element 0.
std::optional<RequestKind> KindOf(StringView method, const fw::Variant& request);

// The late answer of a call made by Invoke, in its terms.
struct LateResponse {
  RequestKind kind;
  fw::Variant request;  // as it was sent
  std::int32_t result = 0;
  fw::Variant response;        // as Invoke leaves it
  String error;                // the server's error text
  std::exception_ptr failure;  // the call failed: its error
};
// Nothing when the answer is not of a call made by Invoke.
std::optional<LateResponse> ReadLateResponse(const fw::LateAnswer& answer);

// Element 0 of the response: the server's log of the run, as text. Raises
// fw::Exception when the response holds no element 0.
String ResponseLog(const fw::Variant& response);

}  // namespace remote
