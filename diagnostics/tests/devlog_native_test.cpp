// The developer log on its work folder, and a start of the plug-in under the
// development environment, with the desktop and the command line set here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "diagnostics/uTrzDevLog.h"
#include "diagnostics/uTrzUtils.h"
#include "entry/datamodule/DNmWsinc.h"
#include "entry/startup/UCrearProceso.h"
#include "framework/forms.h"
#include "host/Ugnproce.h"
#include "platform/posix/testing.h"
#include "testkit/scratch.h"

namespace diagnostics::tests {
namespace {

using testkit::At;
using testkit::FixedClock;
using testkit::ReadBytes;
using testkit::ScratchFolder;
using testkit::WriteBytes;

class WorkFolderLog : public ::testing::Test {
 protected:
  void SetUp() override { setenv("LOCALAPPDATA", fw::ToUtf8(local.Text()).c_str(), 1); }
  void TearDown() override {
    unsetenv("LOCALAPPDATA");
    os::posix::SetTopLevelWindows({});
    os::posix::SetCommandLine(std::nullopt);
    os::posix::OpenedFiles().clear();
  }
  ScratchFolder local;
  FixedClock clock{At(2024, 3, 5, 14, 7, 9)};
  const std::string kBom = "\xEF\xBB\xBF";
};

TEST_F(WorkFolderLog, SetRutaArchivoSetsThePathAndMakesTheFolderInAnyMode) {
  TrzDevLog log(nullptr);
  log.setRutaArchivo(u"  QNmWsinc ");
  EXPECT_EQ(log.Archivo(), local.Text() + u"\\\\Quorvane\\Brelca\\\\Wrk\\QNmWsinc.log");
  EXPECT_TRUE(std::filesystem::is_directory(local.NativePath(u"Quorvane\\Brelca\\Wrk")));
  EXPECT_FALSE(std::filesystem::exists(local.NativePath(u"Quorvane\\Brelca\\Wrk\\QNmWsinc.log")));
}

TEST_F(WorkFolderLog, GuardarLogWithACodeWritesIntoTheWorkFolderAndRepointsArchivo) {
  TrzDevLog log(nullptr);
  log.setRutaArchivo(u"QNmWsinc");
  const fw::String twoDoubled = log.Archivo();
  log.SetDebugMode(true);
  log.Add(u"Ingresa").GuardarLog(u"QNmWsinc");
  EXPECT_EQ(log.Archivo(), local.Text() + u"\\\\Quorvane\\Brelca\\Wrk\\QNmWsinc.log");
  EXPECT_NE(log.Archivo(), twoDoubled);
  EXPECT_EQ(ReadBytes(local.NativePath(u"Quorvane\\Brelca\\Wrk\\QNmWsinc.log")),
            kBom + "2024-03-05 14:07:09\r\n[14:07:09]Ingresa\r\n");
  // Both texts name the same file: a save through the other one rewrites it.
  log.SetArchivo(twoDoubled);
  log.Add(u"otra").GuardarLog(u"");
  EXPECT_EQ(ReadBytes(local.NativePath(u"Quorvane\\Brelca\\Wrk\\QNmWsinc.log")),
            kBom + "2024-03-05 14:07:09\r\n[14:07:09]Ingresa\r\n[14:07:09]otra\r\n");
}

TEST_F(WorkFolderLog, GuardarLogWithABlankCodeWritesTheFileNamedDotLog) {
  TrzDevLog log(nullptr);
  log.SetDebugMode(true);
  log.Add(u"x").GuardarLog(u"   ");
  EXPECT_EQ(log.Archivo(), local.Text() + u"\\\\Quorvane\\Brelca\\Wrk\\.log");
  EXPECT_TRUE(std::filesystem::is_regular_file(local.NativePath(u"Quorvane\\Brelca\\Wrk\\.log")));
}

TEST_F(WorkFolderLog, ShowLogOpensAnExistingFileInDebugModeOnly) {
  TrzDevLog log(nullptr);
  log.setRutaArchivo(u"QNmWsinc");
  log.SetDebugMode(true);
  log.ShowLog();
  EXPECT_TRUE(os::posix::OpenedFiles().empty()) << "no file yet";
  log.Add(u"x").GuardarLog(u"");
  log.SetDebugMode(false);
  log.ShowLog();
  EXPECT_TRUE(os::posix::OpenedFiles().empty()) << "debug mode off";
  log.SetDebugMode(true);
  log.ShowLog();
  EXPECT_EQ(os::posix::OpenedFiles(), std::vector<fw::String>{log.Archivo()});
}

void DebugStartLog(const fw::String& password, const std::vector<fw::String>& commandLine) {
  os::posix::SetTopLevelWindows({{kIdeMainWindowClass, u"Proyecto"}, {kIdeInspectorClass, kIdeInspectorTitle}});
  os::posix::SetCommandLine(commandLine);
  host::gStNombProg.clear();
  entry::StartTexts texts;
  texts.user = u"usuario";
  texts.password = password;
  texts.clientVersion = u"1.0;2024-01-01";
  entry::Start(0x1234, texts);
  EXPECT_TRUE(entry::DtmNmWsinc->grzDevLog->DebugMode());
  entry::Stop();
}

TEST_F(WorkFolderLog, AStartUnderTheDevelopmentEnvironmentWritesItsSevenLines) {
  DebugStartLog(u"secreto", {u"host.exe", u"a", u"b", u"c", u"d", u"usuario", u"secreto"});
  EXPECT_EQ(ReadBytes(local.NativePath(u"Quorvane\\Brelca\\Wrk\\QNmWsinc.log")),
            kBom +
                "2024-03-05 14:07:09\r\n"
                "[14:07:09]Ingresa\r\n"
                "[14:07:09]Entra a : TFrmNmWsinc.FormCreate\r\n"
                "[14:07:09]ParamStr(5)usuario\r\n"
                "[14:07:09]ParamStr(6)********\r\n"
                "[14:07:09]QNmWsinc\r\n"
                "[14:07:09]pasa el inherited\r\n");
}

// The host's command line may carry a password the start was not given, or
// another one: its place is masked all the same.
TEST_F(WorkFolderLog, ThePasswordsPlaceOnTheCommandLineIsMaskedWhateverTheStartGot) {
  for (const char16_t* start : {u"", u"otra", u"S3cr3t"}) {
    SCOPED_TRACE(fw::ToUtf8(start));
    DebugStartLog(start, {u"host.exe", u"a", u"b", u"c", u"d", u"usuario", u"S3cr3t-Pw!"});
    const std::string bytes = ReadBytes(local.NativePath(u"Quorvane\\Brelca\\Wrk\\QNmWsinc.log"));
    EXPECT_NE(bytes.find("[14:07:09]ParamStr(5)usuario\r\n[14:07:09]ParamStr(6)********\r\n"), std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.find("S3cr3t"), std::string::npos) << bytes;
  }
}

TEST_F(WorkFolderLog, MissingArgumentsAndAnEmptyPasswordAreTracedAsTheyAre) {
  DebugStartLog(u"", {u"host.exe", u"a", u"b", u"c", u"d", u"usuario"});
  const std::string bytes = ReadBytes(local.NativePath(u"Quorvane\\Brelca\\Wrk\\QNmWsinc.log"));
  EXPECT_NE(bytes.find("[14:07:09]ParamStr(5)usuario\r\n[14:07:09]ParamStr(6)\r\n"), std::string::npos) << bytes;
}

TEST_F(WorkFolderLog, ANormalStartMakesTheFolderAndWritesNothing) {
  os::posix::SetCommandLine(std::vector<fw::String>{u"host.exe"});
  entry::StartTexts texts;
  entry::Start(0x1234, texts);
  ASSERT_NE(entry::DtmNmWsinc, nullptr);
  diagnostics::TrzDevLog* log = entry::DtmNmWsinc->grzDevLog;
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(log->DebugMode());
  EXPECT_FALSE(log->HayLog());
  EXPECT_EQ(log->Owner(), entry::DtmNmWsinc);
  EXPECT_EQ(log->Archivo(), local.Text() + u"\\\\Quorvane\\Brelca\\\\Wrk\\QNmWsinc.log");
  entry::Stop();
  EXPECT_TRUE(std::filesystem::is_directory(local.NativePath(u"Quorvane\\Brelca\\Wrk")));
  EXPECT_TRUE(std::filesystem::is_empty(local.NativePath(u"Quorvane\\Brelca\\Wrk")));
}

}  // namespace
}  // namespace diagnostics::tests
