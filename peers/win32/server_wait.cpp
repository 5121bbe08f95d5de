// Windows: the GUI thread's wait for a call made on another thread, and the
// busy box.
#include "peers/win32/server_wait.h"

#include <string>
#include <vector>

#include "framework/components.h"
#include "framework/convert.h"
#include "framework/forms.h"
#include "platform/win32/owners.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

namespace {

HMODULE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &m);
  return m;
}

bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

bool IsMouse(UINT message) { return IsInput(message) && !(message >= WM_KEYFIRST && message <= WM_KEYLAST); }

// A dialog template in memory: no resource and no window class of our own,
// so nothing is left registered when the module goes.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short cx, short cy, const std::wstring& title) {
    Dword(style | DS_SETFONT);
    Dword(0);
    words_.push_back(0);  // item count, counted by Add
    for (short v : {short(0), short(0), cx, cy}) words_.push_back(static_cast<WORD>(v));
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the dialog class
    Text(title);
    words_.push_back(8);  // point size
    Text(L"MS Shell Dlg");
  }
  // atom: 0x0080 button, 0x0082 static.
  void Add(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const std::wstring& text) {
    if (words_.size() % 2) words_.push_back(0);  // items start on a DWORD
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (short v : {x, y, cx, cy}) words_.push_back(static_cast<WORD>(v));
    words_.push_back(id);
    words_.push_back(0xFFFF);
    words_.push_back(atom);
    Text(text);
    words_.push_back(0);  // no creation data
    ++words_[4];
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Dword(DWORD d) {
    words_.push_back(LOWORD(d));
    words_.push_back(HIWORD(d));
  }
  void Text(const std::wstring& s) {
    words_.insert(words_.end(), s.begin(), s.end());
    words_.push_back(0);
  }
  std::vector<WORD> words_;  // vector storage is aligned for a DWORD
};

struct BusyBox {
  os::win32::UniqueWindow window;
  bool answered = false;
  bool givenUp = false;
};

INT_PTR CALLBACK BusyProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto* box = reinterpret_cast<BusyBox*>(GetWindowLongPtrW(h, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG: SetWindowLongPtrW(h, DWLP_USER, lp); return TRUE;
    case WM_COMMAND:
      // Esc and the close box go on waiting: only the explicit choice
      // leaves a call whose outcome is then unknown.
      if (box && (LOWORD(wp) == kBusyKeepWaiting || LOWORD(wp) == kBusyGiveUp || LOWORD(wp) == IDCANCEL)) {
        box->answered = true;
        box->givenUp = LOWORD(wp) == kBusyGiveUp;
        DestroyWindow(h);
      }
      return TRUE;
    case WM_DESTROY:
      // Destroyed here or with its owner: the owner of the handle lets go.
      if (box) (void)box->window.release();
      return FALSE;
    default: return FALSE;
  }
}

HWND BusyOwner() {
  HWND active = GetActiveWindow();
  if (active && IsWindowVisible(active)) return active;
  HWND host = reinterpret_cast<HWND>(fw::Application().Handle());
  return host && IsWindow(host) ? host : nullptr;
}

void ShowBusyBox(BusyBox& box, const fw::ServerWait& subject, DWORD waitedMs) {
  const fw::String seconds = fw::IntegerToText(static_cast<int>((waitedMs + 500) / 1000));
  fw::String text = u"El servidor de aplicaciones " + subject.server + u" no ha respondido ";
  text += subject.method.empty() ? fw::String(u"a la conexión") : u"a " + subject.method;
  text += u" en " + seconds + u" segundos.\r\n\r\n";
  text += subject.method.empty()
              ? fw::String(u"Puede seguir esperando o dejar de esperar; si deja de esperar, no se envía nada.")
              : fw::String(u"Puede seguir esperando la respuesta o dejar de esperar. Si deja de esperar, no se "
                           u"sabrá si el servidor hizo el proceso: verifíquelo antes de repetirlo.");
  DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 252, 92, kBusyTitle);
  t.Add(SS_LEFT, 8, 8, 236, 56, kBusyMessage, 0x0082, os::win32::WideCopy(text));
  t.Add(BS_DEFPUSHBUTTON | WS_TABSTOP, 88, 70, 76, 14, kBusyKeepWaiting, 0x0080, L"&Seguir esperando");
  t.Add(BS_PUSHBUTTON | WS_TABSTOP, 168, 70, 76, 14, kBusyGiveUp, 0x0080, L"&Dejar de esperar");
  box.answered = box.givenUp = false;
  box.window.reset(CreateDialogIndirectParamW(ThisModule(), t.get(), BusyOwner(), BusyProc,
                                              reinterpret_cast<LPARAM>(&box)));
  // Shown active over its owner; another program in front keeps its place.
  if (box.window) ShowWindow(box.window.get(), SW_SHOW);
}

