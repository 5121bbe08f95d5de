// The work folder and the file helpers with the local application-data
// folder pointed at a scratch folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

#include "diagnostics/uTrzUtils.h"
#include "framework/exception.h"
#include "platform/posix/testing.h"
#include "testkit/scratch.h"

namespace diagnostics::tests {
namespace {

using testkit::ReadBytes;
using testkit::ScratchFolder;
using testkit::WriteBytes;

class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override { setenv("LOCALAPPDATA", fw::ToUtf8(local.Text()).c_str(), 1); }
  void TearDown() override { unsetenv("LOCALAPPDATA"); }
  ScratchFolder local;
};

TEST_F(WorkFolder, RutaDatosUsuarioJoinsWithOneSeparatorAndCreatesOnRequest) {
  EXPECT_EQ(RutaCarpetaEspecial(kCsidlLocalAppData, false), local.Text());
  EXPECT_EQ(RutaCarpetaEspecial(26, false), u"") << "other folders are unknown here";
  EXPECT_EQ(RutaDatosUsuario(u"", true), local.Text());
  EXPECT_EQ(RutaDatosUsuario(u"a\\b\\f.txt", false), local.Text() + u"\\a\\b\\f.txt");
  EXPECT_FALSE(std::filesystem::exists(local.NativePath(u"a")));
  EXPECT_EQ(RutaDatosUsuario(u"\\a\\b\\f.txt", true), local.Text() + u"\\\\a\\b\\f.txt");
  EXPECT_TRUE(std::filesystem::is_directory(local.NativePath(u"a\\b")));
  EXPECT_FALSE(std::filesystem::exists(local.NativePath(u"a\\b\\f.txt")));
}

TEST_F(WorkFolder, RutaProductoOfTheLogPathCreatesEveryLevel) {
  EXPECT_EQ(RutaProducto(u"\\Wrk\\QNmWsinc.log"), local.Text() + u"\\\\Quorvane\\Brelca\\\\Wrk\\QNmWsinc.log");
  EXPECT_TRUE(std::filesystem::is_directory(local.NativePath(u"Quorvane\\Brelca\\Wrk")));
  // Again, with everything in place.
  EXPECT_EQ(RutaProducto(u"\\Wrk\\QNmWsinc.log"), local.Text() + u"\\\\Quorvane\\Brelca\\\\Wrk\\QNmWsinc.log");
}

// The local application-data folder on a share: what lies below the share is
// made, level by level. Here the scratch folder stands for the share: its
// path's first level is the server's name.
TEST_F(WorkFolder, OnAShareTheLevelsBelowTheShareAreMade) {
  fw::String share = u"\\" + local.Text();
  for (auto& c : share)
    if (c == u'/') c = u'\\';
  setenv("LOCALAPPDATA", fw::ToUtf8(share + u"\\ana\\Local").c_str(), 1);
  EXPECT_EQ(RutaProducto(u"\\Wrk\\QNmWsinc.log"), share + u"\\ana\\Local\\\\Quorvane\\Brelca\\\\Wrk\\QNmWsinc.log");
  EXPECT_TRUE(std::filesystem::is_directory(local.NativePath(u"ana\\Local\\Quorvane\\Brelca\\Wrk")));
}

TEST_F(WorkFolder, GuardarTextoArchivoBelowTheUserFolder) {
  const fw::String path = GuardarTextoArchivo(u"x", u"\\Quorvane\\Brelca\\Wrk\\a.log", true, true, false);
  EXPECT_EQ(path, local.Text() + u"\\\\Quorvane\\Brelca\\Wrk\\a.log");
  EXPECT_EQ(ReadBytes(local.NativePath(u"Quorvane\\Brelca\\Wrk\\a.log")), "\xEF\xBB\xBF" "x\r\n");
}

// A file size limit stands in for a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  void (*previous_)(int);
  rlimit saved_{};
};

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

