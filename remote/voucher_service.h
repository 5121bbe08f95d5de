// The remote voucher service as the screen calls it: three methods, three
// by-reference arguments, six request layouts.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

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
// The kind's name, as the record of doubts writes it.
StringView NameOf(RequestKind kind);
std::optional<RequestKind> KindNamed(StringView name);
bool IsCancel(RequestKind kind);

// A request as it goes, and as it comes back with a late answer.
struct Sent {
  RequestKind kind = RequestKind::InsertarContable;
  fw::VariantArray request;
  fw::DateTime at = 0;  // when it went
};

// What the server answered.
struct Response {
  std::int32_t result = 0;      // 0: success
  std::vector<String> texts;    // the leading elements of its response array, as text
  String error;                 // its error text
  // Element i of the response as text; raises fw::Exception when the server
  // sent none.
  const String& Text(std::size_t i) const;
};

// The service's arguments, all by reference, in this order: the request,
// never read back; an empty response array, of which only its first `texts`
// elements come back, as text; an empty error text, a BSTR.
std::array<fw::Argument, 3> ServiceArguments(fw::VariantArray request, std::size_t texts);

// Invokes the kind's method with the service's arguments. Errors of the call go to the caller: fw::CallOutcomeUnknown when it
// went out and no answer came, fw::CallAbandoned when the wait was given up
// (the late answer then carries `sent`).
Response Call(fw::AutomationObject& server, const Sent& sent, std::size_t texts);

// The late answer of a call made by Call.
struct LateResponse {
  Sent sent;
  Response response;
  std::exception_ptr failure;  // the call failed: its error
};
// Nothing when the answer is not of a call made by Call.
std::optional<LateResponse> ReadLate(const fw::LateAnswer& answer);

}  // namespace remote
