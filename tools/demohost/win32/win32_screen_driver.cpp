// Windows: the real screen driven by component name (win32_screen_driver.h).
#include "tools/demohost/win32/win32_screen_driver.h"

#include <commctrl.h>
#include <oleauto.h>

#include <cstdio>

#include "tools/demohost/win32/window_tools.h"

namespace demohost::win32 {

namespace {

std::wstring W(const char16_t* s) { return Wide(Text(s)); }

bool IsCombo(HWND h) { return ClassOf(h) == WC_COMBOBOXW; }

// Where typed characters go: a combo box types into its edit.
HWND EditOf(HWND h) {
  if (!IsCombo(h)) return h;
  HWND edit = FindWindowExW(h, nullptr, WC_EDITW, nullptr);
  return edit ? edit : h;
}

// A radio group's items, in order.
std::vector<HWND> Radios(HWND group) {
  std::vector<HWND> r;
  for (HWND c = FindWindowExW(group, nullptr, WC_BUTTONW, nullptr); c; c = FindWindowExW(group, c, WC_BUTTONW, nullptr))
    r.push_back(c);
  return r;
}

// The file name field of a save dialog, or null for any other dialog.
HWND FileNameField(HWND dialog) {
  HWND field = GetDlgItem(dialog, 0x47c);  // cmb13, the explorer style's
  return field ? field : GetDlgItem(dialog, 0x480);  // edt1
}

bool HasButton(HWND dialog, int id) {
  HWND b = GetDlgItem(dialog, id);
  return b && IsWindowVisible(b);
}

BoxKind KindOf(HWND box) {
  if (MessageBoxShowsIcon(box, MAKEINTRESOURCEW(32513) /* IDI_ERROR */)) return BoxKind::Error;
  if (MessageBoxShowsIcon(box, MAKEINTRESOURCEW(32515) /* IDI_WARNING */)) return BoxKind::Failure;
  return BoxKind::Information;
}

// A question (the prompt to replace a file) is answered yes; a message box
// is read into box, unless one was read already, and closed with OK. Wine's
// boxes keep the buttons they do not use, hidden. Anything else (the busy
// box of a long call) is left alone.
bool ReadAndAnswer(HWND dialog, Box& box) {
  if (HasButton(dialog, IDYES)) {
    PostMessageW(dialog, WM_COMMAND, IDYES, 0);
    return true;
  }
  if (!HasButton(dialog, IDOK)) return false;
  if (!box.Shown()) {
    box.kind = KindOf(dialog);
    box.text = Utf16(MessageBoxText(dialog));
  }
  ++box.count;
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  return true;
}

}  // namespace

HWND Win32ScreenDriver::Find(const char16_t* name) const { return FindByName(form_, W(name)); }

HWND Win32ScreenDriver::Reachable(const char16_t* name) const {
  HWND h = Find(name);
  return h && IsWindowEnabled(h) && IsWindowVisible(h) ? h : nullptr;
}

HWND Win32ScreenDriver::TypingInto(const char16_t* box) const {
  HWND h = Reachable(box);
  if (!h) return nullptr;
  HWND edit = EditOf(h);
  SetFocus(edit);
  return edit;
}

bool Win32ScreenDriver::Type(const char16_t* box, const Text& text) {
  HWND edit = TypingInto(box);
  if (!edit) return false;
  SendMessageW(edit, EM_SETSEL, 0, -1);
  if (GetWindowTextLengthW(edit) > 0) SendMessageW(edit, WM_CHAR, 8, 1);
  for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
  return true;
}

bool Win32ScreenDriver::Keys(const char16_t* box, const Text& keys) {
  HWND edit = TypingInto(box);
  if (!edit) return false;
  // The caret to the end: EM_SETSEL(-1, -1) leaves it where it was.
  const int end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, end, end);
  for (char16_t c : keys) SendMessageW(edit, WM_CHAR, c, 1);
  return true;
}

