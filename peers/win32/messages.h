// Windows: a window message with its parameters unpacked into typed values
// in this one place; handlers read them from here, never from WPARAM and
// LPARAM themselves.
#pragma once

#include <windows.h>

namespace peers::win32 {

struct Message {
  UINT id;
  WPARAM wp;
  LPARAM lp;

  // WM_COMMAND: the notification code and the sender's window; a null
  // window for menus and the dialog manager's IDOK and IDCANCEL, which
  // carry their id instead.
  WORD CommandCode() const { return HIWORD(wp); }
  WORD CommandId() const { return LOWORD(wp); }
  HWND CommandWindow() const { return reinterpret_cast<HWND>(lp); }
  // WM_NOTIFY
  NMHDR* Notify() const { return reinterpret_cast<NMHDR*>(lp); }
  // WM_CTLCOLOR*: the child's device context and window.
  HDC ColorDc() const { return reinterpret_cast<HDC>(wp); }
  HWND ColorWindow() const { return reinterpret_cast<HWND>(lp); }
  // WM_ERASEBKGND
  HDC EraseDc() const { return reinterpret_cast<HDC>(wp); }
  // WM_PRINTCLIENT
  HDC PrintDc() const { return reinterpret_cast<HDC>(wp); }
  // WM_DRAWITEM
  DRAWITEMSTRUCT* DrawItem() const { return reinterpret_cast<DRAWITEMSTRUCT*>(lp); }
  // WM_CHAR: one UTF-16 code unit.
  char16_t Char() const { return static_cast<char16_t>(wp); }
  // WM_KEYDOWN, WM_SYSKEYDOWN: the virtual key.
  UINT Key() const { return static_cast<UINT>(wp); }
  // The keys with which a date field opens its calendar: F4, or Alt+Down
  // (a system key: Alt is held).
  bool DropDownKey() const {
    return (id == WM_KEYDOWN && Key() == VK_F4) || (id == WM_SYSKEYDOWN && Key() == VK_DOWN && (lp & (1 << 29)));
  }
  // WM_SIZE: SIZE_MINIMIZED and the like, and the new client size.
  UINT SizeKind() const { return static_cast<UINT>(wp); }
  int ClientWidth() const { return LOWORD(lp); }
  int ClientHeight() const { return HIWORD(lp); }
  // WM_WINDOWPOSCHANGING
  const WINDOWPOS* WindowPos() const { return reinterpret_cast<const WINDOWPOS*>(lp); }
  // WM_SHOWWINDOW: shown or hidden.
  bool Shown() const { return wp != FALSE; }
  // WM_ACTIVATE: WA_INACTIVE, WA_ACTIVE or WA_CLICKACTIVE, and whether the
  // window is minimized.
  UINT ActivateKind() const { return LOWORD(wp); }
  bool ActivateMinimized() const { return HIWORD(wp) != 0; }
  // WM_HSCROLL, WM_VSCROLL: SB_LINEUP and the like.
  WORD ScrollCode() const { return LOWORD(wp); }
  // WM_MOUSEWHEEL: multiples of WHEEL_DELTA, positive away from the user.
  int WheelDelta() const { return GET_WHEEL_DELTA_WPARAM(wp); }
  // WM_NCCREATE: the last argument of CreateWindowEx.
  void* CreateParam() const { return reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams; }
};

}  // namespace peers::win32
