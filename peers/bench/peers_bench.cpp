// Start to handle against one empty top-level window, and appending run-log
// lines to a visible memo: first thousand against last thousand. Figures
// only; nothing is asserted.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/forms.h"
#include "peers/win32/tests/plugin_host.h"
#include "peers/win32/tests/win_test_util.h"
#include "peers/win32/ui_win32.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Taken by value, because sorting in place would reorder the caller's samples. It needs at least
// one value; with the 7 samples collected here the result is v[3], with three values on either
// side.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class MemoForm : public fw::TCustomForm {
 public:
  explicit MemoForm(fw::TComponent* owner) : TCustomForm(owner) {
    SetName(u"MemoForm");
    SetClientSize(776, 556);
    Memo = fw::Make<fw::TMemo>(this, u"MemInfo");
    Memo->SetParent(this);
    Memo->SetBounds(8, 8, 760, 300);
    Memo->SetReadOnly(true);
    Memo->SetScrollBars(fw::TScrollStyle::Both);
  }
  fw::TMemo* Memo;
};

}  // namespace

int main(int argc, char** argv) {
  const bool startOnly = argc > 1 && std::strcmp(argv[1], "--start-only") == 0;
  vztest::PluginHost host;
  if (!host.Loaded()) {
    std::printf("VUzEdida.odql not found\n");
    return 1;
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VzBenchEmpty";
  RegisterClassW(&wc);

  const int reps = 7;
  std::vector<double> empty, start, shown;
  for (int i = 0; i < reps; ++i) {
    auto t0 = Clock::now();
    // The yardstick window is created but not shown, so its figure, like the start's, ends when
    // the handle is there.
    HWND h = CreateWindowExW(0, wc.lpszClassName, L"vacia", WS_OVERLAPPEDWINDOW, 0, 0, 776, 556, host.Tasks(),
                             nullptr, wc.hInstance, nullptr);
    empty.push_back(Ms(Clock::now() - t0));
    DestroyWindow(h);
    // Destroying and pumping happen outside the timed spans, so messages left over from one window
    // are handled before the next clock starts.
    vztest::Pump(1);

    t0 = Clock::now();
    HWND form = host.Start();
    start.push_back(Ms(Clock::now() - t0));
    if (!form) std::printf("start failed\n");
    // The controls' windows come with the first show.
    t0 = Clock::now();
    ShowWindow(form, SW_SHOW);
    shown.push_back(Ms(Clock::now() - t0));
    host.Stop();
    vztest::Pump(1);
  }
  const double e = Median(empty), s = Median(start);
  std::printf("empty top-level window: %.3f ms (median of %d)\n", e, reps);
  std::printf("QOpLoadDllW to handle:  %.3f ms (median of %d)\n", s, reps);
  std::printf("ratio start/empty: %.2f\n", s / e);
  std::printf("first show, the controls' windows made: %.3f ms (median of %d)\n", Median(shown), reps);
  std::fflush(stdout);
  if (startOnly) return 0;

  // The run log: each line shown as it is written.
  fw::SetUi(&peers::win32::NativeUi());
  fw::Application().SetHandle(reinterpret_cast<fw::THandle>(host.Tasks()));
  auto* form = new MemoForm(&fw::Application());
  const auto m0 = Clock::now();
  // The clock was started after the constructor returned, so this figure covers the call to
  // Handle() and not the building of the form and memo objects.
  HWND hwnd = reinterpret_cast<HWND>(form->Handle());
  std::printf("form with one memo, in process, to handle: %.3f ms\n", Ms(Clock::now() - m0));
  std::fflush(stdout);
  ShowWindow(hwnd, SW_SHOW);
  vztest::Pump();
  const int n = 10000;
  std::vector<double> per(n);
  for (int i = 0; i < n; ++i) {
    fw::String line = u"23/12/2024 10:15:00 Ejecutando el proceso de anulación, línea " + fw::IntToStr(i);
    // The text is already built by now, so its formatting and allocation stay out of the figure.
    const auto t0 = Clock::now();
    form->Memo->Lines().Add(std::move(line));
    // UpdateWindow has a pending paint carried out before it returns, which puts the drawing of
    // the line inside the measured time instead of leaving it for a later pump.
    UpdateWindow(reinterpret_cast<HWND>(form->Memo->Peer()->Handle()));
    per[static_cast<std::size_t>(i)] = Ms(Clock::now() - t0);
    // Runs after the sample is stored, at i = 0, 100, up to 9900, so the queue is drained without
    // being charged to a line.
    if (i % 100 == 0) vztest::Pump(1);
  }
  double first = 0, last = 0;
  for (int i = 0; i < 1000; ++i) {
    first += per[static_cast<std::size_t>(i)];
    // With n = 10000 this reads samples 9000 to 9999 while the line above reads 0 to 999. n must
    // be at least 1000, or the index would go negative.
    last += per[static_cast<std::size_t>(n - 1000 + i)];
  }
  std::printf("memo, visible: first 1000 lines %.3f ms/line, last 1000 lines %.3f ms/line, ratio %.2f\n",
              first / 1000, last / 1000, last / first);
  std::printf("memo holds %d characters\n",
              GetWindowTextLengthW(reinterpret_cast<HWND>(form->Memo->Peer()->Handle())));
  delete form;
  return 0;
}