bool Win32ScreenDriver::Paste(const char16_t* box, const Text& text) {
  HWND edit = TypingInto(box);
  if (!edit) return false;
  const std::wstring w = Wide(text);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(w.c_str()));
  return true;
}

bool Win32ScreenDriver::Choose(const char16_t* group, int item) {
  HWND g = Reachable(group);
  if (!g || item < 0) return false;
  const auto radios = Radios(g);
  if (static_cast<std::size_t>(item) >= radios.size()) return false;
  HWND b = radios[static_cast<std::size_t>(item)];
  SendMessageW(b, BM_CLICK, 0, 0);
  return SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// CB_SETCURSEL sends no notification: the selection change goes to the
// parent as the list would send it.
bool Win32ScreenDriver::Select(const char16_t* combo, int item) {
  HWND c = Reachable(combo);
  if (!c || SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(item), 0) != item) return false;
  SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
  return true;
}

bool Win32ScreenDriver::Focus(const char16_t* control) {
  HWND h = Reachable(control);
  if (!h) return false;
  SetFocus(h);
  return Focused() == control;
}

Box Win32ScreenDriver::Press(const char16_t* button) {
  Box box;
  HWND b = Reachable(button);
  if (!b) return box;
  {
    DialogWatcher watcher([&box](HWND dialog) {
      if (FileNameField(dialog)) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      return ReadAndAnswer(dialog, box);
    });
    // Returns once the press has run, its boxes closed.
    SendMessageW(b, BM_CLICK, 0, 0);
  }
  Pump();
  return box;
}

std::optional<Day> Win32ScreenDriver::PickDate(const char16_t* picker, const std::optional<Day>& day) {
  HWND p = Reachable(picker);
  if (!p) return std::nullopt;
  std::optional<Day> opened;
  {
    Watcher watcher(L"VzDatePopup", [&](HWND popup) {
      HWND calendar = FindWindowExW(popup, nullptr, MONTHCAL_CLASSW, nullptr);
      SYSTEMTIME st = {};
      if (SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st))) opened = Day{st.wYear, st.wMonth, st.wDay};
      if (day) {
        SYSTEMTIME pick = {};
        pick.wYear = static_cast<WORD>(day->year);
        pick.wMonth = static_cast<WORD>(day->month);
        pick.wDay = static_cast<WORD>(day->day);
        SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&pick));
      }
      // The key a person presses, through the input queue; should it go
      // astray, the calendar hears it directly.
      const WORD key = day ? VK_RETURN : VK_ESCAPE;
      PressKey(key);
      for (int i = 0; i < 100 && IsWindow(popup) && IsWindowVisible(popup); ++i) Sleep(20);
      if (IsWindow(popup) && IsWindowVisible(popup)) PostMessageW(calendar, WM_KEYDOWN, key, 1);
    });
    SendMessageW(p, BM_CLICK, 0, 0);
    watcher.Cancel();
  }
  Pump();
  return opened;
}

Saved Win32ScreenDriver::SaveLog(const std::optional<Text>& file) {
  Saved saved;
  HWND button = Reachable(u"BitBtnSave");
  if (!button) return saved;
  {
    DialogWatcher watcher([&](HWND dialog) {
      HWND name = FileNameField(dialog);
      if (!name) return ReadAndAnswer(dialog, saved.box);
      saved.dialog = true;
      if (file) {
        const std::wstring w = Wide(*file);
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()));
      }
      PostMessageW(dialog, WM_COMMAND, file ? IDOK : IDCANCEL, 0);
      return true;
    });
    SendMessageW(button, BM_CLICK, 0, 0);
  }
  Pump();
  return saved;
}

