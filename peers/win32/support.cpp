// Windows: the module, the DPI and the colour brushes of the peers.
#include "peers/win32/support.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/win32/owners.h"

namespace peers::win32 {

HMODULE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &m);
  return m;
}

int Dpi() {
  static const int dpi = [] {
    os::win32::ScopedWindowDc screen(nullptr);
    const int d = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    return d > 0 ? d : 96;
  }();
  return dpi;
}
int Px(int v) { return MulDiv(v, Dpi(), 96); }
int Dip(int v) { return MulDiv(v, 96, Dpi()); }

COLORREF ColorRef(Color c) { return IsSystemColor(c) ? GetSysColor(SystemColorIndex(c)) : static_cast<COLORREF>(c); }

namespace {
// Relative luminance of an sRGB colour.
double Luminance(COLORREF c) {
  auto channel = [](BYTE v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}
}  // namespace

double Contrast(COLORREF a, COLORREF b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

COLORREF ReadableOn(COLORREF text, Color bg, double minimum) {
  if (IsSystemColor(bg)) return text;
  const COLORREF back = static_cast<COLORREF>(bg);
  if (Contrast(text, back) >= minimum) return text;
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  return Contrast(black, back) >= Contrast(white, back) ? black : white;
}

namespace {
std::map<COLORREF, os::win32::UniqueBrush>& Brushes() {
  static std::map<COLORREF, os::win32::UniqueBrush> brushes;
  return brushes;
}
}  // namespace

HBRUSH Brush(Color c) {
  if (IsSystemColor(c)) return GetSysColorBrush(SystemColorIndex(c));
  os::win32::UniqueBrush& b = Brushes()[static_cast<COLORREF>(c)];
  if (!b) b.reset(CreateSolidBrush(static_cast<COLORREF>(c)));
  return b.get();
}

void ReleaseBrushes() { Brushes().clear(); }

}  // namespace peers::win32
