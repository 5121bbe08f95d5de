// Windows: what a driver of the real screen needs to see it: controls found
// by component name, the GUI thread's messages run, its message boxes read
// and answered from a thread of their own. Used by the Win32 screen driver
// and by the tests that drive real windows.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/owners.h"

namespace demohost::win32 {

inline std::wstring NameOf(HWND h) {
  auto* name = static_cast<const wchar_t*>(GetPropW(h, L"ComponentName"));
  return name ? std::wstring(name) : std::wstring();
}

// The descendant of root whose component name is name, or root itself.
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

// The brush colour a control's parent hands out for painting it; invalid
// when the text background it sets differs from that brush.
inline COLORREF PaintedBackground(HWND control, UINT msg = 0) {
  if (!msg) msg = IsWindowEnabled(control) && !(GetWindowLongW(control, GWL_STYLE) & ES_READONLY)
                      ? WM_CTLCOLOREDIT
                      : WM_CTLCOLORSTATIC;
  const os::win32::UniqueDc dc(CreateCompatibleDC(nullptr));
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(control), msg, reinterpret_cast<WPARAM>(dc.get()), reinterpret_cast<LPARAM>(control)));
  LOGBRUSH lb = {};
  COLORREF c = CLR_INVALID;
  if (brush && GetObjectW(brush, sizeof lb, &lb)) c = lb.lbColor;
  return GetBkColor(dc.get()) == c ? c : CLR_INVALID;
}

// The top-level windows of thread tid of the given class, visible ones only
// unless asked otherwise.
inline std::vector<HWND> ThreadWindows(DWORD tid, const wchar_t* cls, bool visibleOnly = true) {
  struct Search {
    const wchar_t* cls;
    bool visibleOnly;
    std::vector<HWND> found;
  } s{cls, visibleOnly, {}};
  struct Cb {
    static BOOL CALLBACK Proc(HWND h, LPARAM lp) {
      auto* s = reinterpret_cast<Search*>(lp);
      if ((!s->visibleOnly || IsWindowVisible(h)) && ClassOf(h) == s->cls) s->found.push_back(h);
      return TRUE;
    }
  };
  EnumThreadWindows(tid, &Cb::Proc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// A visible top-level window of the given class on thread tid, or null.
inline HWND FindThreadWindow(DWORD tid, const wchar_t* cls) {
  const auto found = ThreadWindows(tid, cls);
  return found.empty() ? nullptr : found.front();
}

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

inline bool MessageBoxShowsIcon(HWND box, LPCWSTR id) { return MessageBoxIcon(box) == LoadIconW(nullptr, id); }

// Whether the message box shows the error icon (the default error
// handler's box), not the information or warning one.
inline bool MessageBoxHasIcon(HWND box) { return MessageBoxShowsIcon(box, MAKEINTRESOURCEW(32513) /* IDI_ERROR */); }

// A key pressed and released, through the input queue to the focused window.
inline void PressKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// Whether the focus of thread tid is in window h: once a window shown has it,
// it is set up and takes the keys pressed next.
inline bool HoldsFocus(DWORD tid, HWND h) {
  GUITHREADINFO g = {};
  g.cbSize = sizeof g;
  return GetGUIThreadInfo(tid, &g) && g.hwndFocus && (g.hwndFocus == h || IsChild(h, g.hwndFocus));
}

// Waits until the window that thread tid just showed holds its focus, for at
// most ms; those who act on it then have fallbacks of their own.
inline void WaitUntilSetUp(DWORD tid, HWND h, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (IsWindow(h) && !HoldsFocus(tid, h) && std::chrono::steady_clock::now() < end) Sleep(10);
}

// Waits on its own thread for a window of class cls on the GUI thread and
// hands it to act (on the watcher's thread). Joins on destruction.
class Watcher {
 public:
  Watcher(const wchar_t* cls, std::function<void(HWND)> act, int timeoutMs = 60000)
      : gui_(GetCurrentThreadId()), cls_(cls), act_(std::move(act)) {
    thread_ = std::thread([this, timeoutMs] {
      try {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end && !cancelled_) {
          if (HWND h = FindThreadWindow(gui_, cls_.c_str())) {
            WaitUntilSetUp(gui_, h);
            act_(h);
            seen_ = true;
            return;
          }
          Sleep(20);
        }
      } catch (...) {  // nothing leaves the thread
      }
    });
  }
  ~Watcher() { thread_.join(); }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  bool Seen() const { return seen_; }
  // Stops waiting for a window that has not come yet.
  void Cancel() { cancelled_ = true; }

 private:
  DWORD gui_;
  std::wstring cls_;
  std::function<void(HWND)> act_;
  std::atomic<bool> seen_{false}, cancelled_{false};
  std::thread thread_;
};

// Watches the GUI thread (the one that makes it) for its dialogs, from a
// thread of its own, and hands each new one to act until stopped; act
// answers whether it closed the dialog or left it alone. Stops and joins on
// destruction.
class DialogWatcher {
 public:
  explicit DialogWatcher(std::function<bool(HWND)> act) : gui_(GetCurrentThreadId()), act_(std::move(act)) {
    thread_ = std::thread([this] {
      try {
        Run();
      } catch (...) {  // nothing leaves the thread
      }
    });
  }
  ~DialogWatcher() { Stop(); }
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::vector<HWND> done;
    while (!stop_) {
      for (HWND h : ThreadWindows(gui_, L"#32770")) {
        if (std::find(done.begin(), done.end(), h) != done.end()) continue;
        WaitUntilSetUp(gui_, h);
        const bool closed = act_(h);
        done.push_back(h);
        // It goes before the next one is looked for.
        for (int i = 0; closed && i < 250 && IsWindow(h) && IsWindowVisible(h); ++i) Sleep(20);
        break;
      }
      // A window that is gone may hand its handle on to a new one.
      std::erase_if(done, [](HWND h) { return !IsWindow(h) || !IsWindowVisible(h); });
      Sleep(20);
    }
  }

  DWORD gui_;
  std::function<bool(HWND)> act_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace demohost::win32
