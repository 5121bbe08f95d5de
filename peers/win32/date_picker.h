// Windows: the date picker: a month calendar in a popup under its anchor,
// run in a modal loop of its own.
#pragma once

#include <windows.h>

#include <optional>

#include "framework/control.h"
#include "framework/convert.h"

namespace peers::win32 {

LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// Opens on day (today when none, or when the calendar cannot show it);
// the day the user picked, nothing when the picker closed without one.
// The form's tool tips stay hidden meanwhile.
std::optional<fw::DateTime> RunPicker(fw::Control& anchor, std::optional<fw::DateTime> day);

}  // namespace peers::win32
