// Start to handle against one empty top-level window; the first show of
// the screen through the peers against the same controls made by plain
// Win32 calls (the classes, styles, texts, fonts, items and tips the peers
// made, read back from their windows); appending run-log lines to a visible
// memo, painted line by line, against the same lines sent to a plain EDIT
// control beside it, and in runs painted once; what a message and a window
// property cost the peers' windows. Figures only; nothing is asserted.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/fields.h"
#include "framework/forms.h"
#include "peers/win32/control_wrappers.h"
#include "peers/win32/ui_win32.h"
#include "platform/win32/wide.h"
#include "testkit/win32/plugin_host.h"
#include "testkit/win32/win_test_util.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy and takes the element at size / 2, so one slow outlier hardly moves the
// result. An empty vector is not allowed.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One window of the screen as the peers made it.
struct Window {
  std::wstring cls, text;
  DWORD style = 0, exStyle = 0;
  RECT at{};  // in its parent's client area
  int parent = -1;  // index of the parent; -1: the form
  // Only whether the window had a font is kept: the replay gives one shared font, Screen::font, to
  // the windows that have this set.
  bool font = false;
  std::vector<std::wstring> items;  // a combo box's list, a tab control's tabs
};

// A tool of the screen's tip window: the windows by their index.
struct Tip {
  UINT flags;
  int owner, tool;  // tool: the window the tool is, or -1 for an area
  // Used as it stands only when tool is -1; for a tool that is a window, the replay puts the new
  // window's handle here.
  UINT_PTR id;
  RECT area;
  std::wstring text;
};

struct Screen {
  std::vector<Window> windows;
  std::vector<Tip> tips;
  LOGFONTW font{};
};

std::wstring ClassName(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}

std::wstring WindowText(HWND h) {
  // One extra character leaves room for the terminator GetWindowTextW writes; the second resize
  // cuts the string to what was copied. For "abc" the buffer is 4 long, then 3.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Gives -1 for a handle that is not in the list. The form itself is never listed, so -1 can stand
// for it, as it does in Window::parent.
int IndexOf(const std::vector<HWND>& made, HWND h) {
  const auto at = std::find(made.begin(), made.end(), h);
  return at == made.end() ? -1 : static_cast<int>(at - made.begin());
}

// The form's windows, parents before children, each in z-order as made.
void ReadTree(HWND parent, int parentIndex, Screen& screen, std::vector<HWND>& made) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    Window w;
    w.cls = ClassName(h);
    w.text = WindowText(h);
    w.style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
    w.exStyle = static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE));
    GetWindowRect(h, &w.at);
    // Turns screen coordinates into the parent's client coordinates, which CreateWindowExW expects
    // for a child. The 2 counts the points: a RECT is passed as its two corners.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w.at), 2);
    w.parent = parentIndex;
    w.font = SendMessageW(h, WM_GETFONT, 0, 0) != 0;
    if (w.cls == WC_COMBOBOXW) {
      for (LRESULT i = 0, n = SendMessageW(h, CB_GETCOUNT, 0, 0); i < n; ++i) {
        wchar_t item[256] = {};
        SendMessageW(h, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        w.items.push_back(item);
      }
    }
    if (w.cls == WC_TABCONTROLW) {
      for (int i = 0, n = TabCtrl_GetItemCount(h); i < n; ++i) {
        wchar_t item[256] = {};
        TCITEMW ti = {};
        ti.mask = TCIF_TEXT;
        ti.pszText = item;
        ti.cchTextMax = 256;
        TabCtrl_GetItem(h, i, &ti);
        w.items.push_back(item);
      }
    }
    screen.windows.push_back(w);
    // Both vectors grow together, so an index into one is valid in the other. The push comes
    // before the recursion because the children take made.size() - 1 as their parent's index.
    made.push_back(h);
    // A combo box makes its own edit and list.
    if (w.cls != WC_COMBOBOXW) ReadTree(h, static_cast<int>(made.size()) - 1, screen, made);
  }
}