TEST_F(WorkFolder, AFileThatCannotBeWrittenWholeStaysAsItWas) {
  const fw::String path = local(u"viejo.txt");
  WriteBytes(local.NativePath(u"viejo.txt"), "contenido anterior\r\n");
  {
    FileSizeLimit full(64);
    EXPECT_THROW(GuardarTextoArchivo(fw::String(1000, u'x'), path, true, false, false), fw::Exception);
  }
  EXPECT_EQ(ReadBytes(local.NativePath(u"viejo.txt")), "contenido anterior\r\n");
  EXPECT_EQ(Names(local.Path()), std::vector<std::string>{"viejo.txt"}) << "the temporary file is removed";
}

// A viewer that opens the file after the save found it free: the replace
// alone is refused, and the content goes in place all the same.
TEST_F(WorkFolder, AReplaceRefusedAtTheLastMomentFallsBackToARewrite) {
  const fw::String path = local(u"traza.log");
  WriteBytes(local.NativePath(u"traza.log"), "una linea anterior mas larga\r\n");
  std::ifstream reader(local.NativePath(u"traza.log"), std::ios::binary);
  os::posix::RefuseReplace(path, false);
  GuardarTextoArchivo(u"nueva", path, true, false, false);
  os::posix::AllowReplace(path);
  EXPECT_EQ(ReadBytes(local.NativePath(u"traza.log")), "\xEF\xBB\xBFnueva\r\n");
  const std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "\xEF\xBB\xBFnueva\r\n") << "written over, not replaced";
  EXPECT_EQ(Names(local.Path()), std::vector<std::string>{"traza.log"}) << "the temporary file is removed";
}

TEST_F(WorkFolder, ARewriteInPlaceThatFailsRaisesAndLeavesNoTemporaryFile) {
  for (bool seenBeforehand : {true, false}) {
    const fw::String path = local(u"traza.log");
    WriteBytes(local.NativePath(u"traza.log"), "anterior\r\n");
    os::posix::RefuseReplace(path, seenBeforehand);
    {
      // Room for the temporary file's first bytes, not for the whole text.
      FileSizeLimit full(64);
      EXPECT_THROW(GuardarTextoArchivo(fw::String(1000, u'x'), path, true, false, false), fw::Exception);
    }
    os::posix::AllowReplace(path);
    EXPECT_EQ(Names(local.Path()), std::vector<std::string>{"traza.log"}) << seenBeforehand;
  }
}

TEST(WorkFolderUnknown, NothingIsMadeAtTheRootWhenTheFolderIsUnknown) {
  unsetenv("LOCALAPPDATA");
  EXPECT_EQ(RutaDatosUsuario(u"\\x\\y.txt", true), u"");
  EXPECT_EQ(RutaProducto(u"\\Wrk\\QNmWsinc.log"), u"");
  EXPECT_THROW(GuardarTextoArchivo(u"x", u"\\Quorvane\\z.log", true, true, false), fw::Exception);
  EXPECT_FALSE(std::filesystem::exists("/Quorvane"));
  EXPECT_FALSE(std::filesystem::exists("/x"));
}

TEST(EnEntornoDesarrollo, NeedsBothWindowsOfTheDevelopmentEnvironment) {
  using W = std::vector<std::pair<fw::String, fw::String>>;
  struct Case {
    W windows;
    bool expected;
  };
  const Case cases[] = {
      {{}, false},
      {{{kIdeMainWindowClass, u"Proyecto"}}, false},
      {{{kIdeInspectorClass, kIdeInspectorTitle}}, false},
      {{{kIdeMainWindowClass, u""}, {kIdeInspectorClass, u"Inspector"}}, false},
      {{{kIdeMainWindowClass, u""}, {u"Notepad", kIdeInspectorTitle}}, false},
      {{{kIdeMainWindowClass, u""}, {kIdeInspectorClass, kIdeInspectorTitle}}, true},
      {{{kIdeInspectorClass, kIdeInspectorTitle}, {kIdeMainWindowClass, u"Proyecto"}}, true},
  };
  for (const auto& c : cases) {
    os::posix::SetTopLevelWindows(c.windows);
    EXPECT_EQ(EnEntornoDesarrollo(), c.expected) << "with " << c.windows.size() << " windows";
  }
  os::posix::SetTopLevelWindows({});
}

}  // namespace
}  // namespace diagnostics::tests
