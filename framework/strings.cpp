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

std::vector<String> SplitCommandLine(StringView line) {
  std::vector<String> args;
  std::size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < line.size() && line[i] <= u' ') ++i;
      if (i + 1 < line.size() && line[i] == u'"' && line[i + 1] == u'"')
        i += 2;
      else
        break;
    }
    if (i >= line.size()) return args;
    String arg;
    while (i < line.size() && line[i] > u' ') {
      if (line[i] != u'"') {
        arg += line[i++];
        continue;
      }
      const std::size_t close = line.find(u'"', i + 1);
      const std::size_t end = close == StringView::npos ? line.size() : close;
      arg += line.substr(i + 1, end - i - 1);
      i = close == StringView::npos ? end : close + 1;
    }
    args.push_back(std::move(arg));
  }
}

String StringList::Text() const {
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
