// Helpers for tests that drive real windows: those the screen's driver
// uses too (tools/demohost/win32/window_tools.h), the pointer through the input
// queue, tool tips, pixels and their contrast, screenshots.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/win32/owners.h"
#include "platform/win32/process.h"
#include "tools/demohost/win32/window_tools.h"

namespace testkit::win32 {

using demohost::win32::ClassOf;
using demohost::win32::FindByName;
using demohost::win32::FindThreadWindow;
using demohost::win32::MessageBoxHasIcon;
using demohost::win32::MessageBoxIcon;
using demohost::win32::MessageBoxText;
using demohost::win32::NameOf;
using demohost::win32::PaintedBackground;
using demohost::win32::PressKey;
using demohost::win32::Pump;
using demohost::win32::PumpUntil;
using demohost::win32::TextOf;
using demohost::win32::Watcher;

// Wine's default palette makes COLOR_ACTIVEBORDER white, the same as a
// field the user can fill; the tests (and screenshots) use Windows 10's
// grey so the two colours differ.
inline void UseDistinctActiveBorder() {
  const INT which = COLOR_ACTIVEBORDER;
  const COLORREF grey = RGB(180, 180, 180);
  if (GetSysColor(which) != grey) SetSysColors(1, &which, &grey);
}

// The pointer moved by the system's input path, as a person moves it; it
// rests in the middle of h.
inline void PointAt(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  SetCursorPos(x - 3, y);
  Pump(1);
  SetCursorPos(x, y);
}

// A left click where the pointer is, through the input queue.
inline void ClickHere() {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// The text of the tool tip showing on thread tid; empty when none shows.
inline std::wstring ShownToolTip(DWORD tid) {
  HWND tip = FindThreadWindow(tid, TOOLTIPS_CLASSW);
  if (!tip) return L"";
  wchar_t text[512] = {};
  TOOLINFOW ti = {};
  ti.cbSize = sizeof ti;
  ti.lpszText = text;
  if (!SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) return L"";
  return text;
}

// How long the pointer rests before thread tid's tips show, as its tip
// window says (TTDT_INITIAL). That no tip shows has no event to wait for: a
// tip that has not come after a few of these delays does not come.
inline int ToolTipDelay(DWORD tid) {
  const std::vector<HWND> tips = demohost::win32::ThreadWindows(tid, TOOLTIPS_CLASSW, false);
  return tips.empty() ? 500 : static_cast<int>(SendMessageW(tips.front(), TTM_GETDELAYTIME, TTDT_INITIAL, 0));
}

// A point of the window where the screen shows it: the system scales the
// windows of a process that is not DPI-aware.
inline POINT OnScreen(HWND w, POINT p) {
  LogicalToPhysicalPointForPerMonitorDPI(w, &p);
  return p;
}

// What the screen shows in the rectangle (the screen's pixels), pixel by
// pixel (0x00RRGGBB), row by row.
inline std::vector<DWORD> ScreenPixels(const RECT& r) {
  const int w = r.right - r.left, ht = r.bottom - r.top;
  std::vector<DWORD> pixels;
  if (w <= 0 || ht <= 0) return pixels;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -ht;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const os::win32::ScopedWindowDc screen(nullptr);
  const os::win32::UniqueDc mem(CreateCompatibleDC(screen.get()));
  const os::win32::UniqueGdiObject bmp(CreateDIBSection(mem.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bmp) return pixels;
  {
    const os::win32::ScopedSelect selected(mem.get(), bmp.get());
    BitBlt(mem.get(), 0, 0, w, ht, screen.get(), r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    pixels.assign(p, p + static_cast<std::size_t>(w) * ht);
  }
  for (DWORD& px : pixels) px &= 0xFFFFFF;
  return pixels;
}

// What the screen shows of h's client area, and where (area, in the
// screen's pixels).
inline std::vector<DWORD> ClientPixels(HWND h, RECT* area = nullptr) {
  RECT r;
  GetClientRect(h, &r);
  MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
  // The screen's own pixels, where it shows the window.
  const POINT from = OnScreen(h, {r.left, r.top}), to = OnScreen(h, {r.right, r.bottom});
  r = {from.x, from.y, to.x, to.y};
  if (area) *area = r;
  return ScreenPixels(r);
}

// What the screen shows of h, its frame and scroll bars included.
inline std::vector<DWORD> WindowPixels(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  const POINT from = OnScreen(h, {r.left, r.top}), to = OnScreen(h, {r.right, r.bottom});
  return ScreenPixels({from.x, from.y, to.x, to.y});
}

// The contrast ratio of two 0x00RRGGBB colours: 1 (equal) to 21.
inline double ContrastOf(DWORD a, DWORD b) {
  auto lum = [](DWORD c) {
    auto ch = [](DWORD v) {
      const double s = (v & 0xFF) / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c >> 16) + 0.7152 * ch(c >> 8) + 0.0722 * ch(c);
  };
  const double la = lum(a), lb = lum(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How much the most distinct pixel stands out from the background colour:
// the text's contrast where text is all that differs.
inline double TextContrastOn(const std::vector<DWORD>& pixels, DWORD background) {
  double best = 1;
  for (DWORD p : pixels) best = std::max(best, ContrastOf(p, background));
  return best;
}

// A screenshot of the whole screen through ImageMagick (a Unix program,
// which Wine starts like any other); quietly nothing where it is missing.
inline void Screenshot(const std::string& unixPath) {
#ifdef VZ_ARTIFACTS_DIR
  os::win32::RunAndWait(L"/usr/bin/import -window root " + std::wstring(unixPath.begin(), unixPath.end()), 20000,
                        {.program = L"/usr/bin/import"});
#else
  (void)unixPath;
#endif
}

inline std::string ArtifactPath(const std::string& file) {
#ifdef VZ_ARTIFACTS_DIR
  return std::string(VZ_ARTIFACTS_DIR) + "/" + file;
#else
  return file;
#endif
}

}  // namespace testkit::win32
