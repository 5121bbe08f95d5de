// Helpers for tests that drive real windows: find controls by component
// name, pump messages, answer modal boxes from a watcher thread, take
// screenshots.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vztest {

inline std::wstring NameOf(HWND h) {
  auto* name = static_cast<const wchar_t*>(GetPropW(h, L"ComponentName"));
  return name ? std::wstring(name) : std::wstring();
}

// The descendant of root whose component name is name.
inline HWND FindByName(HWND root, const std::wstring& name) {
  struct Search {
    const std::wstring* name;
    HWND found;
  } s{&name, nullptr};
  if (NameOf(root) == name) return root;
  struct Cb {
    static BOOL CALLBACK Proc(HWND h, LPARAM lp) {
      auto* s = reinterpret_cast<Search*>(lp);
      if (NameOf(h) == *s->name) {
        s->found = h;
        return FALSE;
      }
      return TRUE;
    }
  };
  EnumChildWindows(root, &Cb::Proc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

inline std::wstring TextOf(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(h, s.data(), n + 1);
  s.resize(wcslen(s.c_str()));
  return s;
}

inline std::wstring ClassOf(HWND h) {
  wchar_t buf[128] = {};
  GetClassNameW(h, buf, 128);
  return buf;
}

// Runs the messages waiting for this thread, as the host's loop would.
inline void Pump(int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (i + 1 < rounds) Sleep(5);
  }
}

// The brush colour a control's parent hands out for painting it.
inline COLORREF PaintedBackground(HWND control, UINT msg = 0) {
  if (!msg) msg = IsWindowEnabled(control) && !(GetWindowLongW(control, GWL_STYLE) & ES_READONLY)
                      ? WM_CTLCOLOREDIT
                      : WM_CTLCOLORSTATIC;
  HDC dc = CreateCompatibleDC(nullptr);
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(control), msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  LOGBRUSH lb = {};
  COLORREF c = CLR_INVALID;
  if (brush && GetObjectW(brush, sizeof lb, &lb)) c = lb.lbColor;
  const COLORREF bk = GetBkColor(dc);
  DeleteDC(dc);
  // The text background the control gets must match its brush.
  return bk == c ? c : CLR_INVALID;
}

// Wine's default palette makes COLOR_ACTIVEBORDER white, the same as a
// field the user can fill; the tests (and screenshots) use Windows 10's
// grey so the two colours differ.
inline void UseDistinctActiveBorder() {
  const INT which = COLOR_ACTIVEBORDER;
  const COLORREF grey = RGB(180, 180, 180);
  if (GetSysColor(which) != grey) SetSysColors(1, &which, &grey);
}

// A visible top-level window of the given class on thread tid, or null.
inline HWND FindThreadWindow(DWORD tid, const wchar_t* cls) {
  struct Search {
    const wchar_t* cls;
    HWND found;
  } s{cls, nullptr};
  struct Cb {
    static BOOL CALLBACK Proc(HWND h, LPARAM lp) {
      auto* s = reinterpret_cast<Search*>(lp);
      if (IsWindowVisible(h) && ClassOf(h) == s->cls) {
        s->found = h;
        return FALSE;
      }
      return TRUE;
    }
  };
  EnumThreadWindows(tid, &Cb::Proc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Waits on its own thread for a window of class cls on the GUI thread and
// hands it to act (on the watcher's thread). Joins on destruction.
class Watcher {
 public:
  Watcher(const wchar_t* cls, std::function<void(HWND)> act, int timeoutMs = 20000)
      : gui_(GetCurrentThreadId()), cls_(cls), act_(std::move(act)) {
    thread_ = std::thread([this, timeoutMs] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (std::chrono::steady_clock::now() < end) {
        if (HWND h = FindThreadWindow(gui_, cls_.c_str())) {
          Sleep(100);  // let it finish setting itself up
          try {
            act_(h);
          } catch (...) {
          }
          seen_ = true;
          return;
        }
        Sleep(20);
      }
    });
  }
  ~Watcher() { thread_.join(); }
  bool Seen() const { return seen_; }

 private:
  DWORD gui_;
  std::wstring cls_;
  std::function<void(HWND)> act_;
  std::atomic<bool> seen_{false};
  std::thread thread_;
};

// The text of a message box's message (the static that is not the icon).
inline std::wstring MessageBoxText(HWND box) {
  std::wstring found;
  struct Cb {
    static BOOL CALLBACK Proc(HWND h, LPARAM lp) {
      if (ClassOf(h) == L"Static") {
        wchar_t buf[2048] = {};
        SendMessageW(h, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buf));
        if (buf[0]) {
          *reinterpret_cast<std::wstring*>(lp) = buf;
          return FALSE;
        }
      }
      return TRUE;
    }
  };
  EnumChildWindows(box, &Cb::Proc, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The icon a message box shows (a static holding one), or null. The
// system's icons are shared: compare with LoadIconW(nullptr, IDI_...).
inline HICON MessageBoxIcon(HWND box) {
  HICON icon = nullptr;
  struct Cb {
    static BOOL CALLBACK Proc(HWND h, LPARAM lp) {
      if (ClassOf(h) != L"Static") return TRUE;
      auto found = reinterpret_cast<HICON>(SendMessageW(h, STM_GETICON, 0, 0));
      if (!found) return TRUE;
      *reinterpret_cast<HICON*>(lp) = found;
      return FALSE;
    }
  };
  EnumChildWindows(box, &Cb::Proc, reinterpret_cast<LPARAM>(&icon));
  return icon;
}
// Whether the message box shows the error icon (the default error
// handler's box), not the information or warning one.
inline bool MessageBoxHasIcon(HWND box) {
  return MessageBoxIcon(box) == LoadIconW(nullptr, MAKEINTRESOURCEW(32513) /* IDI_ERROR */);
}

// Pumps this thread's messages until done() holds or ms have passed.
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    Pump(1);
    Sleep(10);
  }
  return true;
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

// A key pressed and released, through the input queue to the focused window.
inline void PressKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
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

// What the screen shows of h's client area, pixel by pixel (0x00RRGGBB).
inline std::vector<DWORD> ClientPixels(HWND h, RECT* area = nullptr) {
  RECT r;
  GetClientRect(h, &r);
  MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
  if (area) *area = r;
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
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, ht, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD* p = static_cast<const DWORD*>(bits);
  pixels.assign(p, p + static_cast<std::size_t>(w) * ht);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  for (DWORD& px : pixels) px &= 0xFFFFFF;
  return pixels;
}

// A COLORREF (0x00BBGGRR) as a pixel (0x00RRGGBB).
inline DWORD PixelOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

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
  std::string cmd = "/usr/bin/import -window root " + unixPath;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessA("/usr/bin/import", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 20000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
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

}  // namespace vztest
