// Windows: the platform's user interface: native forms, message boxes, the
// save dialog, the date picker, the wait for a server and the mailbox.
#include "peers/win32/ui_win32.h"

#include <memory>

#include "framework/exception.h"
#include "peers/win32/date_picker.h"
#include "peers/win32/dialogs.h"
#include "peers/win32/form_peer.h"
#include "peers/win32/mailbox.h"
#include "peers/win32/server_wait.h"
#include "peers/win32/visual_styles.h"

namespace peers::win32 {

namespace {

class Win32Ui : public Ui {
 public:
  NativeHandle CreateFormWindow(Form& form) override {
    ScopedStyles styles;
    auto peer = std::make_unique<FormPeer>(form);
    FormPeer* raw = peer.get();
    form.AttachPeer(std::move(peer));
    raw->Create();
    // Without a window the host would get a null handle as if all went well.
    if (!raw->Hwnd()) throw Exception(u"No se pudo crear la ventana de la forma " + form.Name());
    return reinterpret_cast<NativeHandle>(raw->Hwnd());
  }
  void ShowSimpleMessage(const String& text, MessageKind kind) override { ShowMessageBox(text, kind); }
  void ShowError(const String& message) override { ShowErrorBox(message); }
  bool RunSaveDialog(SaveDialog& dialog) override { return ShowSaveDialogBox(dialog); }
  std::optional<DateTime> PickDate(Control& anchor, std::optional<DateTime> day) override {
    return RunPicker(anchor, day);
  }
  bool AskYesNo(const String& text) override { return AskYesNoBox(text); }
  fw::WaitEnd WaitForServer(const fw::ServerWait& wait) override { return win32::WaitForServer(wait); }
  std::unique_ptr<fw::Mailbox> OpenMailbox() override { return win32::OpenMailbox(); }
};

}  // namespace

fw::Ui& NativeUi() {
  static Win32Ui ui;
  return ui;
}

}  // namespace peers::win32
