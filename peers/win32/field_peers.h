// Windows: the peers of the controls the user reads and fills in: labels,
// edit boxes, combo boxes, the memo and buttons.
#pragma once

#include <windows.h>

#include <memory>

#include "peers/win32/peer.h"

namespace peers::win32 {

// Null when the model is not one of these kinds.
std::unique_ptr<WinPeer> MakeFieldPeer(Control& c, FormPeer& form, HWND parent);

}  // namespace peers::win32