Screen ReadScreen(HWND form) {
  Screen screen;
  std::vector<HWND> made;
  ReadTree(form, -1, screen, made);
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(made.front(), WM_GETFONT, 0, 0)), sizeof screen.font, &screen.font);
  HWND tip = nullptr;
  for (HWND t : demohost::win32::ThreadWindows(GetCurrentThreadId(), TOOLTIPS_CLASSW, false))
    if (GetWindow(t, GW_OWNER) == form) tip = t;
  for (int i = 0, n = static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0)); i < n; ++i) {
    wchar_t text[256] = {};
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.lpszText = text;
    SendMessageW(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&ti));
    const bool window = ti.uFlags & TTF_IDISHWND;
    screen.tips.push_back({ti.uFlags, IndexOf(made, ti.hwnd), window ? IndexOf(made, reinterpret_cast<HWND>(ti.uId)) : -1,
                           ti.uId, ti.rect, text});
  }
  return screen;
}

// What a hand-written program does at its first show: the same windows with
// CreateWindowEx, their font, items and tips, then the show.
class PlainScreen {
 public:
  // The font and the empty form are made here, so a caller that starts its clock after
  // construction times only the controls, the tips and the show. The Screen is held by reference
  // and must outlive this object.
  explicit PlainScreen(const Screen& screen, HWND owner) : screen_(screen) {
    font_ = CreateFontIndirectW(&screen.font);
    // CreateWindowExW takes the outer size, so the wanted client area of 776 by 556 is first
    // enlarged by the frame and title. The styles given here must match those of the creation
    // below.
    RECT r{0, 0, 776, 556};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE, WS_EX_CONTROLPARENT);
    form_ = CreateWindowExW(WS_EX_CONTROLPARENT, L"VzBenchForm", L"FrmNmWsinc", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            0, 0, r.right - r.left, r.bottom - r.top, owner, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  }
  ~PlainScreen() {
    // The form goes first: its children and the tip window it owns are destroyed with it, and
    // after that no control still uses the font.
    DestroyWindow(form_);
    DeleteObject(font_);
  }
  void Show() {
    std::vector<HWND> made;
    for (const Window& w : screen_.windows) {
      // VzPane is replaced by a class that RegisterPlainClasses sets up with DefWindowProcW, so
      // the panes cost no more than a bare window. Other class names are used as they were read.
      const wchar_t* cls = w.cls == L"VzPane" ? L"VzBenchPane" : w.cls.c_str();
      // The list has parents before children, so made already holds the parent. Sorting
      // screen_.windows in another way would break this lookup.
      HWND parent = w.parent < 0 ? form_ : made[static_cast<std::size_t>(w.parent)];
      HWND h = CreateWindowExW(w.exStyle, cls, w.text.c_str(), w.style, w.at.left, w.at.top, w.at.right - w.at.left,
                               w.at.bottom - w.at.top, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100 + made.size())),
                               GetModuleHandleW(nullptr), nullptr);
      if (w.font) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      for (std::size_t i = 0; i < w.items.size(); ++i) {
        if (w.cls == WC_COMBOBOXW) SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.items[i].c_str()));
        if (w.cls == WC_TABCONTROLW) {
          TCITEMW ti = {};
          ti.mask = TCIF_TEXT;
          // The structure's text field is not const because it also serves for reading; an
          // insertion only reads the text, so casting the const away changes nothing in the
          // Screen.
          ti.pszText = const_cast<wchar_t*>(w.items[i].c_str());
          TabCtrl_InsertItem(h, static_cast<int>(i), &ti);
        }
      }
      // Added in the order of screen_.windows, which keeps the stored parent and tip indices valid
      // for the new handles.
      made.push_back(h);
    }
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    auto window = [&](int i) { return i < 0 ? form_ : made[static_cast<std::size_t>(i)]; };
    for (const Tip& t : screen_.tips) {
      TOOLINFOW ti = {};
      ti.cbSize = sizeof ti;
      ti.uFlags = t.flags;
      // An owner of -1 becomes the form, through the lambda above. The tools are added after the
      // loop over the windows because they need the finished handles.
      ti.hwnd = window(t.owner);
      ti.uId = t.tool >= 0 ? reinterpret_cast<UINT_PTR>(window(t.tool)) : t.id;
      ti.rect = t.area;
      ti.lpszText = const_cast<wchar_t*>(t.text.c_str());
      SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    ShowWindow(form_, SW_SHOW);
  }

 private:
  const Screen& screen_;
  HFONT font_;
  HWND form_;
};

