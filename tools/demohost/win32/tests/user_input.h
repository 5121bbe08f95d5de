// A person at the keyboard and the mouse of the host's screen. Every action
// goes through SendInput, so it takes the system's input path (the queue,
// the hooks, IsDialogMessage) to wherever the focus is; the person looks at
// the screen from a thread of their own while the host's GUI thread runs its
// message loop, modal loops included.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testkit/win32/keyboard.h"
#include "testkit/win32/win_test_util.h"

namespace demohost::win32::tests {

using testkit::win32::kAlt;
using testkit::win32::kCtrl;
using testkit::win32::kNoMods;
using testkit::win32::kShift;

class Person {
 public:
  Person(HWND form, const std::atomic<unsigned>& idle)
      : form_(form), gui_(GetWindowThreadProcessId(form, nullptr)), idle_(idle) {}

  // Acting. The hands need no Person: the end-to-end tests press and click
  // with them too.
  static void Press(WORD vk, unsigned mods = kNoMods) { testkit::win32::PressKeys(vk, mods); }
  static void Type(std::wstring_view text) { testkit::win32::TypeText(text); }
  // The left button at a point of the screen.
  static void ClickAt(POINT at) {
    MoveTo(at);
    for (DWORD button : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
      INPUT i = {};
      i.type = INPUT_MOUSE;
      i.mi.dwFlags = button;
      SendInput(1, &i, sizeof i);
    }
    Sleep(10);
  }
  // The pointer gets there before anything else: a press sent with the
  // move lands where the pointer was.
  static void MoveTo(POINT at) {
    INPUT i = {};
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    i.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    i.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &i, sizeof i);
    Within(10000, [&] {
      POINT now;
      return GetCursorPos(&now) && now.x == at.x && now.y == at.y;
    });
    Sleep(50);
  }
  // Notches of the wheel, away from the person, with the pointer over the
  // middle of what shows of the window.
  static void Wheel(HWND over, int notches) {
    const RECT r = Visible(over);
    MoveTo({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    INPUT i = {};
    i.type = INPUT_MOUSE;
    i.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
    i.mi.dwFlags = MOUSEEVENTF_WHEEL;
    SendInput(1, &i, sizeof i);
    Sleep(10);
  }
  // At the middle of what shows of the window.
  static void Click(HWND w) {
    const RECT r = Visible(w);
    ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // What the task switcher does.
  static void SwitchTo(HWND top) { SetForegroundWindow(top); }

  // Looking.
  HWND Form() const { return form_; }
  HWND Find(const wchar_t* name) const { return testkit::win32::FindByName(form_, name); }
  HWND Focus() const { return Gui().hwndFocus; }
  HWND Active() const { return Gui().hwndActive; }
  // The component that has the focus: a combo box for its inner edit, a
  // radio group for one of its items.
  std::wstring Focused() const {
    for (HWND h = Focus(); h && h != form_; h = GetParent(h))
      if (std::wstring name = testkit::win32::NameOf(h); !name.empty()) return name;
    return L"";
  }
  // Part of the window shows: the parts of it its parents cut off do not.
  static RECT Visible(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    for (HWND p = GetParent(w); p; p = GetParent(p)) {
      RECT c;
      GetClientRect(p, &c);
      MapWindowPoints(p, nullptr, reinterpret_cast<POINT*>(&c), 2);
      IntersectRect(&r, &r, &c);
    }
    return r;
  }
  // The message box up now (not the busy box a long call may show), or null.
  HWND BoxUp() const {
    HWND box = testkit::win32::FindThreadWindow(gui_, L"#32770");
    return box && (GetDlgItem(box, IDOK) || GetDlgItem(box, IDCANCEL)) ? box : nullptr;
  }

  // Waiting.
  // Polls until done or the time is up; whether done came true.
  static bool Within(int ms, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      Sleep(20);
    }
  }
  // The message box once it is up with its text and active, so that the
  // keys pressed next reach it; null when none came.
  HWND WaitForBox(int ms) const {
    HWND box = nullptr;
    Within(ms, [&] {
      box = BoxUp();
      return box && Active() == box && !testkit::win32::MessageBoxText(box).empty();
    });
    return box && Active() == box ? box : nullptr;
  }
  // Until the host's loop has run dry twice: what was sent has been handled.
  // A modal loop (a box, a call) holds the GUI thread meanwhile: that fails.
  bool Settle(int ms = 30000) const {
    const unsigned start = idle_;
    const bool settled = Within(ms, [&] { return idle_ - start >= 2; });
    EXPECT_TRUE(settled) << "the host's loop did not come back: something modal holds it";
    return settled;
  }
  // Presses Tab (or Shift+Tab) until the named component has the focus.
  bool TabTo(const wchar_t* name, bool back = false, int most = 40) const {
    for (int i = 0; i <= most; ++i) {
      if (Focused() == name) return true;
      Press(VK_TAB, back ? kShift : kNoMods);
      Settle();
    }
    return false;
  }

 private:
  GUITHREADINFO Gui() const {
    GUITHREADINFO g = {};
    g.cbSize = sizeof g;
    GetGUIThreadInfo(gui_, &g);
    return g;
  }

  HWND form_;
  DWORD gui_;
  const std::atomic<unsigned>& idle_;
};

// Runs the person's script on a thread of its own while this thread, the
// host's GUI thread, runs its message loop until the script is done.
inline void ActAs(HWND form, const std::function<void(Person&)>& script) {
  std::atomic<unsigned> idle{0};
  std::atomic<bool> done{false};
  Person person(form, idle);
  const DWORD gui = GetCurrentThreadId();
  std::thread t([&] {
    script(person);
    done = true;
    PostThreadMessageW(gui, WM_NULL, 0, 0);
  });
  while (!done) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    ++idle;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  t.join();
}

}  // namespace demohost::win32::tests
