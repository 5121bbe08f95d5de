// Drives the plug-in's real screen the way a user does: finds controls by
// component name, types with WM_CHAR, clicks, answers the message boxes from
// a watcher thread and reads the run log. Used by the demo host's scripted
// session and the end-to-end tests; runs on the form's GUI thread.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

#include "peers/win32/tests/win_test_util.h"

namespace demohost {

// What a press of Accept showed.
struct Box {
  bool shown = false;
  bool error = false;  // the error icon: an error raised by the press
  std::wstring text;
};

class ScreenDriver {
 public:
  explicit ScreenDriver(HWND form) : form_(form) {}

  HWND Form() const { return form_; }
  // Null when the form has no such component.
  HWND Find(const wchar_t* name) const { return vztest::FindByName(form_, name); }

  // Replaces the box's text by typing it, key by key (the key filters run).
  bool Type(const wchar_t* name, const std::wstring& text) const {
    HWND h = Find(name);
    if (!h || !IsWindowEnabled(h)) return false;
    SetFocus(h);
    SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    for (wchar_t c : text) SendMessageW(h, WM_CHAR, c, 1);
    return true;
  }

  // Clicks item `item` of a radio group.
  bool Choose(const wchar_t* group, int item) const {
    HWND g = Find(group);
    if (!g) return false;
    HWND b = nullptr;
    for (int i = 0; i <= item; ++i) b = FindWindowExW(g, b, L"Button", nullptr);
    if (!b) return false;
    SendMessageW(b, BM_CLICK, 0, 0);
    return SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  // Picks item `item` of a combo box as the list would: CB_SETCURSEL sends
  // no notification, so the selection change goes to the parent as well.
  bool Select(const wchar_t* combo, int item) const {
    HWND c = Find(combo);
    if (!c || SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(item), 0) != item) return false;
    SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
    return true;
  }

  // Presses Accept; the message box it shows is read and answered with OK.
  Box PressAccept(int timeoutMs = 120000) const {
    Box box;
    {
      vztest::Watcher w(
          L"#32770",
          [&box](HWND h) {
            box.shown = true;
            box.text = vztest::MessageBoxText(h);
            box.error = vztest::MessageBoxHasIcon(h);
            PostMessageW(h, WM_COMMAND, IDOK, 0);
          },
          timeoutMs);
      SendMessageW(Find(L"BitBtnAcepta"), BM_CLICK, 0, 0);
    }
    vztest::Pump();
    return box;
  }

  // The memo's lines (EM_GETLINE), without the empty one after the last
  // line break.
  std::vector<std::wstring> MemoLines() const {
    HWND m = Find(L"MemInfo");
    std::vector<std::wstring> lines;
    if (!m) return lines;
    const int n = static_cast<int>(SendMessageW(m, EM_GETLINECOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      const int start = static_cast<int>(SendMessageW(m, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
      const int length = static_cast<int>(SendMessageW(m, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
      // EM_GETLINE: the first WORD of the buffer holds its size; no NUL is added.
      std::wstring line(static_cast<std::size_t>(length) + 2, L'\0');
      line[0] = static_cast<wchar_t>(line.size());
      const int got = static_cast<int>(SendMessageW(m, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data())));
      line.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
      lines.push_back(line);
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

 private:
  HWND form_;
};

// A date as the user types it: the locale's short date format.
inline std::wstring ShortDate(double automationDate) {
  SYSTEMTIME st = {};
  VariantTimeToSystemTime(automationDate, &st);
  wchar_t text[64] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, 64);
  return text;
}

inline double AutomationDate(int year, int month, int day) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  double d = 0;
  SystemTimeToVariantTime(&st, &d);
  return d;
}

// The voucher number a server log text names ("Comprobante 12 ..."), or -1.
inline int VoucherNumberIn(const std::wstring& log) {
  const std::size_t at = log.find(L"Comprobante ");
  if (at == std::wstring::npos) return -1;
  int n = -1;
  return swscanf(log.c_str() + at, L"Comprobante %d", &n) == 1 ? n : -1;
}

}  // namespace demohost
