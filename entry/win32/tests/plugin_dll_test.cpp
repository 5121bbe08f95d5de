// The real VUzEdida.odql, loaded by name and called through every export the
// way a host does.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <string>

#include "entry/win32/exports.h"
#include "entry/win32/tests/host_thunk.h"

namespace {

using entry::win32::tests::CallAsHost;
using entry::win32::tests::Conv;

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class PluginDll : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module = LoadLibraryW(L"VUzEdida.odql");
    ASSERT_NE(module, nullptr) << "LoadLibrary failed: " << GetLastError();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VzTestHostTasks";
    RegisterClassW(&wc);
    tasks = CreateWindowExW(0, wc.lpszClassName, L"tareas", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                            wc.hInstance, nullptr);
    ASSERT_NE(tasks, nullptr);
  }
  static void TearDownTestSuite() {
    DestroyWindow(tasks);
    FreeLibrary(module);
  }
  void TearDown() override { Stop(); }

  static FARPROC Fn(const char* name) {
    FARPROC f = GetProcAddress(module, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  static entry::win32::tests::Call Stop() {
    auto c = CallAsHost(Conv::Register, Fn("QOpUnLoadDll"), {});
    EXPECT_TRUE(c.returned);
    EXPECT_EQ(c.out.stackDelta, 0);
    return c;
  }
  static void ExpectClean(const entry::win32::tests::Call& c, const char* what) {
    EXPECT_TRUE(c.returned) << what << " raised 0x" << std::hex << c.out.code;
    EXPECT_EQ(c.out.stackDelta, 0) << what;
    EXPECT_TRUE(c.RegistersKept()) << what;
  }
  static SIZE ClientSize(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  // QOpLoadDll: the window handle and eight automation strings.
  static entry::win32::tests::Call StartWithBstrs(HWND owner, const wchar_t* parameters, const wchar_t* version) {
    const wchar_t* texts[8] = {L"tcp", L"alias", L"srv01", L"ana", L"secreto", L"12", parameters, version};
    BSTR b[8];
    for (int i = 0; i < 8; ++i) b[i] = SysAllocString(texts[i]);
    auto u = [&](int i) { return reinterpret_cast<std::uintptr_t>(b[i]); };
    auto c = CallAsHost(Conv::Register, Fn("QOpLoadDll"),
                        {reinterpret_cast<std::uintptr_t>(owner), u(0), u(1), u(2), u(3), u(4), u(5), u(6), u(7)});
    // The caller's strings are the caller's: still whole after the call.
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(std::wstring(b[i], SysStringLen(b[i])), texts[i]);
      SysFreeString(b[i]);
    }
    return c;
  }
  static entry::win32::tests::Call StartWide(HWND owner, std::initializer_list<const wchar_t*> texts) {
    std::vector<std::uintptr_t> a{reinterpret_cast<std::uintptr_t>(owner)};
    for (auto t : texts) a.push_back(reinterpret_cast<std::uintptr_t>(t));
    return CallAsHost(Conv::Stdcall, Fn("QOpLoadDllW"),
                      {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
  }

  static HMODULE module;
  static HWND tasks;
};
HMODULE PluginDll::module = nullptr;
HWND PluginDll::tasks = nullptr;

TEST_F(PluginDll, ExportsExactlyTheTwelveNames) {
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  std::set<std::string> found;
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) found.insert(reinterpret_cast<const char*>(base + names[i]));
  const std::set<std::string> expected{"QOpLoadDll",       "QOpLoadDllW",       "QOpUnLoadDll",     "CambiarTamano",
                                       "CambiarTamanoW",   "CambiarAltura",     "getServerGuidNet", "getServerGuidNetW",
                                       "getServerNameNet", "getServerNameNetW", "getServerPublicT", "getServerPublicTW"};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(exp->NumberOfFunctions, 12u);
}

TEST_F(PluginDll, ImportsOnlyWindowsSystemLibraries) {
  const std::set<std::string> system{"kernel32.dll", "user32.dll", "gdi32.dll",  "comctl32.dll", "comdlg32.dll",
                                     "ole32.dll",    "oleaut32.dll", "shell32.dll", "msvcrt.dll", "advapi32.dll"};
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int count = 0;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d, ++count) {
    std::string name = reinterpret_cast<const char*>(base + d->Name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_TRUE(system.count(name)) << name;
  }
  EXPECT_GT(count, 0);
}

TEST_F(PluginDll, IdentityQueriesInBothConventions) {
  const struct {
    const char *reg, *wide;
    const wchar_t* value;
  } queries[] = {{"getServerGuidNet", "getServerGuidNetW", L"{A7145E4F-972F-4E7A-8D81-A3D9740C2525}"},
                 {"getServerNameNet", "getServerNameNetW", L"QNmWsincBD.QNmWsinc"},
                 {"getServerPublicT", "getServerPublicTW", L"eacf0399cba7154a"}};
  for (const auto& q : queries) {
    SCOPED_TRACE(q.reg);
    // An automation string variable: the old content is replaced by a new copy.
    BSTR variable = SysAllocString(L"old content");
    auto c = CallAsHost(Conv::Register, Fn(q.reg), {reinterpret_cast<std::uintptr_t>(&variable)});
    ExpectClean(c, q.reg);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(std::wstring(variable, SysStringLen(variable)), q.value);
    BSTR first = variable;
    BSTR mine = SysAllocString(first);  // keep a copy; the next call frees first
    c = CallAsHost(Conv::Register, Fn(q.reg), {reinterpret_cast<std::uintptr_t>(&variable)});
    ExpectClean(c, q.reg);
    EXPECT_EQ(std::wstring(variable, SysStringLen(variable)), q.value);
    SysFreeString(mine);
    SysFreeString(variable);

    // A wide pointer variable: one constant address, also the result.
    const wchar_t* p1 = nullptr;
    const wchar_t* p2 = nullptr;
    c = CallAsHost(Conv::Stdcall, Fn(q.wide), {reinterpret_cast<std::uintptr_t>(&p1)});
    ExpectClean(c, q.wide);
    EXPECT_EQ(c.out.result, reinterpret_cast<std::uintptr_t>(p1));
    c = CallAsHost(Conv::Stdcall, Fn(q.wide), {reinterpret_cast<std::uintptr_t>(&p2)});
    ExpectClean(c, q.wide);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(std::wstring(p1), q.value);
  }
}

TEST_F(PluginDll, StartResizeAndStopInTheRegisterConvention) {
  auto c = StartWithBstrs(tasks, L"x \"AND a = 1\"", L"7.1;2024-05-02");
  ExpectClean(c, "QOpLoadDll");
  HWND form = reinterpret_cast<HWND>(c.out.result);
  ASSERT_TRUE(IsWindow(form));
  EXPECT_EQ(GetWindow(form, GW_OWNER), tasks);

  c = CallAsHost(Conv::Register, Fn("CambiarTamano"), {640, 480});
  ExpectClean(c, "CambiarTamano");
  EXPECT_EQ(ClientSize(form).cx, 640);
  EXPECT_EQ(ClientSize(form).cy, 480);
  c = CallAsHost(Conv::Register, Fn("CambiarAltura"), {300});
  ExpectClean(c, "CambiarAltura");
  EXPECT_EQ(ClientSize(form).cx, 640);
  EXPECT_EQ(ClientSize(form).cy, 300);

  ExpectClean(Stop(), "QOpUnLoadDll");
  EXPECT_FALSE(IsWindow(form));
  ExpectClean(Stop(), "QOpUnLoadDll again");
}

TEST_F(PluginDll, TextResizeFailsWithoutTouchingTheForm) {
  auto c = StartWide(tasks, {L"tcp", L"alias", L"srv", L"ana", L"pw", L"12", L"", L"1;2"});
  ExpectClean(c, "QOpLoadDllW");
  HWND form = reinterpret_cast<HWND>(c.out.result);
  c = CallAsHost(Conv::Stdcall, Fn("CambiarTamanoW"), {reinterpret_cast<std::uintptr_t>(L"700"),
                                                      reinterpret_cast<std::uintptr_t>(L"500")});
  ExpectClean(c, "CambiarTamanoW");
  EXPECT_EQ(ClientSize(form).cx, 700);
  EXPECT_EQ(ClientSize(form).cy, 500);

  c = CallAsHost(Conv::Stdcall, Fn("CambiarTamanoW"), {reinterpret_cast<std::uintptr_t>(L"800"),
                                                      reinterpret_cast<std::uintptr_t>(L"6oo")});
  ASSERT_FALSE(c.returned);
  EXPECT_EQ(c.out.code, entry::win32::kPluginFailure);
  ASSERT_NE(c.Message(), nullptr);
  EXPECT_EQ(std::wstring(c.Message()).size(), c.out.info1);
  EXPECT_NE(std::wstring(c.Message()).find(L"6oo"), std::wstring::npos) << Narrow(c.Message());
  EXPECT_EQ(ClientSize(form).cx, 700);
  EXPECT_EQ(ClientSize(form).cy, 500);

  // The plug-in goes on working after the failure.
  c = CallAsHost(Conv::Stdcall, Fn("CambiarTamanoW"), {reinterpret_cast<std::uintptr_t>(L"650"), 0});
  EXPECT_FALSE(c.returned);  // a null text is empty, and empty is no integer
  c = CallAsHost(Conv::Register, Fn("CambiarTamano"), {610, 410});
  ExpectClean(c, "CambiarTamano");
  EXPECT_EQ(ClientSize(form).cx, 610);
}

TEST_F(PluginDll, WideStartTakesNullTextsAndRestartsWithANewForm) {
  auto c = StartWide(tasks, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  ExpectClean(c, "QOpLoadDllW");
  HWND first = reinterpret_cast<HWND>(c.out.result);
  ASSERT_TRUE(IsWindow(first));
  Stop();
  EXPECT_FALSE(IsWindow(first));

  c = StartWide(tasks, {L"tcp", L"alias", L"srv", L"ana", L"pw", L"12", L"   ", L"7"});
  ExpectClean(c, "QOpLoadDllW again");
  HWND second = reinterpret_cast<HWND>(c.out.result);
  ASSERT_TRUE(IsWindow(second));
  EXPECT_EQ(GetWindow(second, GW_OWNER), tasks);
  ExpectClean(CallAsHost(Conv::Register, Fn("CambiarTamano"), {500, 400}), "CambiarTamano");
  EXPECT_EQ(ClientSize(second).cx, 500);
}

TEST_F(PluginDll, ResizeBeforeAStartDoesNothing) {
  ExpectClean(CallAsHost(Conv::Register, Fn("CambiarTamano"), {500, 400}), "CambiarTamano");
  ExpectClean(CallAsHost(Conv::Register, Fn("CambiarAltura"), {400}), "CambiarAltura");
  ExpectClean(CallAsHost(Conv::Stdcall, Fn("CambiarTamanoW"),
                         {reinterpret_cast<std::uintptr_t>(L"1"), reinterpret_cast<std::uintptr_t>(L"2")}),
              "CambiarTamanoW");
}

// A task window that is no window: the form's window cannot be made, the host
// sees the failure of its call and survives; a stop and a proper start work.
TEST_F(PluginDll, FailedStartReachesTheHostAndLeavesItWorking) {
  HWND bogus = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7FFF0));
  ASSERT_FALSE(IsWindow(bogus));
  auto c = StartWithBstrs(bogus, L"", L"1;2");
  ASSERT_FALSE(c.returned);
  EXPECT_EQ(c.out.code, entry::win32::kPluginFailure);
  ASSERT_NE(c.Message(), nullptr);
  EXPECT_NE(std::wstring(c.Message()).find(L"ventana"), std::wstring::npos) << Narrow(c.Message());

  ExpectClean(Stop(), "QOpUnLoadDll");
  c = StartWithBstrs(tasks, L"", L"1;2");
  ExpectClean(c, "QOpLoadDll");
  EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(c.out.result)));
}

}  // namespace

