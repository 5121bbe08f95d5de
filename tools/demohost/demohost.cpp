// A small host: loads the plug-in, starts it from a task window of its own,
// prints what the identity queries answer and the form's window handle, and
// stops it again.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace {

using LoadW = HWND(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                            const wchar_t*, const wchar_t*, const wchar_t*);
using QueryW = const wchar_t*(WINAPI*)(const wchar_t**);
// No arguments, so the register convention needs nothing of its own here.
using Unload = void (*)();

template <class F>
F Proc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

int Fail(const char* what) {
  std::fprintf(stderr, "demohost: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int wmain() {
  HMODULE plugin = LoadLibraryW(L"VUzEdida.odql");
  if (!plugin) return Fail("cannot load VUzEdida.odql");
  auto load = Proc<LoadW>(plugin, "QOpLoadDllW");
  auto unload = Proc<Unload>(plugin, "QOpUnLoadDll");
  if (!load || !unload) return Fail("the plug-in lacks its start or stop");

  for (const char* name : {"getServerGuidNetW", "getServerNameNetW", "getServerPublicTW"}) {
    auto query = Proc<QueryW>(plugin, name);
    if (!query) return Fail(name);
    const wchar_t* value = nullptr;
    query(&value);
    std::printf("%s: %ls\n", name, value);
  }

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"DemoHostTareas";
  RegisterClassW(&wc);
  HWND tasks = CreateWindowExW(0, wc.lpszClassName, L"Tareas", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               900, 700, nullptr, nullptr, wc.hInstance, nullptr);
  if (!tasks) return Fail("cannot make the task window");

  HWND form = load(tasks, L"TCP", L"BRELCA", L"localhost", L"demo", L"", L"1", L"", L"1.0;2024-01-01");
  std::printf("form window: 0x%08lx\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(form)));
  unload();
  std::printf("stopped\n");
  DestroyWindow(tasks);
  FreeLibrary(plugin);
  return form ? 0 : 1;
}