void RegisterPlainClasses() {
  for (const wchar_t* name : {L"VzBenchForm", L"VzBenchPane"}) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // Windows reads a small value in this field as a system colour index plus one, so no brush has
    // to be created or freed.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
  }
}

// What the peers' windows pay beyond a plain control, per message and per
// window: a procedure in front of the control's own, comctl32's subclass
// chain (which Wine looks up in a window property, a round trip to its
// server), and a property set.
WNDPROC gEditProc = nullptr;
LRESULT CALLBACK InFront(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return CallWindowProcW(gEditProc, h, msg, wp, lp); }
LRESULT CALLBACK Subclassed(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  return DefSubclassProc(h, msg, wp, lp);
}

void PrintMessageCosts(HWND owner) {
  HWND parent = CreateWindowExW(0, L"VzBenchForm", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  // Each variant gets a fresh edit, so no hook carries over to the next one. The hook is installed
  // before the clock starts, and the result is the mean over 1000 messages.
  auto perMessage = [&](auto hook) {
    HWND e = CreateWindowExW(0, WC_EDITW, L"abc", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    hook(e);
    constexpr int n = 1000;
    const auto t = Clock::now();
    // Asking for the length of a three-letter text takes little work in the edit itself, so the
    // differences between the variants come mainly from the way the message travels.
    for (int i = 0; i < n; ++i) SendMessageW(e, WM_GETTEXTLENGTH, 0, 0);
    const double ms = Ms(Clock::now() - t) / n;
    DestroyWindow(e);
    return ms;
  };
  const double plain = perMessage([](HWND) {});
  const double inFront = perMessage([](HWND e) {
    gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InFront)));
  });
  const double subclassed = perMessage([](HWND e) { SetWindowSubclass(e, &Subclassed, 1, 0); });
  constexpr int n = 200;
  const auto t = Clock::now();
  // The same name is set again each time, so the window keeps one property: the first call adds it
  // and the other 199 replace its value.
  for (int i = 0; i < n; ++i) SetPropW(parent, L"VzBench", parent);
  const double prop = Ms(Clock::now() - t) / n;
  DestroyWindow(parent);
  std::printf("a message to an edit: plain %.4f ms, through a procedure in front %.4f ms, through comctl32's "
              "subclass %.4f ms; a window property set: %.4f ms\n",
              plain, inFront, subclassed, prop);
}

// The run log's form: the memo, and a save button whose state follows it
// on every change, as the screen's does.
class MemoForm : public fw::Form {
 public:
  explicit MemoForm(fw::Component* owner) : Form(owner) {
    SetName(u"MemoForm");
    SetClientSize(776, 556);
    Memo = fw::Make<fw::Memo>(this, u"MemInfo");
    Memo->SetParent(this);
    Memo->SetBounds(8, 8, 760, 300);
    Memo->SetReadOnly(true);
    Memo->SetScrollBars(fw::ScrollBars::Both);
    Save = fw::Make<fw::PushButton>(this, u"BitBtnSave");
    Save->SetParent(this);
    Save->SetBounds(8, 316, 100, 28);
    Save->SetCaption(u"Guardar");
    Save->SetEnabled(false);
    Memo->OnChange = [this](fw::Object*) { Save->SetEnabled(!Memo->IsEmpty()); };
  }
  fw::Memo* Memo;
  fw::PushButton* Save;
};

