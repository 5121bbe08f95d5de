// The split of the host's extra-parameter text.
#pragma once

#include <cstddef>

#include "framework/strings.h"
#include "framework/text.h"

namespace entry {

// Splits the text into entries at blanks, a double-quoted stretch being one
// entry, and puts them in order into a new host::gSlParams (the old list is
// freed). The text ends as the last entry that begins with "AND" in any
// letter case, or empty; a text with nothing but blanks and control
// characters is left as it is.
//
// A double quote that does not open the remaining text (one inside a word,
// or after control characters at the very start) is dropped and groups
// nothing: the word keeps all its other characters and the blank after it
// still ends it.
void SepararParametros(fw::String& text);

// The same split into a list of the caller's. onPass, when given, sees each
// pass as the offsets of the remaining text before and after it.
using PassObserver = void (*)(void* ctx, std::size_t before, std::size_t after);
void SplitInto(fw::String& text, fw::StringList& list, PassObserver onPass = nullptr, void* ctx = nullptr);

}  // namespace entry