// The wait in progress on this thread, for the input hook. Only the GUI
// thread waits.
class Wait;
Wait* gWait = nullptr;

class Wait {
 public:
  Wait() : outer_(gWait), cursor_(SetCursor(WaitCursor())) { gWait = this; }
  ~Wait() {
    // Type-ahead still queued is dropped (through the hook) before what the
    // caller shows next can take it.
    if (HIWORD(GetQueueStatus(QS_INPUT))) {
      Hook();
      MSG m;
      for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT); ++i)
        if (m.message == WM_QUIT) NoteQuit(m);
    }
    hook_.reset();
    gWait = outer_;
    SetCursor(cursor_);
    if (quit_) {
      const int code = quitCode_;
      // The host asked its loop to end: it does once the handler that waits
      // here (and the box it shows next) is done.
      try {
        fw::WhenIdle([code] { PostQuitMessage(code); });
      } catch (...) {
        PostQuitMessage(code);
      }
    }
  }
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // Every message is taken out of the queue through this hook, whoever
  // takes it: the form's own hook and dialog handling never see dropped
  // input.
  void Hook() {
    if (!hook_) hook_.reset(SetWindowsHookExW(WH_GETMESSAGE, &DropInput, nullptr, GetCurrentThreadId()));
  }
  void NoteQuit(const MSG& m) {
    quit_ = true;
    quitCode_ = static_cast<int>(m.wParam);
  }
  BusyBox& Box() { return box_; }

 private:
  static HCURSOR WaitCursor() { return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)); }

  bool ForTheBox(HWND h) const {
    HWND box = box_.window.get();
    return box && (h == box || IsChild(box, h));
  }

  static LRESULT CALLBACK DropInput(int code, WPARAM wp, LPARAM lp) noexcept {
    if (code == HC_ACTION && wp == PM_REMOVE && gWait) {
      MSG* m = reinterpret_cast<MSG*>(lp);
      if (IsInput(m->message) && !gWait->ForTheBox(m->hwnd)) {
        // The window under the mouse has just set its own cursor.
        if (IsMouse(m->message)) SetCursor(WaitCursor());
        m->message = WM_NULL;
      }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }

  Wait* outer_;
  HCURSOR cursor_;
  os::win32::UniqueHook hook_;
  BusyBox box_;
  bool quit_ = false;
  int quitCode_ = 0;
};

}  // namespace

fw::WaitEnd WaitForServer(const fw::ServerWait& subject) {
  HANDLE done = reinterpret_cast<HANDLE>(subject.call->Event());
  const unsigned busyDelayMs = subject.busyDelayMs;
  Wait wait;
  const DWORD start = GetTickCount();
  DWORD offerAt = busyDelayMs;  // ms after start
  BusyBox& box = wait.Box();
  for (;;) {
    const bool boxShown = static_cast<bool>(box.window);
    DWORD timeout = INFINITE;
    if (!boxShown) {
      const DWORD waited = GetTickCount() - start;
      timeout = waited >= offerAt ? 0 : offerAt - waited;
    }
    const DWORD r = MsgWaitForMultipleObjectsEx(1, &done, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0) return fw::WaitEnd::Done;
    if (r == WAIT_TIMEOUT) {
      ShowBusyBox(box, subject, GetTickCount() - start);
      if (!box.window) offerAt += busyDelayMs;  // could not show it: offer it later
      continue;
    }
    if (r != WAIT_OBJECT_0 + 1) {
      // Not expected; wait without messages for a moment rather than spin.
      if (WaitForSingleObject(done, 50) == WAIT_OBJECT_0) return fw::WaitEnd::Done;
      continue;
    }
    wait.Hook();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        wait.NoteQuit(m);
        continue;
      }
      if (box.window && IsDialogMessageW(box.window.get(), &m)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (box.answered) {
      box.answered = false;
      if (box.givenUp) return fw::WaitEnd::GivenUp;
      offerAt = GetTickCount() - start + busyDelayMs;
    } else if (boxShown && !box.window) {
      // Gone with its owner: offer it again after the delay.
      offerAt = GetTickCount() - start + busyDelayMs;
    }
  }
}

}  // namespace peers::win32
