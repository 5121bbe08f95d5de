// Start and stop of the screen, as a host does it all day long: the
// process's heap blocks and bytes over 1,000 cycles, counted by walking
// every heap of the process (under Wine the process memory counters read
// 0). Each start makes every control's window, as a show does: the start
// posts their making to the message loop. The window is shown only with
// --shown: closing a shown window under a bare Xvfb costs about 2 s.
// Figures only; nothing is asserted.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "testkit/win32/plugin_host.h"
#include "testkit/win32/win_test_util.h"

namespace {

struct HeapUse {
  long long blocks = 0, bytes = 0;
};

// The list of heaps is made before the walk, so the walk allocates nothing
// it counts.
HeapUse WalkHeaps() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  HeapUse use;
  for (HANDLE heap : heaps) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY e = {};
    while (HeapWalk(heap, &e))
      if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
        ++use.blocks;
        use.bytes += e.cbData;
      }
    HeapUnlock(heap);
  }
  return use;
}

void Cycle(testkit::win32::PluginHost& host, bool shown) {
  HWND form = host.Start();
  if (shown) ShowWindow(form, SW_SHOW);
  testkit::win32::Pump();
  host.Stop();
  testkit::win32::Pump();
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 1000;
  bool shown = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shown") == 0) shown = true;
    else cycles = std::max(1, std::atoi(argv[i]));
  }
  testkit::win32::PluginHost host;
  if (!host.Loaded()) {
    std::printf("VUzEdida.odql not found\n");
    return 1;
  }
  // What the first starts set up once (the runtime's and the system's
  // caches, the output's buffer) is not counted.
  std::printf("start%s and stop of the screen, %d cycles after 10 to warm up\n", shown ? ", show" : "", cycles);
  std::printf("%8s %10s %12s\n", "cycle", "blocks", "bytes");
  for (int i = 0; i < 10; ++i) Cycle(host, shown);
  const HeapUse first = WalkHeaps();
  std::printf("%8d %10lld %12lld\n", 0, first.blocks, first.bytes);
  std::fflush(stdout);
  HeapUse last = first;
  const int step = std::max(1, cycles / 10);
  for (int i = 1; i <= cycles; ++i) {
    Cycle(host, shown);
    if (i % step == 0 || i == cycles) {
      last = WalkHeaps();
      std::printf("%8d %10lld %12lld\n", i, last.blocks, last.bytes);
      std::fflush(stdout);
    }
  }
  std::printf("per cycle: %.2f blocks, %.1f bytes\n", double(last.blocks - first.blocks) / cycles,
              double(last.bytes - first.bytes) / cycles);
  return 0;
}
