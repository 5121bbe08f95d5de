// Windows: the module, the DPI and the colour brushes of the peers.
#include "peers/win32/support.h"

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
    win::ScopedWindowDc screen(nullptr);
    const int d = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    return d > 0 ? d : 96;
  }();
  return dpi;
}
int Px(int v) { return MulDiv(v, Dpi(), 96); }
int Dip(int v) { return MulDiv(v, 96, Dpi()); }

COLORREF ColorRef(TColor c) { return IsSystemColor(c) ? GetSysColor(SystemColorIndex(c)) : static_cast<COLORREF>(c); }

namespace {
std::map<COLORREF, win::UniqueBrush>& Brushes() {
  static std::map<COLORREF, win::UniqueBrush> brushes;
  return brushes;
}
}  // namespace

HBRUSH Brush(TColor c) {
  if (IsSystemColor(c)) return GetSysColorBrush(SystemColorIndex(c));
  win::UniqueBrush& b = Brushes()[static_cast<COLORREF>(c)];
  if (!b) b.reset(CreateSolidBrush(static_cast<COLORREF>(c)));
  return b.get();
}

void ReleaseBrushes() { Brushes().clear(); }

}  // namespace peers::win32
