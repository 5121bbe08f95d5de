#include "remote/voucher_service.h"

#include <any>
#include <iterator>

#include "framework/text.h"

namespace remote {

namespace {
constexpr struct {
  RequestKind kind;
  const char16_t* name;
} kNames[] = {
    {RequestKind::InsertarContable, u"InsertarContable"}, {RequestKind::AnularContable, u"AnularContable"},
    {RequestKind::InsertarCxP, u"InsertarCxP"},           {RequestKind::AnularCxP, u"AnularCxP"},
    {RequestKind::InsertarPresup, u"InsertarPresup"},     {RequestKind::AnularPresup, u"AnularPresup"},
};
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

StringView NameOf(RequestKind kind) {
  for (const auto& n : kNames)
    if (n.kind == kind) return n.name;
  return {};
}

std::optional<RequestKind> KindNamed(StringView name) {
  for (const auto& n : kNames)
    if (name == n.name) return n.kind;
  return std::nullopt;
}

bool IsCancel(RequestKind kind) {
  return kind == RequestKind::AnularContable || kind == RequestKind::AnularCxP || kind == RequestKind::AnularPresup;
}

const String& Response::Text(std::size_t i) const {
  if (i >= texts.size())
    throw fw::Exception(u"La respuesta del servidor de aplicaciones no tiene el elemento " + fw::IntegerToText(i) +
                        (i == 0 ? u" (su registro del proceso)" : u""));
  return texts[i];
}

namespace {

// The reply's response argument: its leading elements, each as text.
Response ReadReply(const fw::Reply& reply) {
  Response r;
  r.result = reply.result.AsInteger();
  if (reply.arguments.size() > 1 && reply.arguments[1].IsArray())
    for (const fw::Variant& e : reply.arguments[1].Array()) r.texts.push_back(e.AsText());
  if (reply.arguments.size() > 2) r.error = reply.arguments[2].AsText();
  return r;
}

}  // namespace

std::array<fw::Argument, 3> ServiceArguments(fw::VariantArray request, std::size_t texts) {
  // A server may return more in the response, of any type, than the screen
  // reads.
  return {{
      {fw::ArrayVariant(std::move(request)), false, fw::ReadBack::Nothing},
      {fw::ArrayVariant({}), false, fw::ReadBack::LeadingTexts, texts},
      {fw::Variant(String()), true, fw::ReadBack::Whole},
  }};
}

Response Call(fw::AutomationObject& server, const Sent& sent, std::size_t texts) {
  return ReadReply(server.Invoke(MethodOf(sent.kind), ServiceArguments(sent.request, texts), sent));
}

std::optional<LateResponse> ReadLate(const fw::LateAnswer& answer) {
  const Sent* sent = std::any_cast<Sent>(&answer.tag);
  if (!sent) return std::nullopt;
  LateResponse r{*sent, {}, answer.error};
  if (!r.failure) {
    try {
      r.response = ReadReply(answer.reply);
    } catch (const fw::Exception&) {
      r.failure = std::current_exception();
    }
  }
  return r;
}

}  // namespace remote
