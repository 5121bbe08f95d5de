// Windows tests: a check that Wine fails where Windows passes is marked, as
// Wine's own conformance tests mark theirs (todo_wine). Under Wine the
// marked checks still run; their failure is printed as expected and does not
// fail the case, and their passing fails it, so that the day Wine changes is
// seen and the mark goes. On Windows they are ordinary checks.
//
//   VZ_TODO_WINE("Wine 8 answers E_NOTIMPL to CoQueryProxyBlanket") {
//     ASSERT_EQ(blanket.hr, S_OK);
//     EXPECT_EQ(blanket.authnLevel, RPC_C_AUTHN_LEVEL_PKT_PRIVACY);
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

namespace testkit::win32 {

inline bool RunningUnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The checks made while it lives are known to fail under Wine (see above).
class TodoWine {
 public:
  TodoWine(const char* why, const char* file, int line) : why_(why), file_(file), line_(line) {
    if (RunningUnderWine()) intercept_.emplace(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &seen_);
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
      ADD_FAILURE_AT(file_, line_) << "passes under Wine, though marked as failing there (" << why_
                                   << "): Wine has changed, the mark goes";
      return;
    }
    std::printf("[ TODO WINE ] %s:%d: fails under Wine as expected (%s):%s\n", file_, line_, why_, failures.c_str());
    std::fflush(stdout);
    ::testing::Test::RecordProperty("todo_wine", why_);
  }
  TodoWine(const TodoWine&) = delete;
  TodoWine& operator=(const TodoWine&) = delete;

 private:
  const char* why_;
  const char* file_;
  int line_;
  ::testing::TestPartResultArray seen_;
  std::optional<::testing::ScopedFakeTestPartResultReporter> intercept_;
};

}  // namespace testkit::win32

// The statement or block after it holds checks that fail under Wine, for the
// reason given.
#define VZ_TODO_WINE(why)                                                \
  switch (const ::testkit::win32::TodoWine vz_todo_wine_{(why), __FILE__, __LINE__}; 0) \
  case 0:                                                                \
  default:
