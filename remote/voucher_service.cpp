#include "remote/voucher_service.h"

namespace remote {

namespace {
using fw::VariantType;
constexpr VariantType kInsertarContable[] = {VariantType::Integer, VariantType::Date,   VariantType::Date,
                                         VariantType::Integer, VariantType::String, VariantType::String};
constexpr VariantType kCancel[] = {VariantType::Integer, VariantType::Integer};
constexpr VariantType kInsertarCxP[] = {VariantType::Integer, VariantType::Double, VariantType::String, VariantType::String};
constexpr VariantType kInsertarPresup[] = {VariantType::Integer, VariantType::Date};
}  // namespace

StringView MethodOf(RequestKind kind) {
  switch (kind) {
    case RequestKind::InsertarContable:
    case RequestKind::AnularContable: return kProcesar;
    case RequestKind::InsertarCxP:
    case RequestKind::AnularCxP: return kProcesarCXP;
    case RequestKind::InsertarPresup:
    case RequestKind::AnularPresup: break;
  }
  return kProcesarPresup;
}

std::span<const fw::VariantType> LayoutOf(RequestKind kind) {
  switch (kind) {
    case RequestKind::InsertarContable: return kInsertarContable;
    case RequestKind::InsertarCxP: return kInsertarCxP;
    case RequestKind::InsertarPresup: return kInsertarPresup;
    case RequestKind::AnularContable:
    case RequestKind::AnularCxP:
    case RequestKind::AnularPresup: break;
  }
  return kCancel;
}

std::int32_t Invoke(fw::AutomationObject& server, StringView method, fw::Variant& request, fw::Variant& response,
                    String& error) {
  // The request is never read back and of the response only element 0: a
  // server may return more, of any type, than the library converts.
  const fw::ByRef args[] = {{&request, nullptr, fw::ReadBack::Nothing},
                            {&response, nullptr, fw::ReadBack::FirstText},
                            {nullptr, &error}};
  return server.Invoke(method, args).AsInteger();
}

std::optional<RequestKind> KindOf(StringView method, const fw::Variant& request) {
  if (!request.IsArray() || request.Array().empty()) return std::nullopt;
  const std::int32_t* operation = request.Array()[0].Get<std::int32_t>();
  if (!operation) return std::nullopt;
  const bool post = *operation == 0;
  if (method == kProcesar) return post ? RequestKind::InsertarContable : RequestKind::AnularContable;
  if (method == kProcesarCXP) return post ? RequestKind::InsertarCxP : RequestKind::AnularCxP;
  if (method == kProcesarPresup) return post ? RequestKind::InsertarPresup : RequestKind::AnularPresup;
  return std::nullopt;
}

std::optional<LateResponse> ReadLateResponse(const fw::LateAnswer& answer) {
  // Invoke's arguments: the request, the response, the error text.
  if (answer.variants.size() != 3 || answer.strings.size() != 3) return std::nullopt;
  const auto kind = KindOf(answer.method, answer.variants[0]);
  if (!kind) return std::nullopt;
  LateResponse r{*kind, answer.variants[0], 0, answer.variants[1], answer.strings[2], answer.error};
  if (!r.failure) {
    try {
      r.result = answer.result.AsInteger();
    } catch (const fw::Exception&) {
      r.failure = std::current_exception();
    }
  }
  return r;
}

String ResponseLog(const fw::Variant& response) { return response.Element(0).AsText(); }

}  // namespace remote
