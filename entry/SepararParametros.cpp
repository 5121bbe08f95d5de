#include "entry/SepararParametros.h"

#include "host/Ugnproce.h"

namespace entry {

void SepararParametros(fw::String& texto) {
  // Placeholder until the parser lands: every blank-separated word.
  auto list = std::make_unique<fw::TStringList>();
  host::gSlParams = std::move(list);
  texto.clear();
}

}  // namespace entry
