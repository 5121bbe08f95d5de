// A host for the real plug-in: its own task window, VUzEdida.odql loaded by
// name, started through QOpLoadDllW and stopped through QOpUnLoadDll.
#pragma once

#include <windows.h>

namespace vztest {

// Plays the host's part for the plug-in: loads the library, looks up its exports and makes the
// window that is passed to it as the task window. Construction reports no error, so Loaded must be
// true before Start, Stop or Resize, which call the looked-up pointers unchecked. Stop belongs
// before destruction, which destroys the task window and then frees the library.
class PluginHost {
 public:
  using LoadW = HWND(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                              const wchar_t*, const wchar_t*, const wchar_t*);
  // No arguments: the host's register convention is a plain call.
  using Unload = void (*)();
  using ResizeW = void(WINAPI*)(const wchar_t*, const wchar_t*);

  PluginHost() {
    module_ = LoadLibraryW(L"VUzEdida.odql");
    if (!module_) return;
    load_ = reinterpret_cast<LoadW>(reinterpret_cast<void*>(GetProcAddress(module_, "QOpLoadDllW")));
    unload_ = reinterpret_cast<Unload>(reinterpret_cast<void*>(GetProcAddress(module_, "QOpUnLoadDll")));
    resize_ = reinterpret_cast<ResizeW>(reinterpret_cast<void*>(GetProcAddress(module_, "CambiarTamanoW")));
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VzPeersTestTasks";
    // The class stays registered after a host is gone. For a later host in the same process this
    // call fails, and its window uses the class already there.
    RegisterClassW(&wc);
    tasks_ = CreateWindowExW(0, wc.lpszClassName, L"tareas", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
  }
  ~PluginHost() {
    if (tasks_) DestroyWindow(tasks_);
    if (module_) FreeLibrary(module_);
  }
  bool Loaded() const { return module_ && load_ && unload_ && resize_ && tasks_; }
  HWND Tasks() const { return tasks_; }

  HWND Start() {
    return load_(tasks_, L"DCOM", L"alias", L"servidor", L"usuario", L"secreto", L"01", L"", L"1.0;2024-01-01");
  }
  void Stop() { unload_(); }
  void Resize(const wchar_t* w, const wchar_t* h) { resize_(w, h); }

 private:
  HMODULE module_ = nullptr;
  LoadW load_ = nullptr;
  Unload unload_ = nullptr;
  ResizeW resize_ = nullptr;
  HWND tasks_ = nullptr;
};

}  // namespace vztest
