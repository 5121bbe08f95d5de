// A host for the real plug-in: its own task window, VUzEdida.odql loaded by
// name, started through QOpLoadDllW and stopped through QOpUnLoadDll.
#pragma once

#include <windows.h>

#include "tools/demohost/win32/plugin_exports.h"

namespace testkit::win32 {

class PluginHost {
 public:
  PluginHost() {
    if (!plugin_.Loaded()) return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VzPeersTestTasks";
    RegisterClassW(&wc);
    tasks_ = CreateWindowExW(0, wc.lpszClassName, L"tareas", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
  }
  ~PluginHost() {
    if (tasks_) DestroyWindow(tasks_);
  }
  bool Loaded() const { return plugin_.Loaded() && tasks_; }
  HWND Tasks() const { return tasks_; }

  HWND Start() {
    return plugin_.load(tasks_, L"DCOM", L"alias", L"servidor", L"usuario", L"secreto", L"01", L"", L"1.0;2024-01-01");
  }
  void Stop() { plugin_.unload(); }
  void Resize(const wchar_t* w, const wchar_t* h) { plugin_.resize(w, h); }

 private:
  demohost::win32::PluginExports plugin_;
  HWND tasks_ = nullptr;
};

}  // namespace testkit::win32