// EM_GETLINE line by line, without the empty one after the last break.
std::vector<Text> Win32ScreenDriver::Log() const {
  HWND m = Find(u"MemInfo");
  std::vector<Text> lines;
  if (!m) return lines;
  const int n = static_cast<int>(SendMessageW(m, EM_GETLINECOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const int start = static_cast<int>(SendMessageW(m, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
    const int length = static_cast<int>(SendMessageW(m, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
    // EM_GETLINE: the first WORD of the buffer holds its size; no NUL is added.
    std::wstring line(static_cast<std::size_t>(length) + 2, L'\0');
    line[0] = static_cast<wchar_t>(line.size());
    const int got =
        static_cast<int>(SendMessageW(m, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data())));
    line.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
    lines.push_back(Utf16(line));
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

Text Win32ScreenDriver::TextOf(const char16_t* control) const { return Utf16(demohost::win32::TextOf(Find(control))); }

bool Win32ScreenDriver::Enabled(const char16_t* control) const {
  HWND h = Find(control);
  return h && IsWindowEnabled(h);
}

bool Win32ScreenDriver::Shown(const char16_t* control) const {
  HWND h = Find(control);
  return h && IsWindowVisible(h);
}

// A button is asked with WM_CTLCOLORBTN in either state; a box with
// WM_CTLCOLOREDIT while a person can type into it, WM_CTLCOLORSTATIC else.
std::uint32_t Win32ScreenDriver::Background(const char16_t* control) const {
  HWND h = Find(control);
  return PaintedBackground(h, ClassOf(h) == WC_BUTTONW ? WM_CTLCOLORBTN : 0);
}

std::vector<Text> Win32ScreenDriver::Items(const char16_t* control) const {
  HWND h = Find(control);
  std::vector<Text> items;
  if (!h) return items;
  if (!IsCombo(h)) {
    for (HWND r : Radios(h)) items.push_back(Utf16(demohost::win32::TextOf(r)));
    return items;
  }
  const int n = static_cast<int>(SendMessageW(h, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::wstring item(static_cast<std::size_t>(SendMessageW(h, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    SendMessageW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    item.resize(wcslen(item.c_str()));
    items.push_back(Utf16(item));
  }
  return items;
}

int Win32ScreenDriver::ChosenItem(const char16_t* control) const {
  HWND h = Find(control);
  if (!h) return -1;
  if (IsCombo(h)) return static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0));  // CB_ERR is -1
  const auto radios = Radios(h);
  for (std::size_t i = 0; i < radios.size(); ++i)
    if (SendMessageW(radios[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
  return -1;
}

// The form's tool tips hold a tool per window with a hint.
Text Win32ScreenDriver::Hint(const char16_t* control) const {
  HWND h = Find(control);
  if (!h) return Text();
  for (HWND tip : ThreadWindows(GetWindowThreadProcessId(form_, nullptr), TOOLTIPS_CLASSW, false)) {
    wchar_t text[512] = {};
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.hwnd = GetParent(h);
    ti.uId = reinterpret_cast<UINT_PTR>(h);
    ti.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&ti));
    if (text[0]) return Utf16(text);
  }
  return Text();
}

std::vector<Text> Win32ScreenDriver::Tabs(const char16_t* pages) const {
  HWND h = Find(pages);
  std::vector<Text> tabs;
  if (!h) return tabs;
  const int n = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[256] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    tabs.push_back(Utf16(text));
  }
  return tabs;
}

Text Win32ScreenDriver::Focused() const {
  for (HWND h = GetFocus(); h; h = GetParent(h)) {
    if (std::wstring name = NameOf(h); !name.empty()) return Utf16(name);
    if (h == form_) break;
  }
  return Text();
}

Text ShortDate(double automationDate) {
  SYSTEMTIME st = {};
  VariantTimeToSystemTime(automationDate, &st);
  wchar_t text[64] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, 64);
  return Utf16(text);
}

double AutomationDate(int year, int month, int day) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  double d = 0;
  SystemTimeToVariantTime(&st, &d);
  return d;
}

int VoucherNumberIn(const Text& log) {
  const std::wstring w = Wide(log);
  const std::size_t at = w.find(L"Comprobante ");
  if (at == std::wstring::npos) return -1;
  int n = -1;
  return swscanf(w.c_str() + at, L"Comprobante %d", &n) == 1 ? n : -1;
}

}  // namespace demohost::win32