// An EDIT control made directly with CreateWindowEx in a plain top-level
// window below the form: the memo's styles, size and font, no limit.
class PlainEdit {
 public:
  PlainEdit(HWND memo, HWND owner, DWORD dropStyles = 0) {
    RECT at;
    GetWindowRect(memo, &at);
    const int w = at.right - at.left, h = at.bottom - at.top;
    RECT r{0, 0, w + 16, h + 16};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    top_ = CreateWindowExW(0, L"VzBenchForm", L"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 600, r.right - r.left,
                           r.bottom - r.top, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(memo, GWL_STYLE)) & ~dropStyles;
    edit_ = CreateWindowExW(static_cast<DWORD>(GetWindowLongW(memo, GWL_EXSTYLE)), WC_EDITW, L"", style, 8, 8, w, h, top_,
                            reinterpret_cast<HMENU>(100), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit_, WM_SETFONT, SendMessageW(memo, WM_GETFONT, 0, 0), FALSE);
    SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
  }
  ~PlainEdit() { DestroyWindow(top_); }
  HWND Hwnd() const { return edit_; }
  // What the memo's peer sends for a line.
  void Add(const std::wstring& line) const {
    peers::win32::NativeEdit(edit_).AppendAtEnd((line + L"\r\n").c_str());
  }

 private:
  HWND top_, edit_;
};

std::wstring LogLine(int i) {
  return L"23/12/2024 10:15:00 Ejecutando el proceso de anulaci\u00f3n, l\u00ednea " + std::to_wstring(i);
}

