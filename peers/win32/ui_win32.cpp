// Windows: the user interface through real windows and dialogs.
#include <windows.h>
#include <commdlg.h>

#include <string>

#include "framework/forms.h"

namespace fw {

namespace {

std::wstring W(StringView s) { return std::wstring(s.begin(), s.end()); }

HWND Owner() { return reinterpret_cast<HWND>(Application().Handle()); }

const wchar_t kFormClass[] = L"VUzEdidaForm";

void RegisterFormClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  done = true;
}

class Win32Ui : public Ui {
 public:
  THandle CreateFormWindow(TCustomForm& form) override {
    RegisterFormClass();
    RECT r{0, 0, form.ClientWidth(), form.ClientHeight()};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND hwnd = CreateWindowExW(0, kFormClass, W(form.Caption()).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, Owner(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    return reinterpret_cast<THandle>(hwnd);
  }
  void ShowMessage(const String& text) override {
    MessageBoxW(Owner(), W(text).c_str(), L"", MB_OK);
  }
  void ShowError(const String& message) override {
    MessageBoxW(Owner(), W(message).c_str(), L"Error", MB_OK | MB_ICONERROR);
  }
  bool ExecuteSaveDialog(TSaveDialog& dialog) override { return false; }
  std::optional<TDateTime> PickDate(TControl&) override { return std::nullopt; }
};

}  // namespace

Ui& PlatformUi() {
  static Win32Ui ui;
  return ui;
}

}  // namespace fw
