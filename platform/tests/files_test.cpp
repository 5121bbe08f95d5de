#include <gtest/gtest.h>

#include "platform/files.h"

namespace os::tests {
namespace {

using V = std::vector<fw::String>;

// The root of each form of path is never a level: a share's server and share
// cannot be made, only what lies below them.
TEST(FolderLevels, StartBelowTheRootOfEachFormOfPath) {
  struct Case {
    const char16_t* path;
    V levels;
  } cases[] = {
      {u"C:\\a\\b", {u"C:\\a", u"C:\\a\\b"}},
      {u"C:\\a\\b\\", {u"C:\\a", u"C:\\a\\b"}},
      {u"C:\\", {}},
      {u"C:a\\b", {u"C:a", u"C:a\\b"}},
      {u"\\a\\b", {u"\\a", u"\\a\\b"}},
      {u"a\\b", {u"a", u"a\\b"}},
      {u"\\\\server\\share\\a\\b", {u"\\\\server\\share\\a", u"\\\\server\\share\\a\\b"}},
      {u"//server/share/a", {u"//server/share/a"}},
      {u"\\\\server\\share\\", {}},
      {u"\\\\server\\share", {}},
      {u"\\\\server", {}},
      {u"\\\\?\\C:\\a", {u"\\\\?\\C:\\a"}},
      {u"\\\\?\\UNC\\server\\share\\a", {u"\\\\?\\UNC\\server\\share\\a"}},
      {u"\\\\.\\Volume{1}\\a", {u"\\\\.\\Volume{1}\\a"}},
      // The work folder's doubled separators separate once.
      {u"\\\\srv\\perfiles\\ana\\Local\\\\Quorvane\\Brelca\\\\Wrk\\",
       {u"\\\\srv\\perfiles\\ana", u"\\\\srv\\perfiles\\ana\\Local", u"\\\\srv\\perfiles\\ana\\Local\\\\Quorvane",
        u"\\\\srv\\perfiles\\ana\\Local\\\\Quorvane\\Brelca", u"\\\\srv\\perfiles\\ana\\Local\\\\Quorvane\\Brelca\\\\Wrk"}},
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderLevels(c.path), c.levels) << fw::ToUtf8(c.path);
}

}  // namespace
}  // namespace os::tests
