// Helpers for tests that drive real windows: find controls by component
// name, pump messages, answer modal boxes from a watcher thread, take
// screenshots.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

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

// Whether the message box shows the error icon: a static with an icon.
inline bool MessageBoxHasIcon(HWND box) {
  bool icon = false;
  struct Cb {
    static BOOL CALLBACK Proc(HWND h, LPARAM lp) {
      if (ClassOf(h) == L"Static" && SendMessageW(h, STM_GETICON, 0, 0)) {
        *reinterpret_cast<bool*>(lp) = true;
        return FALSE;
      }
      return TRUE;
    }
  };
  EnumChildWindows(box, &Cb::Proc, reinterpret_cast<LPARAM>(&icon));
  return icon;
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
