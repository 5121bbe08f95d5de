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

std::vector<ArgumentSpan> SplitCommandLineSpans(StringView line) {
  std::vector<ArgumentSpan> args;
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
    ArgumentSpan arg;
    arg.begin = i;
    while (i < line.size() && line[i] > u' ') {
      if (line[i] != u'"') {
        arg.text += line[i++];
        continue;
      }
      const std::size_t close = line.find(u'"', i + 1);
      const std::size_t end = close == StringView::npos ? line.size() : close;
      arg.text += line.substr(i + 1, end - i - 1);
      i = close == StringView::npos ? end : close + 1;
    }
    arg.end = i;
    args.push_back(std::move(arg));
  }
}

std::vector<String> SplitCommandLine(StringView line) {
  std::vector<String> args;
  for (ArgumentSpan& a : SplitCommandLineSpans(line)) args.push_back(std::move(a.text));
  return args;
}

std::vector<ArgumentSpan> SplitCommandLineAsRuntime(StringView line) {
  std::vector<ArgumentSpan> args;
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  std::size_t i = 0;
  // The program's name.
  if (i < line.size()) {
    ArgumentSpan arg;
    if (line[i] == u'"') {
      const std::size_t close = line.find(u'"', i + 1);
      const std::size_t end = close == StringView::npos ? line.size() : close;
      arg.text = String(line.substr(i + 1, end - i - 1));
      i = close == StringView::npos ? end : close + 1;
    } else {
      while (i < line.size() && !blank(line[i])) arg.text += line[i++];
    }
    arg.end = i;
    args.push_back(std::move(arg));
  }
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) return args;
    ArgumentSpan arg;
    arg.begin = i;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(line[i]))) {
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == u'"') {
        arg.text.append(slashes / 2, u'\\');
        if (slashes % 2) {
          arg.text += u'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg.text += u'"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.text.append(slashes, u'\\');
        if (i < line.size() && (quoted || !blank(line[i]))) arg.text += line[i++];
      }
    }
    arg.end = i;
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
