// Windows: the message boxes and the save dialog, owned by the form the
// user sees.
#pragma once

#include "framework/controls.h"
#include "framework/text.h"

namespace peers::win32 {

// The simple message box, titled with the owning form's caption.
void ShowMessageBox(const fw::String& text);
// The default error handler's box.
void ShowErrorBox(const fw::String& message);
// True when the user confirmed a file name, then in dialog.fileName.
bool RunSaveDialog(fw::TSaveDialog& dialog);

}  // namespace peers::win32
