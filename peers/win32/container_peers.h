// Windows: the peers of controls that hold others: panels, the scroll box,
// the page control and its sheets, group boxes and radio groups.
#pragma once

#include <windows.h>

#include <memory>

#include "peers/win32/peer.h"

namespace peers::win32 {

// The peer of a container model; any other window control becomes a plain
// pane. Null for a control that holds no others.
std::unique_ptr<WinPeer> MakeContainerPeer(Control& c, FormPeer& form, HWND parent);

}  // namespace peers::win32
