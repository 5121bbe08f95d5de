// Windows: the date picker: a month calendar in a popup under its anchor,
// run in a modal loop of its own.
#pragma once

#include <windows.h>

#include <optional>

#include "framework/controls.h"
#include "framework/convert.h"

namespace peers::win32 {

LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// The day the user picked; nothing when the picker closed without one.
std::optional<fw::TDateTime> RunPicker(fw::TControl& anchor);

}  // namespace peers::win32
