// Windows test programs: the program ends only once every thread it started
// has started. GoogleTest starts a watcher thread at its first check; on a
// loaded machine that thread can still be starting when a short case ends,
// and Wine 8 crashes a process that ends then (measured on two cores with two
// busy loops: SIGSEGV in ntdll after the case had passed, in 3 runs of 6 of
// the Windows cases). vz_test links this into every Windows test program.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The threads that have started, as the loader told; plain memory, since the
// loader may call before any constructor of this program has run.
constexpr LONG kMostThreads = 8192;
DWORD g_started[kMostThreads];
volatile LONG g_count = 0;

// Called by the loader in each new thread once it has started, before the
// thread's own code.
void NTAPI ThreadSeen(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_ATTACH) return;
  const LONG at = InterlockedIncrement(&g_count) - 1;
  if (at < kMostThreads) InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_started[at]), GetCurrentThreadId());
}

bool Started(DWORD id) {
  const LONG n = g_count < kMostThreads ? g_count : kMostThreads;
  for (LONG i = 0; i < n; ++i)
    if (g_started[i] == id) return true;
  return false;
}

// Whether another thread of this process has not started yet.
bool OneStillStarting() {
  HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (all == INVALID_HANDLE_VALUE) return false;
  bool starting = false;
  THREADENTRY32 t = {};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(all, &t); more && !starting; more = Thread32Next(all, &t))
    starting = t.th32OwnerProcessID == GetCurrentProcessId() && t.th32ThreadID != GetCurrentThreadId() &&
               !Started(t.th32ThreadID);
  CloseHandle(all);
  return starting;
}

class StartedThreads : public ::testing::Environment {
 public:
  void TearDown() override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (OneStillStarting() && std::chrono::steady_clock::now() < end) Sleep(10);
  }
};

const auto* const kStartedThreads = ::testing::AddGlobalTestEnvironment(new StartedThreads);

}  // namespace

// The loader's list of thread callbacks (the image's TLS directory).
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK vz_thread_seen = ThreadSeen;
