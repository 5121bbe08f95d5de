// Windows tests: a check that Wine fails where Windows passes is marked, as
// Wine's own conformance tests mark theirs (todo_wine, todo_wine_if). Under
// Wine the marked checks still run; their failure is printed as expected and
// does not fail the case, and their passing fails it, so that the day Wine
// changes is seen and the mark goes. On Windows they are ordinary checks.
//
// A mark's text names the Wine versions it was measured on. A difference
// that only some Wines have is marked for those: from the Wine that brought
// it (WineFrom), before the one that mended it (WineBefore), so that a newer
// Wine that mends it is seen too, and an older one still passes:
//
//   VZ_TODO_WINE("Wine 8.0 and 10.0 answer E_NOTIMPL to CoQueryProxyBlanket") {
//     ASSERT_EQ(blanket.hr, S_OK);
//   }
//   VZ_TODO_WINE_IF(testkit::win32::WineBefore("10.0"), "Wine 8.0 tells every process the screen's DPI") {
//     EXPECT_EQ(ToldDpi(), 96);
//   }
//
// A fatal failure ends the block and, as always, the function it is in.
// Failures from any thread count while the block runs.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace testkit::win32 {

// The running Wine's version ("8.0", "10.0"), through ntdll's
// wine_get_version; null on Windows.
inline const char* WineVersion() {
  using Get = const char*(__cdecl*)();
  const auto get = reinterpret_cast<Get>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
  return get ? get() : nullptr;
}

inline bool RunningUnderWine() { return WineVersion() != nullptr; }

// Whether Wine version a came before b, their numbers compared in turn
// ("9.22" before "10.0"; "10.0-rc3" counts as 10.0).
constexpr bool VersionBefore(std::string_view a, std::string_view b) {
  auto next = [](std::string_view& v) {
    int n = 0;
    while (!v.empty() && v[0] >= '0' && v[0] <= '9') {
      n = n * 10 + (v[0] - '0');
      v.remove_prefix(1);
    }
    if (!v.empty() && v[0] == '.') v.remove_prefix(1);
    else v = {};
    return n;
  };
  while (!a.empty() || !b.empty()) {
    const int x = next(a), y = next(b);
    if (x != y) return x < y;
  }
  return false;
}
static_assert(VersionBefore("8.0", "10.0") && VersionBefore("9.22", "10.0") && VersionBefore("10.0", "10.0.1"));
static_assert(!VersionBefore("10.0", "10.0") && !VersionBefore("10.0-rc3", "10.0") && !VersionBefore("11.0", "10.0"));

// Running under a Wine older than the given version; false on Windows.
inline bool WineBefore(const char* version) { return WineVersion() && VersionBefore(WineVersion(), version); }
// Running under the given Wine or a newer one; false on Windows.
inline bool WineFrom(const char* version) { return WineVersion() && !VersionBefore(WineVersion(), version); }

// The checks made while it lives are known to fail under Wine, where the
// condition holds (see above).
class TodoWine {
 public:
  TodoWine(bool condition, const char* why, const char* file, int line) : why_(why), file_(file), line_(line) {
    if (!NamesAVersion(why)) ADD_FAILURE_AT(file, line) << "a Wine mark names the versions it was measured on: " << why;
    wine_ = WineVersion();
    if (wine_ && condition) intercept_.emplace(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &seen_);
  }
  ~TodoWine() {
    if (!intercept_) return;
    intercept_.reset();
    std::string failures;
    for (int i = 0; i < seen_.size(); ++i) {
      const ::testing::TestPartResult& r = seen_.GetTestPartResult(i);
      if (r.failed()) failures += std::string("\n    ") + (r.file_name() ? r.file_name() : "?") + ":" +
                                  std::to_string(r.line_number()) + ": " + r.summary();
    }
    if (failures.empty()) {
      ADD_FAILURE_AT(file_, line_) << "passes under Wine " << wine_ << ", though marked as failing there (" << why_
                                   << "): Wine has changed; the mark goes, or covers only the Wines before " << wine_;
      return;
    }
    std::printf("[ TODO WINE ] %s:%d: fails under Wine %s as expected (%s):%s\n", file_, line_, wine_, why_,
                failures.c_str());
    std::fflush(stdout);
    ::testing::Test::RecordProperty("todo_wine", why_);
  }
  TodoWine(const TodoWine&) = delete;
  TodoWine& operator=(const TodoWine&) = delete;

 private:
  static bool NamesAVersion(std::string_view why) {
    for (auto at = why.find("Wine "); at != why.npos; at = why.find("Wine ", at + 1))
      if (at + 5 < why.size() && why[at + 5] >= '0' && why[at + 5] <= '9') return true;
    return false;
  }
  const char* why_;
  const char* file_;
  int line_;
  const char* wine_ = nullptr;
  ::testing::TestPartResultArray seen_;
  std::optional<::testing::ScopedFakeTestPartResultReporter> intercept_;
};

}  // namespace testkit::win32

// The statement or block after it holds checks that fail under every Wine,
// for the reason given.
#define VZ_TODO_WINE(why) VZ_TODO_WINE_IF(true, why)
// The same, under Wine where the condition holds (a range of versions,
// WineFrom and WineBefore, and what else the difference depends on).
#define VZ_TODO_WINE_IF(condition, why)                                                      \
  switch (const ::testkit::win32::TodoWine vz_todo_wine_{(condition), (why), __FILE__, __LINE__}; 0) \
  case 0:                                                                                    \
  default:
