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

namespace {
// Appends a character read from raw position `from` of the line.
void Put(ArgumentSpan& arg, char16_t c, std::size_t from) {
  arg.text += c;
  arg.at.push_back(from);
}

// The characters from the quote at `quote` up to its closing one, or to the
// end when there is none; where the text goes on after it.
std::size_t PutQuoted(ArgumentSpan& arg, StringView line, std::size_t quote) {
  const std::size_t close = line.find(u'"', quote + 1);
  const std::size_t end = close == StringView::npos ? line.size() : close;
  for (std::size_t k = quote + 1; k < end; ++k) Put(arg, line[k], k);
  return close == StringView::npos ? end : close + 1;
}
}  // namespace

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
        Put(arg, line[i], i);
        ++i;
        continue;
      }
      i = PutQuoted(arg, line, i);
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
  if (!line.empty()) {
    ArgumentSpan arg;
    if (line[0] == u'"') {
      i = PutQuoted(arg, line, 0);
    } else {
      for (; i < line.size() && !blank(line[i]); ++i) Put(arg, line[i], i);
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
      const std::size_t first = i;
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == u'"') {
        for (std::size_t k = 0; k < slashes / 2; ++k) Put(arg, u'\\', first + 2 * k);
        if (slashes % 2) {
          Put(arg, u'"', i);
        } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          Put(arg, u'"', i);
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        for (std::size_t k = 0; k < slashes; ++k) Put(arg, u'\\', first + k);
        if (i < line.size() && (quoted || !blank(line[i]))) {
          Put(arg, line[i], i);
          ++i;
        }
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
