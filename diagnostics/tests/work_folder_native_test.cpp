// The work folder and the file helpers with the local application-data
// folder pointed at a scratch folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

#include "diagnostics/tests/test_support.h"
#include "diagnostics/uTrzUtils.h"
#include "framework/exception.h"
#include "platform/posix/testing.h"

namespace diagnostics {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override { setenv("LOCALAPPDATA", fw::ToUtf8(local.text()).c_str(), 1); }
  void TearDown() override { unsetenv("LOCALAPPDATA"); }
  ScratchFolder local;
};

TEST_F(WorkFolder, RutaDatosUsuarioJoinsWithOneSeparatorAndCreatesOnRequest) {
  EXPECT_EQ(RutaCarpetaEspecial(kCsidlLocalAppData, false), local.text());
  EXPECT_EQ(RutaCarpetaEspecial(26, false), u"") << "other folders are unknown here";
  EXPECT_EQ(RutaDatosUsuario(u"", true), local.text());
  EXPECT_EQ(RutaDatosUsuario(u"a\\b\\f.txt", false), local.text() + u"\\a\\b\\f.txt");
  EXPECT_FALSE(std::filesystem::exists(local.native(u"a")));
  EXPECT_EQ(RutaDatosUsuario(u"\\a\\b\\f.txt", true), local.text() + u"\\\\a\\b\\f.txt");
  EXPECT_TRUE(std::filesystem::is_directory(local.native(u"a\\b")));
  EXPECT_FALSE(std::filesystem::exists(local.native(u"a\\b\\f.txt")));
}

TEST_F(WorkFolder, RutaProductoOfTheLogPathCreatesEveryLevel) {
  EXPECT_EQ(RutaProducto(u"\\Wrk\\QNmWsinc.log"), local.text() + u"\\\\Quorvane\\Brelca\\\\Wrk\\QNmWsinc.log");
  EXPECT_TRUE(std::filesystem::is_directory(local.native(u"Quorvane\\Brelca\\Wrk")));
  // Again, with everything in place.
  EXPECT_EQ(RutaProducto(u"\\Wrk\\QNmWsinc.log"), local.text() + u"\\\\Quorvane\\Brelca\\\\Wrk\\QNmWsinc.log");
}

TEST_F(WorkFolder, GuardarTextoArchivoBelowTheUserFolder) {
  const fw::String path = GuardarTextoArchivo(u"x", u"\\Quorvane\\Brelca\\Wrk\\a.log", true, true, false);
  EXPECT_EQ(path, local.text() + u"\\\\Quorvane\\Brelca\\Wrk\\a.log");
  EXPECT_EQ(ReadBytes(local.native(u"Quorvane\\Brelca\\Wrk\\a.log")), "\xEF\xBB\xBF" "x\r\n");
}

TEST_F(WorkFolder, AFileThatCannotBeWrittenWholeStaysAsItWas) {
  const fw::String path = local(u"viejo.txt");
  WriteBytes(local.native(u"viejo.txt"), "contenido anterior\r\n");
  // A file size limit stands in for a full disk.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  bool raised = false;
  try {
    GuardarTextoArchivo(fw::String(1000, u'x'), path, true, false, false);
  } catch (const fw::Exception&) {
    raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadBytes(local.native(u"viejo.txt")), "contenido anterior\r\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(local.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"viejo.txt"}) << "the temporary file is removed";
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
      {{{u"TAppBuilder", u"Proyecto"}}, false},
      {{{u"TPropertyInspector", u"Object Inspector"}}, false},
      {{{u"TAppBuilder", u""}, {u"TPropertyInspector", u"Inspector"}}, false},
      {{{u"TAppBuilder", u""}, {u"Notepad", u"Object Inspector"}}, false},
      {{{u"TAppBuilder", u""}, {u"TPropertyInspector", u"Object Inspector"}}, true},
      {{{u"TPropertyInspector", u"Object Inspector"}, {u"TAppBuilder", u"Proyecto"}}, true},
  };
  for (const auto& c : cases) {
    os::testing::SetTopLevelWindows(c.windows);
    EXPECT_EQ(EnEntornoDesarrollo(), c.expected) << "with " << c.windows.size() << " windows";
  }
  os::testing::SetTopLevelWindows({});
}

}  // namespace
}  // namespace diagnostics
