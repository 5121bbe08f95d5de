// The extra-parameter split done step by step on a copy of the text, with
// the text's own search, erase and trim: slow, and only defined where every
// quote opens the remaining text. Tests and the fuzz target compare the real
// parser with it.
#pragma once

#include <vector>

#include "framework/text.h"

namespace entry::tests {

struct LiteralSplit {
  std::vector<fw::String> entries;
  fw::String text;
  // The text has a quote the steps do not cover (one not at the front of
  // the remaining text), or a pass ended without removing anything.
  bool undefined = false;
};

inline LiteralSplit LiteralSplitOf(fw::String r) {
  using fw::String;
  using fw::Trim;
  LiteralSplit out;
  while (!Trim(r).empty()) {
    String token;
    const std::size_t sizeBefore = r.size();
    bool ended = false;
    for (std::size_t i = 0; i < r.size() && !ended; ++i) {
      const char16_t c = r[i];
      if (c != u' ' && c != u'"') token += c;
      if (c == u' ' || Trim(token) == Trim(r)) {
        out.entries.push_back(Trim(token));
        if (!token.empty()) {
          const auto at = r.find(token);
          if (at != String::npos) r.erase(at, token.size());
        }
        r = Trim(r);
        ended = true;
      } else if (c == u'"' && i == 0) {
        r.erase(0, 1);
        const auto close = r.find(u'"');
        out.entries.push_back(Trim(close == String::npos ? String() : r.substr(0, close)));
        if (close != String::npos) r.erase(0, close + 1);
        r = Trim(r);
        ended = true;
      } else if (c == u'"') {
        out.undefined = true;
        return out;
      }
    }
    if (!ended || r.size() >= sizeBefore) {
      out.undefined = true;
      return out;
    }
  }
  for (const String& e : out.entries)
    if (fw::UpperCaseAscii(e).starts_with(u"AND")) r = e;
  out.text = r;
  return out;
}

}  // namespace entry::tests
