// The diagnostics on the real Windows calls: the Wine user's folders, the
// development environment's windows, a start of the plug-in in debug mode
// and writes that must fail without damage.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "diagnostics/tests/viewer.h"
#include "diagnostics/uTrzDevLog.h"
#include "diagnostics/uTrzUtils.h"
#include "entry/datamodule/DNmWsinc.h"
#include "entry/startup/UCrearProceso.h"
#include "framework/exception.h"
#include "framework/headless_ui.h"
#include "host/Ugnproce.h"
#include "platform/os.h"
#include "platform/win32/owners.h"
#include "platform/win32/process.h"
#include "platform/win32/wide.h"
#include "testkit/scratch.h"

namespace diagnostics::tests {
namespace {

using testkit::At;
using testkit::FixedClock;
using testkit::ReadBytes;
using testkit::ScratchFolder;
using testkit::WriteBytes;

using os::win32::Wide;

const std::string kBom = "\xEF\xBB\xBF";

fw::String Env(const wchar_t* name) {
  wchar_t buffer[MAX_PATH * 2] = {};
  DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH * 2);
  return fw::String(reinterpret_cast<const char16_t*>(buffer), n);
}

std::filesystem::path Native(const fw::String& windowsPath) { return std::filesystem::path(windowsPath); }

fw::String Lower(fw::String s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

// A top-level window of its own class, freed at the end of the scope.
class TopWindow {
 public:
  TopWindow(const wchar_t* cls, const wchar_t* title) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    RegisterClassW(&wc);  // a second registration fails harmlessly
    hwnd_ = CreateWindowExW(0, cls, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  }
  ~TopWindow() { DestroyWindow(hwnd_); }
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

class DevelopmentEnvironment {
 public:
  DevelopmentEnvironment()
      : builder_(Wide(kIdeMainWindowClass), L"Proyecto1"), inspector_(Wide(kIdeInspectorClass), Wide(kIdeInspectorTitle)) {}

 private:
  TopWindow builder_, inspector_;
};

fw::String WorkLog() { return os::LocalAppDataFolder(false) + u"\\Quorvane\\Brelca\\Wrk\\QNmWsinc.log"; }

TEST(Win32Folders, TheLocalAppDataFolderIsTheWineUsers) {
  const fw::String folder = RutaCarpetaEspecial(kCsidlLocalAppData, false);
  const fw::String profile = Env(L"USERPROFILE");
  ASSERT_FALSE(profile.empty());
  EXPECT_EQ(Lower(folder), Lower(profile + u"\\AppData\\Local")) << fw::ToUtf8(folder);
  EXPECT_TRUE(std::filesystem::is_directory(Native(folder)));
  EXPECT_EQ(RutaDatosUsuario(u"", true), folder);
}

TEST(Win32Folders, RutaProductoCreatesQuorvaneBrelcaWrk) {
  const fw::String base = RutaCarpetaEspecial(kCsidlLocalAppData, false);
  std::error_code ec;
  std::filesystem::remove_all(Native(base + u"\\Quorvane"), ec);
  ASSERT_FALSE(std::filesystem::exists(Native(base + u"\\Quorvane")));
  EXPECT_EQ(RutaProducto(u"\\Wrk\\QNmWsinc.log"), base + u"\\\\Quorvane\\Brelca\\\\Wrk\\QNmWsinc.log");
  for (const char16_t* level : {u"\\Quorvane", u"\\Quorvane\\Brelca", u"\\Quorvane\\Brelca\\Wrk"}) {
    const fw::String p = base + level;
    const DWORD a = GetFileAttributesW(reinterpret_cast<const wchar_t*>(p.c_str()));
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << fw::ToUtf8(p);
  }
}

TEST(Win32DevelopmentEnvironment, NeedsBothWindows) {
  ASSERT_FALSE(IsDebuggerPresent());
  EXPECT_FALSE(EnEntornoDesarrollo());
  {
    TopWindow builder(Wide(kIdeMainWindowClass), L"");
    ASSERT_NE(builder.get(), nullptr);
    EXPECT_FALSE(EnEntornoDesarrollo()) << "only the main window";
    TopWindow other(Wide(kIdeInspectorClass), L"Inspector");
    EXPECT_FALSE(EnEntornoDesarrollo()) << "inspector with another title";
    TopWindow inspector(Wide(kIdeInspectorClass), Wide(kIdeInspectorTitle));
    ASSERT_NE(inspector.get(), nullptr);
    EXPECT_TRUE(EnEntornoDesarrollo());
  }
  {
    TopWindow inspector(Wide(kIdeInspectorClass), Wide(kIdeInspectorTitle));
    EXPECT_FALSE(EnEntornoDesarrollo()) << "only the inspector";
  }
  EXPECT_FALSE(EnEntornoDesarrollo());
}

void StartAndStopInDebugMode(const fw::String& password) {
  DevelopmentEnvironment ide;
  fw::HeadlessUi ui;
  fw::ScopedUi scoped(ui);
  FixedClock clock(At(2024, 3, 5, 14, 7, 9));
  host::gStNombProg.clear();
  entry::StartTexts texts;
  texts.user = u"usuario";
  texts.password = password;
  texts.clientVersion = u"1.0;2024-01-01";
  entry::Start(0, texts);
  EXPECT_TRUE(entry::DtmNmWsinc->grzDevLog->DebugMode());
  entry::Stop();
}

std::string SevenLines(const std::string& arg5, const std::string& arg6) {
  return kBom +
         "2024-03-05 14:07:09\r\n"
         "[14:07:09]Ingresa\r\n"
         "[14:07:09]Entra a : TFrmNmWsinc.FormCreate\r\n"
         "[14:07:09]ParamStr(5)" + arg5 + "\r\n"
         "[14:07:09]ParamStr(6)" + arg6 + "\r\n"
         "[14:07:09]QNmWsinc\r\n"
         "[14:07:09]pasa el inherited\r\n";
}

// What this process's own command line puts in the two traced lines.
std::string SevenLinesOfThisProcess() {
  return SevenLines(fw::ToUtf8(os::CommandLineArgument(5)), os::CommandLineArgument(6).empty() ? "" : "********");
}

TEST(Win32Start, InTheDevelopmentEnvironmentTheLogHoldsSevenLines) {
  std::error_code ec;
  std::filesystem::remove(Native(WorkLog()), ec);
  StartAndStopInDebugMode(u"secreto");
  EXPECT_EQ(ReadBytes(Native(WorkLog())), SevenLinesOfThisProcess());
}

TEST(Win32Start, ANormalStartWritesNoLog) {
  std::error_code ec;
  std::filesystem::remove(Native(WorkLog()), ec);
  fw::HeadlessUi ui;
  fw::ScopedUi scoped(ui);
  entry::Start(0, entry::StartTexts{});
  EXPECT_FALSE(entry::DtmNmWsinc->grzDevLog->DebugMode());
  entry::Stop();
  EXPECT_TRUE(std::filesystem::is_directory(Native(WorkLog()).parent_path()));
  EXPECT_FALSE(std::filesystem::exists(Native(WorkLog())));
}

// The host's command line, with a quoted folder that ends in a backslash
// after the program: a backslash-before-quote rule would make it and all
// that follows one argument.
const wchar_t kHostCommandLine[] =
    LR"("C:\Program Files\Host\Host.exe" "C:\Program Files\Host\" srv01 ana 12 usuario secreto)";

// Run as a child process by the test below, on the host's command line,
// started with the password VZ_DIAG_CHILD names ("-": none).
TEST(Win32StartChild, StartWithCredentialsOnTheCommandLine) {
  const fw::String password = Env(L"VZ_DIAG_CHILD");
  if (password.empty()) GTEST_SKIP() << "runs only as the child of the test below";
  const fw::String expected[] = {u"C:\\Program Files\\Host\\Host.exe", u"C:\\Program Files\\Host\\", u"srv01", u"ana",
                                 u"12", u"usuario", u"secreto", u""};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(os::CommandLineArgument(i), expected[i]) << "argument " << i;
  StartAndStopInDebugMode(password == u"-" ? fw::String() : password);
}

// Runs this program again on the command line given, as a host started it,
// running only the child case named; its own options go by the environment
// (variable = value), since its command line is the host's. The child's
// exit code.
DWORD RunChild(const wchar_t* line, const wchar_t* filter, const wchar_t* variable, const wchar_t* value) {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  SetEnvironmentVariableW(variable, value);
  SetEnvironmentVariableW(L"GTEST_FILTER", filter);
  SetEnvironmentVariableW(L"GTEST_BRIEF", L"1");
  const os::win32::UniqueKernelHandle child = os::win32::StartProcess(line, {.program = exe});
  const DWORD startError = GetLastError();
  SetEnvironmentVariableW(variable, nullptr);
  SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
  SetEnvironmentVariableW(L"GTEST_BRIEF", nullptr);
  EXPECT_TRUE(child) << "CreateProcessW failed: " << startError;
  return child ? os::win32::WaitForExit(child, 120000) : ~0u;
}

// Run as a child process by the test below: the start gets the password the
// command line carries, in the fifth place, quoted as a program in C quotes
// it.
TEST(Win32StartChild, StartWithAQuotedPassword) {
  const fw::String password = Env(L"VZ_DIAG_QUOTED");
  if (password.empty()) GTEST_SKIP() << "runs only as the child of the test below";
  StartAndStopInDebugMode(password);
}

// Quotes, backslashes, blanks and letters beyond ASCII: the framework reads
// another copy of the password than the host did, and the log shows neither.
TEST(Win32Start, AQuotedPasswordIsMaskedHoweverTheHostQuotedIt) {
  struct Case {
    const wchar_t* password;
    const wchar_t* quoted;  // as it stands in the line
    const char* framework;  // the framework's copy, which must not show either
  } cases[] = {
      {LR"(Zq8"Quote)", LR"("Zq8\"Quote")", R"(Zq8\Quote)"},
      {LR"(pw\)", LR"("pw\\")", R"(pw\\)"},
      {L"mi clave", L"\"mi clave\"", "mi clave"},
      {L"contraseña€", L"contraseña€", "contraseña€"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fw::ToUtf8(os::win32::FromWide(c.password)));
    std::error_code ec;
    std::filesystem::remove(Native(WorkLog()), ec);
    const std::wstring line = std::wstring(LR"("C:\Host\Host.exe" srv01 ana 12 usuario )") + c.quoted + L" fin";
    ASSERT_EQ(RunChild(line.c_str(), L"Win32StartChild.StartWithAQuotedPassword", L"VZ_DIAG_QUOTED", c.password), 0u)
        << "the child's test failed";
    const std::string bytes = ReadBytes(Native(WorkLog()));
    EXPECT_NE(bytes.find("[14:07:09]ParamStr(5)********\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find(fw::ToUtf8(os::win32::FromWide(c.password))), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find(c.framework), std::string::npos) << bytes;
  }
}

// The host's command line carries the password also when the start got none
// or another one: the log never shows it.
TEST(Win32Start, TheHostsCommandLineIsTracedAndItsPasswordMasked) {
  for (const wchar_t* startPassword : {L"secreto", L"-", L"otra"}) {
    SCOPED_TRACE(fw::ToUtf8(os::win32::FromWide(startPassword)));
    std::error_code ec;
    std::filesystem::remove(Native(WorkLog()), ec);
    ASSERT_EQ(RunChild(kHostCommandLine, L"Win32StartChild.StartWithCredentialsOnTheCommandLine", L"VZ_DIAG_CHILD",
                       startPassword),
              0u)
        << "the child's test failed";
    const std::string bytes = ReadBytes(Native(WorkLog()));
    EXPECT_EQ(bytes, SevenLines("usuario", "********"));
    EXPECT_EQ(bytes.find("secreto"), std::string::npos);
  }
}

// A viewer that follows the log of an earlier run holds it open: a start in
// debug mode still works, and the viewer sees the new log.
TEST(Win32Start, AViewerFollowingTheLogDoesNotStopADebugStart) {
  std::filesystem::create_directories(Native(WorkLog()).parent_path());
  WriteBytes(Native(WorkLog()), kBom + "2024-03-04 09:00:00\r\n[09:00:00]Ingresa de la corrida anterior\r\n");
  tests::Viewer viewer(WorkLog());
  ASSERT_TRUE(viewer.Holding());
  StartAndStopInDebugMode(u"secreto");
  const std::string expected = SevenLinesOfThisProcess();
  EXPECT_EQ(ReadBytes(Native(WorkLog())), expected);
  EXPECT_EQ(viewer.Read(), expected);
  for (const auto& e : std::filesystem::directory_iterator(Native(WorkLog()).parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path().string();
}

TEST(Win32TextFile, AFileHeldOpenKeepsItsContentAndTheErrorIsRaised) {
  ScratchFolder dir;
  WriteBytes(dir.NativePath(u"abierto.txt"), "anterior\r\n");
  const fw::String path = dir(u"abierto.txt");
  // Shared with nobody: a plain rewrite fails too.
  os::win32::UniqueFile held(CreateFileW(os::win32::Wide(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
  ASSERT_TRUE(held);
  EXPECT_THROW(GuardarTextoArchivo(u"nuevo", path, true, false, false), fw::Exception);
  EXPECT_THROW(GuardarTextoArchivo(u"nuevo", path, true, false, true), fw::Exception) << "append reads it first";
  held.reset();
  EXPECT_EQ(ReadBytes(dir.NativePath(u"abierto.txt")), "anterior\r\n");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "no temporary file is left over";
  // Once it is free the same write goes through.
  GuardarTextoArchivo(u"nuevo", path, true, false, false);
  EXPECT_EQ(ReadBytes(dir.NativePath(u"abierto.txt")), kBom + "nuevo\r\n");
}

TEST(Win32DevLog, ShowLogDoesNothingWithoutTheFile) {
  ScratchFolder dir;
  TrzDevLog log(nullptr);
  log.SetDebugMode(true);
  log.SetArchivo(dir(u"no_existe.log"));
  log.ShowLog();
  EXPECT_FALSE(std::filesystem::exists(dir.NativePath(u"no_existe.log")));
}

}  // namespace
}  // namespace diagnostics::tests
