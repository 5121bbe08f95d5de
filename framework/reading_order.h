// The order in which a parent's controls are read: the tab order and the
// z-order of their native windows.
#pragma once

#include <vector>

#include "framework/control.h"

namespace fw {

// Rows from top to bottom (a control whose top lies above the middle of the
// row's first one shares its row), left to right within a row; equal places
// keep their given order. A label goes right before the field it names,
// which is where screen readers look for a field's name.
std::vector<Control*> ReadingOrder(std::vector<Control*> controls);

}  // namespace fw
