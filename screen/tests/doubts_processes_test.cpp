// Two host processes noting doubts at once, as when one server process dies
// and fails every host's call in the same moment: each is this test program
// started again as a child, and the record keeps every doubt of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/process.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "screen/doubts.h"
#include "testkit/headless_face.h"

namespace screen::tests {
namespace {

using fw::Variant;
using remote::RequestKind;

constexpr int kEach = 200;
constexpr char kChildFile[] = "VZ_DOUBTS_CHILD_FILE";
constexpr char kChildKind[] = "VZ_DOUBTS_CHILD_KIND";

remote::Sent Cancel(RequestKind kind, int voucher) { return {kind, {Variant(1), Variant(voucher)}, 45400.0 + voucher}; }

// Starts this program again, running only the child's case, with the
// record's file and the kind it notes; answers whether it passed.
class Child {
 public:
  Child(const std::string& file, const std::string& kind) {
    const std::string filter = "--gtest_filter=DoubtRecordChild.NotesItsDoubts";
#ifdef _WIN32
    SetEnvironmentVariableA(kChildFile, file.c_str());
    SetEnvironmentVariableA(kChildKind, kind.c_str());
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    process_ = os::win32::StartProcess(L"\"" + std::wstring(exe) + L"\" " + std::wstring(filter.begin(), filter.end()));
    started_ = static_cast<bool>(process_);
    SetEnvironmentVariableA(kChildFile, nullptr);
    SetEnvironmentVariableA(kChildKind, nullptr);
#else
    setenv(kChildFile, file.c_str(), 1);
    setenv(kChildKind, kind.c_str(), 1);
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    started_ = posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, environ) == 0;
    unsetenv(kChildFile);
    unsetenv(kChildKind);
#endif
  }
  bool Passed() {
    if (!started_) return false;
#ifdef _WIN32
    // Bounded only so that a hung child fails the case instead of the run.
    return os::win32::WaitForExit(process_, 10 * 60 * 1000) == 0;
#else
    int status = 0;
    return waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
  }

 private:
  bool started_ = false;
#ifdef _WIN32
  os::win32::UniqueKernelHandle process_;
#else
  pid_t pid_ = 0;
#endif
};

// Run by the case below in each child: notes its doubts one by one, each
// found right after it is noted.
TEST(DoubtRecordChild, NotesItsDoubts) {
  const char* file = std::getenv(kChildFile);
  const char* kind = std::getenv(kChildKind);
  if (!file || !kind) GTEST_SKIP() << "runs only as a child of the case below";
  Doubts doubts(fw::FromUtf8(file));
  const auto k = *remote::KindNamed(fw::FromUtf8(kind));
  for (int i = 0; i < kEach; ++i) {
    const auto sent = Cancel(k, i);
    ASSERT_TRUE(doubts.Note({sent, u"murió"}).ok) << i;
    const auto q = doubts.Before(sent);
    ASSERT_EQ(std::count_if(q.begin(), q.end(), [](const Question& x) { return x.doubt.has_value(); }), 1) << i;
  }
}

TEST(DoubtRecordProcesses, TwoProcessesNotingAtOnceLoseNothing) {
  testkit::ScratchFolder folder;
  const fw::String file = folder(u"QNmWsinc.dudas.txt");
  Child one(fw::ToUtf8(file), "AnularContable"), two(fw::ToUtf8(file), "AnularCxP");
  EXPECT_TRUE(one.Passed());
  EXPECT_TRUE(two.Passed());
  Doubts reader(file);
  int found = 0;
  for (RequestKind kind : {RequestKind::AnularContable, RequestKind::AnularCxP})
    for (int i = 0; i < kEach; ++i) {
      const auto q = reader.Before(Cancel(kind, i));
      found += static_cast<int>(std::count_if(q.begin(), q.end(), [](const Question& x) { return x.doubt.has_value(); }));
    }
  EXPECT_EQ(found, 2 * kEach);
}

}  // namespace
}  // namespace screen::tests
