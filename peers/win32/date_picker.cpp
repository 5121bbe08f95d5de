// Windows: the date picker's popup and its modal loop.
#include "peers/win32/date_picker.h"

#include <commctrl.h>

#include <algorithm>

#include "peers/win32/control_wrappers.h"
#include "peers/win32/form_peer.h"
#include "peers/win32/messages.h"
#include "peers/win32/support.h"
#include "peers/win32/visual_styles.h"
#include "platform/win32/owners.h"

namespace peers::win32 {

namespace {

struct PickState {
  HWND calendar = nullptr;
  bool done = false;
  std::optional<SYSTEMTIME> day;
};

}  // namespace

LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  const Message m{msg, wp, lp};
  if (msg == WM_NCCREATE) SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m.CreateParam()));
  auto* st = reinterpret_cast<PickState*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (st) {
    if (msg == WM_NOTIFY && m.Notify()->hwndFrom == st->calendar && m.Notify()->code == MCN_SELECT) {
      st->day = reinterpret_cast<const NMSELCHANGE*>(m.Notify())->stSelStart;
      st->done = true;
      return 0;
    }
    if (msg == WM_CLOSE || msg == WM_CANCELMODE) {
      st->done = true;
      return 0;
    }
    // Destroyed with its owner (the host's window went): the picker's loop
    // must end too.
    if (msg == WM_NCDESTROY) st->done = true;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

namespace {

// The tool tips of the form that holds the picker; none are shown over the
// open calendar (the anchor's own tip would come back while the pointer
// rests on it).
class QuietTips {
 public:
  explicit QuietTips(HWND form) : tip_(nullptr) {
    for (FormPeer* f : Forms())
      if (f->Hwnd() == form) tip_ = NativeToolTip(f->Tooltip());
    if (!tip_.Hwnd()) return;
    tip_.Pop();
    tip_.Activate(false);
  }
  ~QuietTips() {
    if (tip_.Hwnd() && IsWindow(tip_.Hwnd())) tip_.Activate(true);
  }
  QuietTips(const QuietTips&) = delete;
  QuietTips& operator=(const QuietTips&) = delete;

 private:
  NativeToolTip tip_;
};

SYSTEMTIME SystemTimeOf(DateTime day) {
  const DateTimeParts p = SplitDateTime(day);
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(p.year);
  st.wMonth = static_cast<WORD>(p.month);
  st.wDay = static_cast<WORD>(p.day);
  return st;
}

DateTime DateOf(const SYSTEMTIME& st) { return MakeDate(st.wYear, st.wMonth, st.wDay); }

// The day a key moves the highlight to: a day, a week, or a month on (the
// same day, or the month's last), as the system's calendar does; Wine's
// has no keys of its own, so the picker moves it on both.
std::optional<DateTime> MovedBy(UINT key, DateTime day) {
  switch (key) {
    case VK_LEFT: return day - 1;
    case VK_RIGHT: return day + 1;
    case VK_UP: return day - 7;
    case VK_DOWN: return day + 7;
    case VK_PRIOR:
    case VK_NEXT: {
      const DateTimeParts p = SplitDateTime(day);
      const int months = p.year * 12 + (p.month - 1) + (key == VK_NEXT ? 1 : -1);
      const int year = months / 12, month = months % 12 + 1;
      if (year < 1601 || year > 9999) return std::nullopt;  // the calendar's range
      const DateTime first = MakeDate(year, month, 1);
      const int length = month == 12 ? 31 : static_cast<int>(MakeDate(year, month + 1, 1) - first);
      return first + std::min(p.day, length) - 1;
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<DateTime> RunPicker(Control& anchor, std::optional<DateTime> day) {
  // Where the focus goes back to: the box whose keys opened the picker, or
  // wherever it was when a click on the button did (the button never takes
  // it).
  const HWND focused = GetFocus();
  ScopedStyles styles;
  RegisterWindowClass(kPopupClass);
  HWND anchorHwnd = anchor.Peer() ? reinterpret_cast<HWND>(anchor.Peer()->Handle()) : nullptr;
  HWND owner = anchorHwnd ? GetAncestor(anchorHwnd, GA_ROOT) : reinterpret_cast<HWND>(Application().Handle());
  QuietTips quiet(owner);
  PickState st;
  os::win32::UniqueWindow popup(CreateWindowExW(WS_EX_TOOLWINDOW, kPopupClass, L"", WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                                                owner, nullptr, ThisModule(), &st));
  if (!popup) return std::nullopt;
  st.calendar = CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10,
                                popup.get(), reinterpret_cast<HMENU>(1), ThisModule(), nullptr);
  const NativeMonthCalendar calendar(st.calendar);
  if (day) calendar.SetCurSel(SystemTimeOf(*day));
  RECT need{};
  calendar.MinReqRect(need);
  const int w = std::max<int>(need.right - need.left, Px(180)), hgt = std::max<int>(need.bottom - need.top, Px(150));
  MoveWindow(st.calendar, 0, 0, w, hgt, FALSE);
  RECT frame{0, 0, w, hgt};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  RECT a{0, 0, 0, 0};
  if (anchorHwnd) GetWindowRect(anchorHwnd, &a);
  const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromPoint(POINT{a.left, a.bottom}, MONITOR_DEFAULTTONEAREST), &mi);
  int x = std::min<int>(a.left, mi.rcWork.right - fw), y = a.bottom;
  if (y + fh > mi.rcWork.bottom) y = a.top - fh;
  SetWindowPos(popup.get(), HWND_TOP, std::max<int>(x, mi.rcWork.left), std::max<int>(y, mi.rcWork.top), fw, fh,
               SWP_SHOWWINDOW);
  SetFocus(st.calendar);

  // A modal loop of its own: the arrows and Page Up and Down move the
  // highlight, Enter takes the highlighted day, Esc or a click outside
  // closes the picker without one.
  MSG m;
  while (!st.done) {
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    const bool inside = m.hwnd == popup.get() || IsChild(popup.get(), m.hwnd);
    if (m.message == WM_KEYDOWN && inside && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN)) {
      if (m.wParam == VK_RETURN) {
        SYSTEMTIME day{};
        if (calendar.CurSel(day)) st.day = day;
      }
      st.done = true;
      continue;
    }
    if (SYSTEMTIME now{}; m.message == WM_KEYDOWN && inside && calendar.CurSel(now))
      if (const auto to = MovedBy(static_cast<UINT>(m.wParam), DateOf(now))) {
        calendar.SetCurSel(SystemTimeOf(*to));
        continue;
      }
    if ((m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN) && !inside) {
      st.done = true;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  SetWindowLongPtrW(popup.get(), GWLP_USERDATA, 0);
  popup.reset();
  if (focused && IsWindow(focused)) SetFocus(focused);
  if (!st.day) return std::nullopt;
  return DateOf(*st.day);
}

}  // namespace peers::win32
