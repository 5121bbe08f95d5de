// String list and named parameter collection of the framework.
#pragma once

#include <vector>

#include "framework/text.h"
#include "framework/variant.h"

namespace fw {

// Splits at every CR LF, lone CR and lone LF; a break at the very end makes
// no extra line, and an empty text no line at all.
std::vector<String> SplitLines(StringView text);
// Splits at every break as well, but the text after the last break is a
// piece even when empty: "a\r\n" gives "a" and "".
std::vector<String> SplitAtBreaks(StringView text);

// An argument of a command line, the stretch of the line it was read from,
// [begin, end), and where in the line each of its characters stands.
struct ArgumentSpan {
  String text;
  std::size_t begin = 0, end = 0;
  std::vector<std::size_t> at;
};

// The arguments of a command line as the framework reads it: characters up
// to the blank (and control characters) separate arguments; double quotes
// group a stretch with blanks and are dropped; a backslash is an ordinary
// character, also before a quote. An empty pair of quotes where an argument
// would begin is skipped.
std::vector<String> SplitCommandLine(StringView line);
std::vector<ArgumentSpan> SplitCommandLineSpans(StringView line);
// The same line as the C runtime reads it (a program written in C, as a
// host may be): blanks and tabs separate; quotes group and are dropped; 2n
// backslashes before a quote give n and the quote groups, 2n+1 give n and a
// quote; "" within quotes is a quote; the program's name, first, is read up
// to its closing quote or first blank, backslashes and all.
std::vector<ArgumentSpan> SplitCommandLineAsRuntime(StringView line);

class StringList {
 public:
  StringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const String& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)); }
  int Add(String s) {
    items_.push_back(std::move(s));
    return Count() - 1;
  }
  void Clear() { items_.clear(); }
  // Every line followed by CR LF; an empty list gives an empty text.
  String Text() const;
  void SetText(StringView text) { items_ = SplitLines(text); }
  const std::vector<String>& Items() const { return items_; }

 private:
  std::vector<String> items_;
};

struct Parameter {
  String name;
  Variant value;
  String AsText() const { return value.AsText(); }
};

class TParams {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const Parameter& Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void Add(String name, Variant value) { items_.push_back({std::move(name), std::move(value)}); }

 private:
  std::vector<Parameter> items_;
};

}  // namespace fw
