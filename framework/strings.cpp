#include "framework/strings.h"

namespace fw {

std::vector<String> SplitAtBreaks(StringView text) {
  std::vector<String> pieces;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      pieces.emplace_back(text.substr(start, i - start));
      i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::vector<String> SplitLines(StringView text) {
  std::vector<String> lines = SplitAtBreaks(text);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

String TStringList::Text() const {
  std::size_t size = 0;
  for (const auto& s : items_) size += s.size() + 2;
  String text;
  text.reserve(size);
  for (const auto& s : items_) {
    text += s;
    text += u"\r\n";
  }
  return text;
}

}  // namespace fw
