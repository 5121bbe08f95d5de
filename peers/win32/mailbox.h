// Windows: other threads' work handed to the GUI thread (fw::Ui::OpenMailbox)
// through a message-only window of its own.
#pragma once

#include <memory>

#include "framework/forms.h"

namespace peers::win32 {

// Made on the GUI thread, closed there; raises fw::Exception when no window
// can be made.
std::unique_ptr<fw::Mailbox> OpenMailbox();

}  // namespace peers::win32
