// 10,000 accepted runs in a row against a server that answers at once: the
// time per run of the last 1,000 against the first 1,000, and every line
// still in the memo.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "entry/startup/UCrearProceso.h"
#include "framework/convert.h"
#include "framework/headless_ui.h"
#include "platform/os.h"
#include "screen/UNmWsinc.h"
#include "testkit/recording_server.h"

int main() {
  // The stamps of every line read the real clock, as in the plug-in.
  fw::SetLocaleAndClock({&os::UserFormatSettings, &os::LocalNow});
  using Clock = std::chrono::steady_clock;
  constexpr int kRuns = 10000, kWindow = 1000;
  constexpr std::size_t kLinesPerRun = 6;  // header 3, call, finished, server log

  fw::HeadlessUi ui;
  fw::ScopedUi scopedUi(ui);
  fw::ScopedFormatSettings settings{fw::FormatSettings{}};
  auto server = std::make_shared<testkit::RecordingServer>();
  server->registrar = false;
  testkit::ServerInUse inUse(server);
  entry::Start(0x4242, entry::StartTexts{});
  screen::TFrmNmWsinc* f = screen::FrmNmWsinc;

  f->EdtFeciNIC->TypeText(u"01/01/2024");
  f->EdtFecFINA->TypeText(u"31/01/2024");
  f->EdtTOP_CODI->TypeText(u"42");
  f->EdtNumDoc->TypeText(u"D-77");
  f->CmbTipo->UserSelect(0);

  std::vector<double> perRun(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = Clock::now();
    f->BitBtnAcepta->Click();
    perRun[i] = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  }

  double first = 0, last = 0;
  for (int i = 0; i < kWindow; ++i) {
    first += perRun[i];
    last += perRun[kRuns - kWindow + i];
  }
  first /= kWindow;
  last /= kWindow;

  const auto& lines = f->MemInfo->Lines().Items();
  const bool allKept = lines.size() == kRuns * kLinesPerRun && ui.errors.empty() &&
                       ui.messages.size() == static_cast<std::size_t>(kRuns) && server->invocations == kRuns &&
                       lines.front() == u"===============Nueva Invocación carga de datos Zelto=====================" &&
                       lines.back() == u"LOG del servidor";
  std::printf("runs: %d, calls: %ld, memo lines: %zu (expected %zu), errors shown: %zu\n", kRuns,
              server->invocations, lines.size(), kRuns * kLinesPerRun, ui.errors.size());
  std::printf("first %d runs: %.2f us/run\n", kWindow, first);
  std::printf("last %d runs:  %.2f us/run\n", kWindow, last);
  std::printf("ratio last/first: %.3f (target within 1.3)\n", last / first);
  std::printf("every line kept: %s\n", allKept ? "yes" : "NO");
  entry::Stop();
  return allKept ? 0 : 1;
}
