// Windows: the names screen readers announce for windows whose own text
// does not name them, given to the system's annotation service (the
// accessibility framework reads them through the standard proxies). The
// system keeps the name, no object of this module: nothing of ours is
// left for a screen reader to call once the plug-in is unloaded.
#pragma once

#include <windows.h>

#include "framework/text.h"

namespace peers::win32 {

// True when the system took the name (Wine 8 answers E_NOTIMPL).
bool AnnounceName(HWND h, fw::StringView name);
// Drops the name given to h, before h is destroyed.
void ForgetName(HWND h);

}  // namespace peers::win32
