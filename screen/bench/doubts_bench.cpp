// What the record of doubts costs a press: what a press does with it (asks
// before, notes, forgets) against a record of 0, 100 and 1,000 doubts; and
// the first press that meets a record of 20 MiB and of 100 MiB, which goes
// aside unread, against a press with no record at all. Side by side in one
// run, as ratios.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/convert.h"
#include "platform/os.h"
#include "screen/doubts.h"

namespace {

using Clock = std::chrono::steady_clock;
using fw::Variant;
using remote::RequestKind;
namespace fs = std::filesystem;

remote::Sent Cancel(int voucher) { return {RequestKind::AnularContable, {Variant(1), Variant(voucher)}, 45400.0 + voucher}; }

// The record's part of one press: ask, note before the call, forget after.
void Press(screen::Doubts& doubts, int voucher) {
  const remote::Sent sent = Cancel(voucher);
  (void)doubts.Before(sent);
  doubts.Note({sent, u"la llamada no había terminado"});
  doubts.Forget(sent);
}

double MicrosPerPress(const fs::path& folder, int noted) {
  const fw::String file = (folder / "QNmWsinc.dudas.txt").u16string();
  screen::Doubts doubts(file);
  for (int i = 0; i < noted; ++i) doubts.Note({Cancel(1000000 + i), u"murió"});
  constexpr int kPresses = 200;
  const auto t0 = Clock::now();
  for (int i = 0; i < kPresses; ++i) Press(doubts, i);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kPresses;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return us;
}

double MicrosFirstPress(const fs::path& folder, std::uintmax_t garbage) {
  if (garbage) {
    std::ofstream out(folder / "QNmWsinc.dudas.txt", std::ios::binary);
    const std::string block(1 << 20, '\x9C');
    for (std::uintmax_t n = 0; n < garbage; n += block.size()) out << block;
  }
  screen::Doubts doubts((folder / "QNmWsinc.dudas.txt").u16string());
  const auto t0 = Clock::now();
  Press(doubts, 1);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  fs::remove_all(folder);
  fs::create_directories(folder);
  return us;
}

}  // namespace

int main() {
  fw::SetLocaleAndClock({&os::UserFormatSettings, &os::LocalNow});
  const fs::path folder = fs::temp_directory_path() /
                          ("vzdoubts_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
  fs::create_directories(folder);
  const double none = MicrosPerPress(folder, 0), hundred = MicrosPerPress(folder, 100),
               thousand = MicrosPerPress(folder, 1000);
  std::printf("a press's work on the record, 0 doubts noted:     %9.1f us\n", none);
  std::printf("a press's work on the record, 100 doubts noted:   %9.1f us  (%.2f x)\n", hundred, hundred / none);
  std::printf("a press's work on the record, 1,000 doubts noted: %9.1f us  (%.2f x)\n", thousand, thousand / none);
  const double empty = MicrosFirstPress(folder, 0), twenty = MicrosFirstPress(folder, 20u << 20),
               hundredMiB = MicrosFirstPress(folder, 100u << 20);
  std::printf("first press, no record:                %9.1f us\n", empty);
  std::printf("first press, a record of 20 MiB aside:  %9.1f us  (%.2f x)\n", twenty, twenty / empty);
  std::printf("first press, a record of 100 MiB aside: %9.1f us  (%.2f x)\n", hundredMiB, hundredMiB / empty);
  fs::remove_all(folder);
  return 0;
}
