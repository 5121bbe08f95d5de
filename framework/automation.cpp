#include "framework/automation.h"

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

}  // namespace fw
