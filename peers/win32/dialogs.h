// Windows: the message boxes and the save dialog, owned by the form the
// user sees.
#pragma once

#include "framework/forms.h"
#include "framework/save_dialog.h"
#include "framework/text.h"

namespace peers::win32 {

// The simple message box, titled with the name of the form that owns it
// (its title, for the screen), with the icon of its kind.
void ShowMessageBox(const fw::String& text, fw::MessageKind kind);
// The default error handler's box.
void ShowErrorBox(const fw::String& message);
// A question, titled as the message box; No is the default button.
bool AskYesNoBox(const fw::String& text);
// True when the user confirmed a file name, then in dialog.FileName.
bool ShowSaveDialogBox(fw::SaveDialog& dialog);

}  // namespace peers::win32
