// The demo host's task window: VUzEdida.odql loaded by name and started in
// it through QOpLoadDllW, the form laid over the task window's client area
// and resized through CambiarTamanoW whenever that changes, stopped through
// QOpUnLoadDll. Used by the demo host and by the tests that act as a user.
#pragma once

#include <windows.h>

#include <string>

#include "tools/demohost/win32/plugin_exports.h"

namespace demohost::win32 {

// The eight start texts, as the host passes them.
struct StartTexts {
  std::wstring protocol = L"DCOM", alias = L"BRELCA", server = L"localhost", user = L"demo", password,
               company = L"01", params, version = L"1.0;2024-01-01";
};

class TaskWindow {
 public:
  TaskWindow() = default;
  ~TaskWindow() { Stop(); }
  TaskWindow(const TaskWindow&) = delete;
  TaskWindow& operator=(const TaskWindow&) = delete;

  // Attributes
  bool Loaded() const { return plugin_.Loaded(); }
  HMODULE Plugin() const { return plugin_.Module(); }
  HWND Tasks() const { return tasks_; }
  HWND Form() const { return form_; }

  // Operations
  // Makes the task window, starts the plug-in in it and shows both, the
  // task window as large as the form as designed. Null when the plug-in
  // did not start.
  HWND Start(const StartTexts& t = {}) {
    if (!Loaded() || !Register()) return nullptr;
    tasks_ = CreateWindowExW(0, kClass, L"Tareas", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                             GetModuleHandleW(nullptr), this);
    if (!tasks_) return nullptr;
    HWND form = plugin_.load(tasks_, t.protocol.c_str(), t.alias.c_str(), t.server.c_str(), t.user.c_str(),
                             t.password.c_str(), t.company.c_str(), t.params.c_str(), t.version.c_str());
    if (!form) {
      DestroyWindow(tasks_);
      tasks_ = nullptr;
      return nullptr;
    }
    RECT fr;
    GetWindowRect(form, &fr);
    RECT tr{0, 0, fr.right - fr.left, fr.bottom - fr.top};
    AdjustWindowRectEx(&tr, WS_OVERLAPPEDWINDOW, FALSE, 0);
    form_ = form;
    SetWindowPos(tasks_, nullptr, 0, 0, tr.right - tr.left, tr.bottom - tr.top, SWP_NOZORDER | SWP_NOMOVE);
    ShowWindow(tasks_, SW_SHOW);
    ShowWindow(form_, SW_SHOW);
    Fit();
    return form_;
  }
  // The task window's client area becomes width x height pixels; the form
  // follows.
  void SetClientSize(int width, int height) const {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(tasks_, GWL_STYLE)), FALSE, 0);
    SetWindowPos(tasks_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE);
  }
  // Stops the plug-in and closes the task window. Closing the form alone
  // leaves the host running; the host's stop frees it.
  void Stop() {
    if (form_) {
      form_ = nullptr;
      plugin_.unload();
    }
    if (tasks_ && IsWindow(tasks_)) DestroyWindow(tasks_);
    tasks_ = nullptr;
  }
  // Ends a message loop on the thread when the person closes the task
  // window.
  void QuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }

 private:
  static constexpr wchar_t kClass[] = L"DemoHostTareas";

  static bool Register() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TaskWindow::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<const wchar_t*>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }

  // The form is a top-level window owned by the task window: it is laid
  // over the task window's client area, frame included, and follows it.
  void Fit() const {
    if (!form_ || IsIconic(tasks_)) return;
    RECT client;
    GetClientRect(tasks_, &client);
    POINT origin{0, 0};
    ClientToScreen(tasks_, &origin);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(form_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(form_, GWL_EXSTYLE)));
    const int w = client.right - (frame.right - frame.left), h = client.bottom - (frame.bottom - frame.top);
    // The export takes the size in the form's design units (96 per inch).
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    const std::wstring ws = std::to_wstring(MulDiv(w > 0 ? w : 0, 96, dpi));
    const std::wstring hs = std::to_wstring(MulDiv(h > 0 ? h : 0, 96, dpi));
    plugin_.resize(ws.c_str(), hs.c_str());
    SetWindowPos(form_, nullptr, origin.x, origin.y, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  static LRESULT CALLBACK WindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtrW(h, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<TaskWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    switch (msg) {
      case WM_SIZE:
      case WM_MOVE:
        if (self) self->Fit();
        return 0;
      case WM_CLOSE:
        DestroyWindow(h);
        return 0;
      case WM_DESTROY:
        if (self && self->quitWhenClosed_) PostQuitMessage(0);
        return 0;
      case WM_NCDESTROY:
        if (self && self->tasks_ == h) self->tasks_ = nullptr;
        break;
      default:
        break;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }

  PluginExports plugin_;
  HWND tasks_ = nullptr;
  HWND form_ = nullptr;
  bool quitWhenClosed_ = false;
};

}  // namespace demohost::win32
