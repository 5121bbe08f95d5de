// Windows: thin typed wrappers over the controls the peers make. A wrapper
// holds only the window handle and owns nothing; each operation is one
// message and a cast. Notes say where a control surprises.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/text.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

// What every window answers.
class NativeWindow {
 public:
  explicit NativeWindow(HWND h) : h_(h) {}
  HWND Hwnd() const { return h_; }

  // Attributes
  // The whole text.
  fw::String Text() const {
    const int n = GetWindowTextLengthW(h_);
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(h_, buf.data(), n + 1);
    return os::win32::FromWide(buf.data(), static_cast<std::size_t>(got > 0 ? got : 0));
  }

  // Operations
  void SetText(const fw::String& text) const { SetWindowTextW(h_, os::win32::Wide(text)); }
  // The control draws with font and does not free it.
  void SetFont(HFONT font) const { SendMessageW(h_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }

 protected:
  HWND h_;
};

class NativeEdit : public NativeWindow {
 public:
  using NativeWindow::NativeWindow;

  // Operations
  // 0 lifts the limit. NOTE: without a limit set the control stops at
  // 30,000 characters, read-only multi-line ones too.
  void SetLimitText(int n) const { SendMessageW(h_, EM_SETLIMITTEXT, static_cast<WPARAM>(n), 0); }
  void SetReadOnly(bool on) const { SendMessageW(h_, EM_SETREADONLY, on, 0); }
  // NOTE: (-1, -1) does not move the caret: after the user clicked into the
  // text the next ReplaceSel lands there. Select (length, length) for the end.
  void SetSel(LRESULT start, LRESULT end) const { SendMessageW(h_, EM_SETSEL, static_cast<WPARAM>(start), end); }
  // Replaces the selection, or inserts at the caret when there is none.
  void ReplaceSel(const wchar_t* text) const { SendMessageW(h_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text)); }
  // After the last character, wherever the caret was.
  void AppendAtEnd(const wchar_t* text) const {
    const LRESULT end = GetWindowTextLengthW(h_);
    SetSel(end, end);
    ReplaceSel(text);
  }
};

class NativeCombo : public NativeWindow {
 public:
  using NativeWindow::NativeWindow;

  // Attributes
  // -1 (CB_ERR) when no item is chosen.
  int CurSel() const { return static_cast<int>(SendMessageW(h_, CB_GETCURSEL, 0, 0)); }

  // The height of the selection field; the closed box is that and its
  // borders. CB_ERR on failure.
  int SelectionHeight() const { return static_cast<int>(SendMessageW(h_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)); }

  // Operations
  void SetSelectionHeight(int h) const { SendMessageW(h_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), h); }
  void ResetContent() const { SendMessageW(h_, CB_RESETCONTENT, 0, 0); }
  void AddString(const fw::String& item) const {
    SendMessageW(h_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(os::win32::Wide(item)));
  }
  // NOTE: sends no CBN_SELCHANGE; -1 chooses nothing and empties the edit
  // part, so set a free text after it.
  void SetCurSel(int i) const { SendMessageW(h_, CB_SETCURSEL, static_cast<WPARAM>(i), 0); }
  // Marks the item in the drop-down list only. NOTE: CB_SETCURSEL would put
  // the item's text into the edit part again and select it all under the
  // person's typing.
  void SetListSel(int i) const {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(h_, &info) && info.hwndList)
      SendMessageW(info.hwndList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  // A start of -1 leaves the edit part's text unselected.
  void ClearEditSel() const { SendMessageW(h_, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0)); }
};

class NativeButton : public NativeWindow {
 public:
  using NativeWindow::NativeWindow;

  // Operations
  // Sends no BN_CLICKED.
  void SetCheck(bool on) const { SendMessageW(h_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
};

class NativeTab : public NativeWindow {
 public:
  using NativeWindow::NativeWindow;

  // Attributes
  // -1 when no tab is chosen.
  int CurSel() const { return TabCtrl_GetCurSel(h_); }
  // larger false: the display area for a window rectangle; true: back.
  void AdjustRect(bool larger, RECT& r) const { TabCtrl_AdjustRect(h_, larger, &r); }

  // Operations
  void DeleteAllItems() const { TabCtrl_DeleteAllItems(h_); }
  // The control copies the text.
  void InsertItem(int at, const fw::String& text) const {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(os::win32::Wide(text));
    SendMessageW(h_, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
  }
  // NOTE: sends no TCN_SELCHANGE.
  void SetCurSel(int i) const { TabCtrl_SetCurSel(h_, i); }
};

class NativeToolTip : public NativeWindow {
 public:
  using NativeWindow::NativeWindow;

  // Operations
  // A tool that is a whole window, named by its handle; the tool tip
  // subclasses it to see the mouse and keeps its own copy of the text.
  void AddWindowTool(HWND parent, HWND tool, const fw::String& text) const {
    TOOLINFOW ti = Tool(parent, reinterpret_cast<UINT_PTR>(tool));
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.lpszText = const_cast<wchar_t*>(os::win32::Wide(text));
    SendMessageW(h_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // Nothing happens when there is no such tool.
  void DelWindowTool(HWND parent, HWND tool) const { Del(parent, reinterpret_cast<UINT_PTR>(tool)); }
  // A tool that is an area of parent (client coordinates), named by id;
  // the tool tip subclasses parent.
  void AddAreaTool(HWND parent, UINT_PTR id, const RECT& area, const fw::String& text) const {
    TOOLINFOW ti = Tool(parent, id);
    ti.uFlags = TTF_SUBCLASS;
    ti.rect = area;
    ti.lpszText = const_cast<wchar_t*>(os::win32::Wide(text));
    SendMessageW(h_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  void DelAreaTool(HWND parent, UINT_PTR id) const { Del(parent, id); }
  // Hides the tip now showing.
  void Pop() const { SendMessageW(h_, TTM_POP, 0, 0); }
  // While inactive no tip shows.
  void Activate(bool on) const { SendMessageW(h_, TTM_ACTIVATE, on, 0); }

 private:
  static TOOLINFOW Tool(HWND parent, UINT_PTR id) {
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent;
    ti.uId = id;
    return ti;
  }
  void Del(HWND parent, UINT_PTR id) const {
    TOOLINFOW ti = Tool(parent, id);
    SendMessageW(h_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
};

class NativeMonthCalendar : public NativeWindow {
 public:
  using NativeWindow::NativeWindow;

  // Attributes
  // The smallest rectangle that shows a whole month.
  bool MinReqRect(RECT& r) const { return SendMessageW(h_, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r)) != 0; }
  // The highlighted day; false when there is none.
  bool CurSel(SYSTEMTIME& day) const { return SendMessageW(h_, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&day)) != 0; }

  // Operations
  // Highlights day and shows its month; false outside the calendar's range
  // (1601 to 9999), which leaves the selection alone.
  bool SetCurSel(const SYSTEMTIME& day) const {
    return SendMessageW(h_, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day)) != 0;
  }
};

}  // namespace peers::win32
