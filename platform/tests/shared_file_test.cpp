// A file that processes share, on the platform this build is for: the read
// stops at its limit, a rename never replaces, the lock keeps a second
// taker out until it is let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/os.h"

namespace os::tests {
namespace {

namespace fs = std::filesystem;

class SharedFile : public ::testing::Test {
 protected:
  SharedFile() {
    static int serial = 0;
    folder_ = fs::temp_directory_path() /
              ("vzshared_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
               std::to_string(++serial));
    fs::create_directories(folder_);
  }
  ~SharedFile() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  String At(const char* name) const { return (folder_ / name).u16string(); }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  fs::path folder_;
};

TEST_F(SharedFile, AReadStopsAtItsLimitAndKeepsNothingOfALongerFile) {
  Write("f", "12345");
  struct Case {
    std::size_t limit;
    bool read, tooLong;
  } cases[] = {{5, true, false}, {6, true, false}, {4, false, true}, {0, false, true}};
  for (const Case& c : cases) {
    const FileBytes got = ReadFileBytes(At("f"), c.limit);
    EXPECT_EQ(got.read, c.read) << c.limit;
    EXPECT_EQ(got.tooLong, c.tooLong) << c.limit;
    EXPECT_EQ(got.bytes, c.read ? "12345" : "") << c.limit;
  }
  const FileBytes start = ReadFileStart(At("f"), 3);
  EXPECT_TRUE(start.read);
  EXPECT_EQ(start.bytes, "123") << "the start of a longer file";
  EXPECT_EQ(ReadFileStart(At("f"), 10).bytes, "12345");
  const FileBytes missing = ReadFileBytes(At("none"), 10);
  EXPECT_FALSE(missing.read);
  EXPECT_FALSE(missing.tooLong);
  EXPECT_FALSE(missing.failure.empty());
  fs::create_directories(folder_ / "dir");
  EXPECT_FALSE(ReadFileBytes(At("dir"), 10).read);
}

TEST_F(SharedFile, ARenameNeverReplacesAnotherFile) {
  Write("a", "A");
  Write("b", "B");
  EXPECT_FALSE(RenameFile(At("a"), At("b")).empty());
  EXPECT_EQ(ReadFileBytes(At("b"), 10).bytes, "B");
  EXPECT_EQ(ReadFileBytes(At("a"), 10).bytes, "A");
  EXPECT_TRUE(RenameFile(At("a"), At("c")).empty());
  EXPECT_EQ(ReadFileBytes(At("c"), 10).bytes, "A");
  EXPECT_FALSE(IsFile(At("a")));
}

TEST_F(SharedFile, FilesInNamesThoseThatBeginWithThePrefix) {
  for (const char* name : {"rec.txt", "rec.aside.1.txt", "rec.aside.2.txt", "other.txt"}) Write(name, "x");
  fs::create_directories(folder_ / "rec.aside.folder");
  std::vector<String> names = FilesIn(folder_.u16string(), u"rec.aside.");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<String>{u"rec.aside.1.txt", u"rec.aside.2.txt"}));
  EXPECT_TRUE(FilesIn(At("missing"), u"").empty());
}

// Two takers of one lock, as two processes are: the second waits its time
// out while the first holds it, and gets it once the first lets go.
TEST_F(SharedFile, TheLockKeepsASecondTakerOutUntilItIsLetGo) {
  Locked first = LockFile(At("lock"), 0);
  ASSERT_TRUE(first.lock) << fw::ToUtf8(first.failure);
  Locked second = LockFile(At("lock"), 50);
  EXPECT_FALSE(second.lock);
  EXPECT_FALSE(second.failure.empty());

  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    first.lock.reset();
  });
  Locked third = LockFile(At("lock"), 60000);
  release.join();
  EXPECT_TRUE(third.lock) << fw::ToUtf8(third.failure);
}

}  // namespace
}  // namespace os::tests
