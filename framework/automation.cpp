#include "framework/automation.h"

#include "framework/convert.h"

namespace fw {

Variant ReadBackOf(const Argument& argument, const Variant& value) {
  switch (argument.back) {
    case ReadBack::Whole: return value;
    case ReadBack::Nothing: return Variant();
    case ReadBack::LeadingTexts: break;
  }
  VariantArray texts;
  if (value.IsArray())
    for (std::size_t i = 0; i < value.Array().size() && i < argument.leading; ++i)
      texts.push_back(Variant(value.Array()[i].AsText()));
  return ArrayVariant(std::move(texts));
}

String StillOutText(StringView server, const CallStillOut& out) {
  return u"El servidor de aplicaciones " + (server.empty() ? String() : String(server) + u" ") +
         u"aún no ha respondido a la llamada a " + out.method + u" que se dejó de esperar el " +
         DateTimeToText(out.leftAt) + u". Espere a que responda, o verifique el servidor, antes de volver a intentarlo";
}

}  // namespace fw
