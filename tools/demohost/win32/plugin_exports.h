// The plug-in's exports as a host reaches them: VUzEdida.odql loaded by name
// and its start, resize and stop looked up once; freed with this object.
#pragma once

#include <windows.h>

namespace demohost::win32 {

class PluginExports {
 public:
  using LoadW = HWND(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                              const wchar_t*, const wchar_t*, const wchar_t*);
  using ResizeW = void(WINAPI*)(const wchar_t*, const wchar_t*);
  // No arguments, so the host's register convention needs nothing of its own.
  using Unload = void (*)();

  PluginExports() : module_(LoadLibraryW(L"VUzEdida.odql")) {
    if (!module_) return;
    load = Proc<LoadW>("QOpLoadDllW");
    unload = Proc<Unload>("QOpUnLoadDll");
    resize = Proc<ResizeW>("CambiarTamanoW");
  }
  ~PluginExports() {
    if (module_) FreeLibrary(module_);
  }
  PluginExports(const PluginExports&) = delete;
  PluginExports& operator=(const PluginExports&) = delete;

  bool Loaded() const { return module_ && load && unload && resize; }
  HMODULE Module() const { return module_; }

  LoadW load = nullptr;
  Unload unload = nullptr;
  ResizeW resize = nullptr;

 private:
  template <class F>
  F Proc(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

  HMODULE module_ = nullptr;
};

}  // namespace demohost::win32
