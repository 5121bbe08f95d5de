// Windows: what every peer file uses: the module, errors kept inside
// callbacks, the screen's DPI and the brushes of the models' colours.
// The peers' private headers live in peers::win32, which sees the
// framework's model types unqualified: the peers mirror nothing else.
#pragma once

#include <windows.h>

#include <exception>

#include "framework/control.h"
#include "framework/forms.h"

namespace peers::win32 {

using namespace fw;

// The module these windows and classes belong to: the plug-in, not the host.
HMODULE ThisModule();

// Errors never leave a window procedure, hook or dialog callback: they go
// to the default error handler like any other event's.
template <class F>
LRESULT Guarded(LRESULT fallback, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    Application().HandleError(nullptr, std::current_exception());
    return fallback;
  }
}

// Model geometry is at 96 DPI: Px scales a model length to the screen's,
// Dip back.
int Dpi();
int Px(int v);
int Dip(int v);

COLORREF ColorRef(Color c);
// The contrast ratio of two colours, 1 (equal) to 21 (black on white).
double Contrast(COLORREF a, COLORREF b);
// text, or black or white, whichever stands out more, where bg is a fixed
// colour of the screen and text does not reach minimum on it. The scheme
// pairs its own colours; a dark high-contrast one makes the window text
// white, which would vanish on the screen's white fields.
COLORREF ReadableOn(COLORREF text, Color bg, double minimum = 4.5);
// System colours use the system's shared brushes; the few fixed colours of
// the screen get one brush each, kept until ReleaseBrushes.
HBRUSH Brush(Color c);
void ReleaseBrushes();

}  // namespace peers::win32
