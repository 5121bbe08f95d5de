// Windows: the user interface through real windows and dialogs.
#include <windows.h>
#include <commdlg.h>

#include <string>

#include "framework/exception.h"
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

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW;

SIZE OuterSize(int clientWidth, int clientHeight) {
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, kFormStyle, FALSE, 0);
  return {r.right - r.left, r.bottom - r.top};
}

// The form's own window: it follows the model's size and goes with the form.
class FormPeer : public ControlPeer {
 public:
  FormPeer(TCustomForm& form, HWND hwnd) : form_(form), hwnd_(hwnd) {}
  ~FormPeer() override { DestroyWindow(hwnd_); }
  void Changed(Change what) override {
    if (what != Change::Bounds) return;
    const SIZE size = OuterSize(form_.ClientWidth(), form_.ClientHeight());
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  THandle Handle() const override { return reinterpret_cast<THandle>(hwnd_); }

 private:
  TCustomForm& form_;
  HWND hwnd_;
};

class Win32Ui : public Ui {
 public:
  THandle CreateFormWindow(TCustomForm& form) override {
    RegisterFormClass();
    const SIZE size = OuterSize(form.ClientWidth(), form.ClientHeight());
    HWND hwnd = CreateWindowExW(0, kFormClass, W(form.Caption()).c_str(), kFormStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, size.cx, size.cy, Owner(), nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    // Without a window the host would get a null handle as if all went well.
    if (!hwnd) throw Exception(u"No se pudo crear la ventana de la forma " + form.Name());
    form.AttachPeer(std::make_unique<FormPeer>(form, hwnd));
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