double Sum(const std::vector<double>& v, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += v[i];
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const bool startOnly = argc > 1 && std::strcmp(argv[1], "--start-only") == 0;
  testkit::win32::PluginHost host;
  if (!host.Loaded()) {
    std::printf("VUzEdida.odql not found\n");
    return 1;
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VzBenchEmpty";
  RegisterClassW(&wc);

  RegisterPlainClasses();
  InitCommonControls();
  Screen screen;
  {
    HWND form = host.Start();
    ShowWindow(form, SW_SHOW);
    testkit::win32::Pump();
    screen = ReadScreen(form);
    host.Stop();
    testkit::win32::Pump(1);
  }

  const int reps = 7;
  std::vector<double> empty, start, shown, plain;
  for (int i = 0; i < reps; ++i) {
    {
      PlainScreen by(screen, host.Tasks());
      const auto t = Clock::now();
      by.Show();
      plain.push_back(Ms(Clock::now() - t));
    }
    testkit::win32::Pump(1);

    auto t0 = Clock::now();
    HWND h = CreateWindowExW(0, wc.lpszClassName, L"vacia", WS_OVERLAPPEDWINDOW, 0, 0, 776, 556, host.Tasks(),
                             nullptr, wc.hInstance, nullptr);
    empty.push_back(Ms(Clock::now() - t0));
    DestroyWindow(h);
    testkit::win32::Pump(1);

    t0 = Clock::now();
    HWND form = host.Start();
    start.push_back(Ms(Clock::now() - t0));
    if (!form) std::printf("start failed\n");
    // The controls' windows come with the first show.
    t0 = Clock::now();
    ShowWindow(form, SW_SHOW);
    shown.push_back(Ms(Clock::now() - t0));
    host.Stop();
    testkit::win32::Pump(1);
  }
  const double e = Median(empty), s = Median(start);
  std::printf("empty top-level window: %.3f ms (median of %d)\n", e, reps);
  std::printf("QOpLoadDllW to handle:  %.3f ms (median of %d)\n", s, reps);
  std::printf("ratio start/empty: %.2f\n", s / e);
  const double sh = Median(shown), pl = Median(plain);
  std::printf("first show, the controls' windows made: %.3f ms (median of %d)\n", sh, reps);
  std::printf("the same %zu windows and %zu tips by plain Win32 calls, and the show: %.3f ms (median of %d)\n",
              screen.windows.size(), screen.tips.size(), pl, reps);
  std::printf("ratio first show peers/plain: %.2f\n", sh / pl);
  PrintMessageCosts(host.Tasks());
  std::fflush(stdout);
  if (startOnly) return 0;

  // The run log: each line shown as it is written, in the memo and in a
  // plain EDIT control beside it, a hundred lines each in turn.
  fw::SetUi(&peers::win32::NativeUi());
  fw::Application().SetHandle(reinterpret_cast<fw::NativeHandle>(host.Tasks()));
  auto* form = new MemoForm(&fw::Application());
  const auto m0 = Clock::now();
  HWND hwnd = reinterpret_cast<HWND>(form->Handle());
  std::printf("form with one memo, in process, to handle: %.3f ms\n", Ms(Clock::now() - m0));
  std::fflush(stdout);
  ShowWindow(hwnd, SW_SHOW);
  testkit::win32::Pump();
  HWND memo = reinterpret_cast<HWND>(form->Memo->Peer()->Handle());
  const PlainEdit edit(memo, host.Tasks());
  testkit::win32::Pump();
  auto toMemo = [&](int i) { form->Memo->Lines().Add(os::win32::FromWide(LogLine(i))); };
  auto toPlain = [&](int i) { edit.Add(LogLine(i)); };
  const int n = 5000, block = 100;
  std::vector<double> memoMs(n), plainMs(n);
  for (int at = 0; at < n; at += block) {
    for (int i = at; i < at + block; ++i) {
      const auto t0 = Clock::now();
      toMemo(i);
      UpdateWindow(memo);
      memoMs[static_cast<std::size_t>(i)] = Ms(Clock::now() - t0);
    }
    testkit::win32::Pump(1);
    for (int i = at; i < at + block; ++i) {
      const auto t0 = Clock::now();
      toPlain(i);
      UpdateWindow(edit.Hwnd());
      plainMs[static_cast<std::size_t>(i)] = Ms(Clock::now() - t0);
    }
    testkit::win32::Pump(1);
  }
  const double memoFirst = Sum(memoMs, 0, 1000) / 1000, memoLast = Sum(memoMs, n - 1000, 1000) / 1000;
  const double plainFirst = Sum(plainMs, 0, 1000) / 1000, plainLast = Sum(plainMs, n - 1000, 1000) / 1000;
  std::printf("memo, visible, painted each line: first 1000 lines %.3f ms/line, last 1000 lines %.3f ms/line, "
              "ratio %.2f\n", memoFirst, memoLast, memoLast / memoFirst);
  std::printf("plain EDIT, same styles, same messages, painted each line: first 1000 lines %.3f ms/line, last 1000 "
              "lines %.3f ms/line, ratio %.2f\n", plainFirst, plainLast, plainLast / plainFirst);
  std::printf("ratio memo/plain, %d lines each: %.2f\n", n, Sum(memoMs, 0, n) / Sum(plainMs, 0, n));
  std::printf("memo holds %d characters, the plain EDIT %d\n", GetWindowTextLengthW(memo),
              GetWindowTextLengthW(edit.Hwnd()));
  std::fflush(stdout);

  // Lines that come in runs, as a press writes them, painted once a run.
  auto inRuns = [&](auto add, HWND window, int from) {
    const int lines = 1000, run = 10;
    const auto t0 = Clock::now();
    for (int i = 0; i < lines; i += run) {
      for (int k = 0; k < run; ++k) add(from + i + k);
      UpdateWindow(window);
    }
    const double ms = Ms(Clock::now() - t0) / lines;
    testkit::win32::Pump(1);
    return ms;
  };
  const double memoRuns = inRuns(toMemo, memo, n), plainRuns = inRuns(toPlain, edit.Hwnd(), n);
  std::printf("in runs of 10 lines, painted once a run: memo %.3f ms/line, plain EDIT %.3f ms/line, ratio %.2f\n",
              memoRuns, plainRuns, memoRuns / plainRuns);

  // Where the plain control's time goes: the same control without its two
  // scroll bars.
  {
    const PlainEdit bare(memo, host.Tasks(), WS_HSCROLL | WS_VSCROLL);
    testkit::win32::Pump();
    const int lines = 500;
    const auto t0 = Clock::now();
    for (int i = 0; i < lines; ++i) {
      bare.Add(LogLine(i));
      UpdateWindow(bare.Hwnd());
    }
    std::printf("plain EDIT without its scroll bars, painted each line: %.3f ms/line\n",
                Ms(Clock::now() - t0) / lines);
  }
  delete form;
  return 0;
}
