// The split of the host's extra-parameter text.
#pragma once

#include "framework/text.h"

namespace entry {

// Splits the text into entries at blanks, a double-quoted stretch being one
// entry, and puts them in order into a new host::gSlParams (the old list is
// freed). The text ends as the last entry that begins with "AND" in any
// letter case, or empty.
void SepararParametros(fw::String& texto);

}  // namespace entry
