// Windows: the user interface the program puts in place (fw::SetUi): native
// forms, message boxes, the save dialog, the date picker, the wait for a
// server and the mailbox.
#pragma once

#include "framework/forms.h"

namespace peers::win32 {

// One for the module; it lives as long as the module does.
fw::Ui& NativeUi();

}  // namespace peers::win32
