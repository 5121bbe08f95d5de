// A small host for the plug-in: a task window of its own, VUzEdida.odql
// started in it through QOpLoadDllW, the form kept over the task window's
// client area, the message loop, and QOpUnLoadDll at the end.
//   demohost [start options]                 interactive
//   demohost --script [--screenshot FILE]    posts an accounting voucher and
//                                            cancels it, prints the run log
//   demohost --identity                      prints the identity answers
// Start options: --protocol, --alias, --server, --user, --password,
// --company, --params, --version (version;date), each followed by its text.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>

#include "platform/win32/process.h"
#include "tools/demohost/win32/task_window.h"
#include "tools/demohost/win32/win32_screen_driver.h"
#include "tools/demohost/win32/window_tools.h"

namespace {

using QueryW = const wchar_t*(WINAPI*)(const wchar_t**);

struct Options {
  demohost::win32::StartTexts start;
  bool script = false, identity = false;
  std::wstring screenshot;  // a Unix path, taken with ImageMagick's import
};

// Texts go out as UTF-8, whatever the console's code page.
void Out(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

int Fail(const std::wstring& what) {
  Out(L"demohost: " + what + L" (error " + std::to_wstring(GetLastError()) + L")\n");
  return 1;
}

bool ParseOptions(int argc, wchar_t** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    std::wstring* text = nullptr;
    if (a == L"--protocol") text = &o.start.protocol;
    else if (a == L"--alias") text = &o.start.alias;
    else if (a == L"--server") text = &o.start.server;
    else if (a == L"--user") text = &o.start.user;
    else if (a == L"--password") text = &o.start.password;
    else if (a == L"--company") text = &o.start.company;
    else if (a == L"--params") text = &o.start.params;
    else if (a == L"--version") text = &o.start.version;
    else if (a == L"--screenshot") text = &o.screenshot;
    else if (a == L"--script") o.script = true;
    else if (a == L"--identity") o.identity = true;
    else {
      Out(L"demohost: unknown option " + a + L"\n");
      return false;
    }
    if (text) {
      if (++i >= argc) {
        Out(L"demohost: " + a + L" needs a value\n");
        return false;
      }
      *text = argv[i];
    }
  }
  return true;
}

// Wine starts a Unix program but reports that it did not, and gives no
// handle to wait for: the shot is waited for as its file (Z: is the Unix
// root), complete once its size stays the same.
void Screenshot(const std::wstring& unixPath) {
  std::wstring file = L"Z:" + unixPath;
  for (wchar_t& c : file)
    if (c == L'/') c = L'\\';
  DeleteFileW(file.c_str());
  const os::win32::UniqueKernelHandle import =
      os::win32::StartProcess(L"/usr/bin/import -window root \"" + unixPath + L"\"", {.program = L"/usr/bin/import"});
  if (import) {
    os::win32::WaitForExit(import, 30000);
    return;
  }
  LARGE_INTEGER last{};
  last.QuadPart = -1;
  for (int i = 0; i < 300; ++i) {  // 30 s
    Sleep(100);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) continue;
    LARGE_INTEGER size;
    size.LowPart = data.nFileSizeLow;
    size.HighPart = static_cast<LONG>(data.nFileSizeHigh);
    if (size.QuadPart > 0 && size.QuadPart == last.QuadPart) return;
    last = size;
  }
  Out(L"demohost: no screenshot: ImageMagick's import wrote no file\n");
}

bool Succeeded(const demohost::Box& box) {
  return box.kind == demohost::BoxKind::Information && box.text.find(u"Proceso terminado exitosamente") != std::u16string::npos;
}

std::wstring Shown(const demohost::Box& box) {
  return box.Shown() ? demohost::win32::Wide(box.text) : std::wstring(L"(no message)");
}

// Posts an accounting voucher, cancels it, prints the run log.
bool RunScript(const demohost::win32::TaskWindow& host, const Options& o) {
  demohost::win32::Win32ScreenDriver screen(host.Form());
  SYSTEMTIME now;
  GetLocalTime(&now);
  const double today = demohost::win32::AutomationDate(now.wYear, now.wMonth, now.wDay);
  const double first = demohost::win32::AutomationDate(now.wYear, now.wMonth, 1);
  // A document number of its own, so a repeated demo is never a repeat post.
  wchar_t doc[32];
  swprintf(doc, 32, L"%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);

  bool ok = screen.Choose(u"RdgServicio", 0) && screen.Choose(u"RdgOperacion", 0) &&
            screen.Type(u"EdtFeciNIC", demohost::win32::ShortDate(first)) &&
            screen.Type(u"EdtFecFINA", demohost::win32::ShortDate(today)) && screen.Type(u"EdtTOP_CODI", u"17") &&
            screen.Type(u"EdtNumDoc", demohost::win32::Utf16(doc)) && screen.Select(u"CmbTipo", 0);
  if (!ok) {
    Out(L"demohost: the screen lacks a field of the accounting voucher\n");
    return false;
  }
  const demohost::Box post = screen.PressAccept();
  Out(L"post: " + Shown(post) + L"\n");
  const auto lines = screen.Log();
  const int number = lines.empty() ? -1 : demohost::win32::VoucherNumberIn(lines.back());
  bool cancelled = false;
  if (Succeeded(post) && number > 0) {
    screen.Choose(u"RdgOperacion", 1);
    screen.Type(u"EdtComprobante", demohost::win32::Utf16(std::to_wstring(number)));
    const demohost::Box cancel = screen.PressAccept();
    Out(L"cancel: " + Shown(cancel) + L"\n");
    cancelled = Succeeded(cancel);
  }
  Out(L"--- run log (MemInfo) ---\n");
  for (const auto& line : screen.Log()) Out(demohost::win32::Wide(line) + L"\n");
  Out(L"---\n");
  if (!o.screenshot.empty()) {
    SetWindowPos(host.Tasks(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    RedrawWindow(host.Form(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    demohost::win32::Pump(10);
    Sleep(300);
    Screenshot(o.screenshot);
  }
  return Succeeded(post) && cancelled;
}

int Identity(HMODULE plugin) {
  for (const char* name : {"getServerGuidNetW", "getServerNameNetW", "getServerPublicTW"}) {
    auto query = reinterpret_cast<QueryW>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, name)));
    if (!query) return Fail(std::wstring(name, name + std::strlen(name)));
    const wchar_t* value = nullptr;
    query(&value);
    std::printf("%s: %ls\n", name, value);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) return 2;
  demohost::win32::TaskWindow host;
  if (!host.Plugin()) return Fail(L"cannot load VUzEdida.odql");
  if (!host.Loaded()) return Fail(L"the plug-in lacks its start, stop or resize");
  if (o.identity && Identity(host.Plugin()) != 0) return 1;

  HWND form = host.Start(o.start);
  if (o.identity) {
    std::printf("form window: 0x%08lx\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(form)));
    host.Stop();
    std::printf("stopped\n");
    return form ? 0 : 1;
  }
  if (!form) return Fail(L"the plug-in did not start");
  demohost::win32::Pump();

  int code = 0;
  if (o.script) {
    code = RunScript(host, o) ? 0 : 1;
  } else {
    host.QuitWhenClosed(true);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  host.Stop();
  return code;
}
