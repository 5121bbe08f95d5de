// Fuzz target for the extra-parameter split: every pass must remove part of
// the text, the text is read to its end, and wherever the steps say what
// happens the result is what they give. Each input byte is one character,
// so blanks, quotes and control characters come up often.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "entry/startup/parameter_parser.h"
#include "entry/startup/tests/literal_split.h"

namespace {

struct Passes {
  std::size_t last = 0;
};

void CheckPass(void* ctx, std::size_t before, std::size_t after) {
  auto* p = static_cast<Passes*>(ctx);
  if (after <= before || before < p->last) {
    std::fprintf(stderr, "a pass removed nothing (%zu -> %zu)\n", before, after);
    std::abort();
  }
  p->last = after;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fw::String input;
  input.reserve(size);
  for (std::size_t i = 0; i < size; ++i) input.push_back(static_cast<char16_t>(data[i]));

  fw::String text = input;
  fw::StringList list;
  Passes passes;
  entry::SplitInto(text, list, &CheckPass, &passes);

  std::size_t lastSignificant = input.size();
  while (lastSignificant > 0 && input[lastSignificant - 1] <= 32) --lastSignificant;
  if (passes.last < lastSignificant) {
    std::fprintf(stderr, "the text was not read to its end\n");
    std::abort();
  }

  if (size <= 512) {
    const auto expected = entry::tests::LiteralSplitOf(input);
    if (!expected.undefined && (expected.entries != list.Items() || expected.text != text)) {
      std::fprintf(stderr, "differs from the steps\n");
      std::abort();
    }
  }
  return 0;
}

#ifdef VZ_FUZZ_STANDALONE
// Without libFuzzer: a fixed run over random inputs, for the test command.
#include <random>
#include <vector>
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50000;
  std::mt19937 rng(2024);
  const std::uint8_t common[] = {' ', ' ', '"', 'a', 'n', 'd', 'A', 'N', 'D', '\t', '\n', 0, 31, 33, 'x'};
  std::vector<std::uint8_t> buf;
  for (int r = 0; r < rounds; ++r) {
    buf.resize(rng() % 64);
    for (auto& b : buf) b = rng() % 4 ? common[rng() % sizeof common] : static_cast<std::uint8_t>(rng());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("%d inputs\n", rounds);
  return 0;
}
#endif
