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

#include "tools/demohost/screen_driver.h"

namespace {

using LoadW = HWND(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                            const wchar_t*, const wchar_t*, const wchar_t*);
using QueryW = const wchar_t*(WINAPI*)(const wchar_t**);
using ResizeW = void(WINAPI*)(const wchar_t*, const wchar_t*);
// No arguments, so the register convention needs nothing of its own here.
using Unload = void (*)();

template <class F>
F Proc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct Options {
  std::wstring protocol = L"DCOM", alias = L"BRELCA", server = L"localhost", user = L"demo", password,
               company = L"01", params, version = L"1.0;2024-01-01";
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
    if (a == L"--protocol") text = &o.protocol;
    else if (a == L"--alias") text = &o.alias;
    else if (a == L"--server") text = &o.server;
    else if (a == L"--user") text = &o.user;
    else if (a == L"--password") text = &o.password;
    else if (a == L"--company") text = &o.company;
    else if (a == L"--params") text = &o.params;
    else if (a == L"--version") text = &o.version;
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

HWND g_form = nullptr;
ResizeW g_resize = nullptr;

// The form is a top-level window owned by the task window: it is laid over
// the task window's client area, frame included, and follows it.
void FitForm(HWND tasks) {
  if (!g_form || !g_resize || IsIconic(tasks)) return;
  RECT client;
  GetClientRect(tasks, &client);
  POINT origin{0, 0};
  ClientToScreen(tasks, &origin);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(g_form, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(g_form, GWL_EXSTYLE)));
  const int w = client.right - (frame.right - frame.left), h = client.bottom - (frame.bottom - frame.top);
  // The export takes the size in the form's design units (96 per inch).
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  const std::wstring ws = std::to_wstring(MulDiv(w > 0 ? w : 0, 96, dpi));
  const std::wstring hs = std::to_wstring(MulDiv(h > 0 ? h : 0, 96, dpi));
  g_resize(ws.c_str(), hs.c_str());
  SetWindowPos(g_form, nullptr, origin.x, origin.y, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK TasksProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
    case WM_MOVE:
      FitForm(h);
      return 0;
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(h, msg, wp, lp);
  }
}

void Screenshot(const std::wstring& unixPath) {
  std::wstring command = L"/usr/bin/import -window root \"" + unixPath + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"/usr/bin/import", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    Out(L"demohost: no screenshot: ImageMagick's import cannot be started\n");
    return;
  }
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

bool Succeeded(const demohost::Box& box) {
  return box.shown && !box.error && box.text.find(L"Proceso terminado exitosamente") != std::wstring::npos;
}

// Posts an accounting voucher, cancels it, prints the run log.
bool RunScript(HWND tasks, const Options& o) {
  demohost::ScreenDriver screen(g_form);
  SYSTEMTIME now;
  GetLocalTime(&now);
  const double today = demohost::AutomationDate(now.wYear, now.wMonth, now.wDay);
  const double first = demohost::AutomationDate(now.wYear, now.wMonth, 1);
  // A document number of its own, so a repeated demo is never a repeat post.
  wchar_t doc[32];
  swprintf(doc, 32, L"%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);

  bool ok = screen.Choose(L"RdgServicio", 0) && screen.Choose(L"RdgOperacion", 0) &&
            screen.Type(L"EdtFeciNIC", demohost::ShortDate(first)) &&
            screen.Type(L"EdtFecFINA", demohost::ShortDate(today)) && screen.Type(L"EdtTOP_CODI", L"17") &&
            screen.Type(L"EdtNumDoc", doc) && screen.Select(L"CmbTipo", 0);
  if (!ok) {
    Out(L"demohost: the screen lacks a field of the accounting voucher\n");
    return false;
  }
  const demohost::Box post = screen.PressAccept();
  Out(L"post: " + (post.shown ? post.text : std::wstring(L"(no message)")) + L"\n");
  const auto lines = screen.MemoLines();
  const int number = lines.empty() ? -1 : demohost::VoucherNumberIn(lines.back());
  bool cancelled = false;
  if (Succeeded(post) && number > 0) {
    screen.Choose(L"RdgOperacion", 1);
    screen.Type(L"EdtComprobante", std::to_wstring(number));
    const demohost::Box cancel = screen.PressAccept();
    Out(L"cancel: " + (cancel.shown ? cancel.text : std::wstring(L"(no message)")) + L"\n");
    cancelled = Succeeded(cancel);
  }
  Out(L"--- run log (MemInfo) ---\n");
  for (const auto& line : screen.MemoLines()) Out(line + L"\n");
  Out(L"---\n");
  if (!o.screenshot.empty()) {
    SetWindowPos(tasks, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    RedrawWindow(g_form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    vztest::Pump(10);
    Sleep(300);
    Screenshot(o.screenshot);
  }
  return Succeeded(post) && cancelled;
}

int Identity(HMODULE plugin) {
  for (const char* name : {"getServerGuidNetW", "getServerNameNetW", "getServerPublicTW"}) {
    auto query = Proc<QueryW>(plugin, name);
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
  HMODULE plugin = LoadLibraryW(L"VUzEdida.odql");
  if (!plugin) return Fail(L"cannot load VUzEdida.odql");
  auto load = Proc<LoadW>(plugin, "QOpLoadDllW");
  auto unload = Proc<Unload>(plugin, "QOpUnLoadDll");
  g_resize = Proc<ResizeW>(plugin, "CambiarTamanoW");
  if (!load || !unload || !g_resize) return Fail(L"the plug-in lacks its start, stop or resize");
  if (o.identity && Identity(plugin) != 0) return 1;

  WNDCLASSW wc{};
  wc.lpfnWndProc = TasksProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = L"DemoHostTareas";
  RegisterClassW(&wc);
  HWND tasks = CreateWindowExW(0, wc.lpszClassName, L"Tareas", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                               wc.hInstance, nullptr);
  if (!tasks) return Fail(L"cannot make the task window");

  HWND form = load(tasks, o.protocol.c_str(), o.alias.c_str(), o.server.c_str(), o.user.c_str(), o.password.c_str(),
                   o.company.c_str(), o.params.c_str(), o.version.c_str());
  if (o.identity) {
    std::printf("form window: 0x%08lx\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(form)));
    unload();
    std::printf("stopped\n");
    DestroyWindow(tasks);
    FreeLibrary(plugin);
    return form ? 0 : 1;
  }
  if (!form) {
    DestroyWindow(tasks);
    return Fail(L"the plug-in did not start");
  }

  // The task window starts as large as the form as designed.
  RECT fr;
  GetWindowRect(form, &fr);
  RECT tr{0, 0, fr.right - fr.left, fr.bottom - fr.top};
  AdjustWindowRectEx(&tr, WS_OVERLAPPEDWINDOW, FALSE, 0);
  g_form = form;
  SetWindowPos(tasks, nullptr, 0, 0, tr.right - tr.left, tr.bottom - tr.top, SWP_NOZORDER | SWP_NOMOVE);
  ShowWindow(tasks, SW_SHOW);
  ShowWindow(form, SW_SHOW);
  FitForm(tasks);
  vztest::Pump();

  int code = 0;
  if (o.script) {
    code = RunScript(tasks, o) ? 0 : 1;
  } else {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Closing the form alone leaves the host running; the host's stop frees it.
  g_form = nullptr;
  unload();
  if (IsWindow(tasks)) DestroyWindow(tasks);
  FreeLibrary(plugin);
  return code;
}