namespace {

// The plug-in's window classes go with its last form: Windows leaves a
// DLL's classes registered after it is unloaded, and a plug-in loaded again
// elsewhere would find classes that point into freed code.
TEST(PluginReload, StopsWithoutItsWindowClassesAndStartsAgainAfterAReload) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VzReloadTasks";
  RegisterClassW(&wc);
  HWND tasks = CreateWindowExW(0, wc.lpszClassName, L"tareas", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr,
                               nullptr, wc.hInstance, nullptr);
  ASSERT_NE(tasks, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HMODULE module = LoadLibraryW(L"VUzEdida.odql");
    ASSERT_NE(module, nullptr);
    auto start = reinterpret_cast<HWND(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*,
                                                const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                                const wchar_t*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "QOpLoadDllW")));
    ASSERT_NE(start, nullptr);
    HWND form = start(tasks, L"", L"", L"", L"", L"", L"", L"", L"");
    ASSERT_TRUE(IsWindow(form));
    ShowWindow(form, SW_SHOW);
    EXPECT_NE(GetWindow(form, GW_CHILD), nullptr) << "the controls' windows come with the first show";
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetClassInfoExW(module, L"VzForm", &info));
    entry::win32::tests::CallAsHost(entry::win32::tests::Conv::Register, GetProcAddress(module, "QOpUnLoadDll"), {});
    EXPECT_FALSE(GetClassInfoExW(module, L"VzForm", &info)) << "the form's class outlived the last form";
    FreeLibrary(module);
  }
  DestroyWindow(tasks);
}

}  // namespace
