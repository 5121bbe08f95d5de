#include "entry/startup/parameter_parser.h"

#include <memory>

#include "host/Ugnproce.h"

namespace entry {

namespace {
constexpr char16_t kBlank = u' ';
constexpr char16_t kQuote = u'"';
bool Trimmable(char16_t c) { return c <= 32; }

bool BeginsWithAnd(const fw::String& s) {
  if (s.size() < 3) return false;
  auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  return up(s[0]) == u'A' && up(s[1]) == u'N' && up(s[2]) == u'D';
}
}  // namespace

// The remaining text is kept as an offset into the original: removing a
// token from its front and trimming are then moves of the offset, and the
// whole split is linear in the length of the text. Its trailing trim is the
// same for every pass, so the end is found once.
void SplitInto(fw::String& text, fw::StringList& list, PassObserver onPass, void* ctx) {
  const fw::String& s = text;
  const std::size_t n = s.size();
  std::size_t end = n;
  while (end > 0 && Trimmable(s[end - 1])) --end;

  std::size_t p = 0;  // the remaining text starts here; the first pass sees it untrimmed
  bool anyPass = false;
  fw::String token;
  while (p < end) {  // the remaining text, trimmed, is not empty
    const std::size_t before = p;
    anyPass = true;
    if (s[p] == kQuote) {
      // A quote opening the remaining text: the entry runs to the next
      // quote; without one it is empty and only the opening quote goes.
      const std::size_t close = s.find(kQuote, p + 1);
      if (close == fw::String::npos) {
        list.Add(fw::String());
        p += 1;
      } else {
        list.Add(fw::Trim(fw::StringView(s).substr(p + 1, close - p - 1)));
        p = close + 1;
      }
    } else {
      // A plain token: ends at a blank or where nothing but trimmable
      // characters follows. A quote inside it is dropped; after one the
      // token no longer equals the rest of the text, so only a blank or the
      // end of the text ends it.
      token.clear();
      bool quoteDropped = false;
      std::size_t i = p;
      while (i < n) {
        const char16_t c = s[i];
        if (c == kBlank) break;
        ++i;
        if (c == kQuote) {
          quoteDropped = true;
          continue;
        }
        token.push_back(c);
        if (!quoteDropped && i >= end) break;
      }
      list.Add(fw::Trim(token));
      p = i;
    }
    while (p < n && Trimmable(s[p])) ++p;
    if (onPass) onPass(ctx, before, p);
  }
  if (!anyPass) return;  // nothing was consumed: the text stays as it was

  const fw::String* last = nullptr;
  for (const fw::String& e : list.Items())
    if (BeginsWithAnd(e)) last = &e;
  text = last ? *last : fw::String();
}

void SepararParametros(fw::String& text) {
  host::gSlParams = std::make_unique<fw::StringList>();
  SplitInto(text, *host::gSlParams);
}

}  // namespace entry
