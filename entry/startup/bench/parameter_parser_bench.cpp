// Throughput of the extra-parameter split against a plain split on blanks of
// the same texts, side by side in one run. Sizes are of the UTF-16 text.
#include <chrono>
#include <cstdio>
#include <random>

#include "entry/startup/parameter_parser.h"
#include "framework/strings.h"

namespace {

fw::String MakeText(std::size_t bytes, std::mt19937& rng) {
  fw::String s;
  const std::size_t chars = bytes / sizeof(char16_t);
  s.reserve(chars + 64);
  while (s.size() < chars) {
    const unsigned roll = rng() % 100;
    if (roll < 5) {
      s += u"\"and campo = 'valor con blancos'\" ";
    } else {
      const int len = 1 + static_cast<int>(rng() % 10);
      for (int i = 0; i < len; ++i) s.push_back(static_cast<char16_t>(u'a' + rng() % 26));
      s += roll < 10 ? u"  " : u" ";
    }
  }
  s.resize(chars);
  return s;
}

// The baseline: every stretch between blanks, into the same kind of list.
void PlainSplit(const fw::String& s, fw::StringList& out) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = s.find(u' ', start);
    if (blank == fw::String::npos) {
      if (start < s.size()) out.Add(s.substr(start));
      return;
    }
    if (blank > start) out.Add(s.substr(start, blank - start));
    start = blank + 1;
  }
}

template <class F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  std::mt19937 rng(7);
  std::printf("%8s %12s %12s %10s %10s %8s\n", "MB", "parser MB/s", "plain MB/s", "parser ns/B", "plain ns/B", "ratio");
  for (const std::size_t mb : {1u, 10u, 100u}) {
    const std::size_t bytes = mb << 20;
    const fw::String text = MakeText(bytes, rng);
    // Best of several runs at every size, so no size is measured only on
    // fresh memory (the first run pays the page faults of its list).
    const int reps = mb == 100 ? 3 : (mb == 10 ? 5 : 10);
    double parser = 1e300, plain = 1e300;
    int entries = 0, words = 0;
    for (int r = 0; r < reps; ++r) {
      {
        fw::String t = text;
        fw::StringList list;
        parser = std::min(parser, Seconds([&] { entry::SplitInto(t, list); }));
        entries = list.Count();
      }
      {
        fw::StringList list;
        plain = std::min(plain, Seconds([&] { PlainSplit(text, list); }));
        words = list.Count();
      }
    }
    std::printf("%8zu %12.1f %12.1f %10.2f %10.2f %8.2f   (%d entries, %d words)\n", mb, mb / parser, mb / plain,
                parser * 1e9 / bytes, plain * 1e9 / bytes, parser / plain, entries, words);
  }
}
