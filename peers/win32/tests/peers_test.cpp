// The native peers on a small form made of the framework's models, driven
// with the messages a user's actions produce.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/containers.h"
#include "framework/convert.h"
#include "framework/exception.h"
#include "framework/fields.h"
#include "framework/forms.h"
#include "framework/panes.h"
#include "framework/save_dialog.h"
#include "host/OBrelcaOPR.h"
#include "peers/win32/control_wrappers.h"
#include "testkit/win32/keyboard.h"
#include "testkit/win32/win_test_util.h"

using namespace fw;
using testkit::win32::FindByName;
using testkit::win32::kShift;
using testkit::win32::PressKeys;
using testkit::win32::TypeText;
using testkit::win32::PaintedBackground;
using testkit::win32::Pump;
using testkit::win32::PumpUntil;
using testkit::win32::TextOf;
using testkit::win32::WindowPixels;

namespace {

class TestForm : public Form {
 public:
  explicit TestForm(Component* owner) : Form(owner) {
    SetName(u"TestForm");
    SetCaption(u"TestForm");
    SetClientSize(600, 460);
    Rdg = Place<RadioGroup>(this, u"Rdg", this, 8, 8, 584, 40);
    Rdg->SetColumns(3);
    Rdg->SetItems({u"Uno", u"Dos", u"Tres"});
    Rdg->SetChosenItem(0);
    Rdg->OnClick = [this](Object*) { ++rdgClicks; };
    Pages = Place<PageControl>(this, u"Pages", this, 8, 56, 584, 150);
    for (auto* name : {u"Tbs1", u"Tbs2", u"Tbs3"}) {
      auto* s = Make<TabSheet>(this, name);
      s->SetPageControl(Pages);
      s->SetCaption(name);
      sheets.push_back(s);
    }
    Pages->SetActivePage(sheets[1]);
    Box = Place<GroupBox>(this, u"Box", sheets[0], 8, 8, 300, 100);
    Box->SetCaption(u"Fechas");
    Lbl = Place<Label>(this, u"Lbl", Box, 10, 28, 50, 16);
    Lbl->SetCaption(u"Proceso");
    Edt = Place<EditBox>(this, u"Edt", Box, 70, 24, 100, 21);
    Edt->SetMaxLength(10);
    Edt->OnKeyPress = [](Object*, char16_t& key) {
      if (!((key >= u'0' && key <= u'9') || key == 8)) key = 0;
    };
    Pick = Place<host::TQsFecha>(this, u"Pick", Box, 176, 24, 24, 21);
    Pick->SetHint(u"Fecha");
    Pick->OnClick = [this](Object*) { picked = Pick->DateText; };
    Lbl2 = Place<Label>(this, u"Lbl2", Box, 10, 58, 50, 16);
    Lbl2->SetCaption(u"Otro");
    Edt2 = Place<EditBox>(this, u"Edt2", Box, 70, 54, 100, 21);
    Lbl2->SetNamedField(Edt2);
    Cmb = Place<ComboBox>(this, u"Cmb", sheets[0], 320, 24, 120, 21);
    Cmb->SetItems({u"Nomina", u"Otros"});
    Cmb->SetText(u"Nomina");
    Mem = Place<Memo>(this, u"Mem", this, 8, 214, 584, 150);
    Mem->SetReadOnly(true);
    Mem->SetScrollBars(ScrollBars::Both);
    Mem->SetAnchors({true, true, true, false});
    Pnl = Place<Panel>(this, u"Pnl", this, 0, 372, 600, 88);
    Pnl->SetAnchors({true, false, true, true});
    Ok = Place<PushButton>(this, u"Ok", Pnl, 8, 9, 100, 28);
    Ok->SetCaption(u"&Aceptar");
    Ok->SetDefault(true);
    Ok->OnClick = [this](Object*) { ++okClicks; };
    Fail = Place<PushButton>(this, u"Fail", Pnl, 116, 9, 100, 28);
    Fail->SetCaption(u"Falla");
    Fail->OnClick = [](Object*) { throw Exception(u"Por favor ingrese la fecha"); };
    Save = Make<SaveDialog>(this, u"Save");
    Save->Filter = u"Archivos de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*";
    Save->DefaultExtension = u"txt";
  }

  RadioGroup* Rdg;
  PageControl* Pages;
  std::vector<TabSheet*> sheets;
  GroupBox* Box;
  Label *Lbl, *Lbl2;
  EditBox *Edt, *Edt2;
  host::TQsFecha* Pick;
  ComboBox* Cmb;
  Memo* Mem;
  Panel* Pnl;
  PushButton *Ok, *Fail;
  SaveDialog* Save;
  int rdgClicks = 0, okClicks = 0;
  String picked;
};

class PeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::win32::UseDistinctActiveBorder();
    host_ = CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    Application().SetHandle(reinterpret_cast<NativeHandle>(host_));
    form_ = new TestForm(&Application());
    hwnd_ = reinterpret_cast<HWND>(form_->Handle());
    ShowWindow(hwnd_, SW_SHOW);
    Pump();
  }
  void TearDown() override {
    delete form_;
    DestroyWindow(host_);
    Application().SetHandle(0);
    Pump();
  }
  HWND Find(const wchar_t* name) {
    HWND h = FindByName(hwnd_, name);
    EXPECT_NE(h, nullptr) << "no window named " << std::string(name, name + wcslen(name));
    return h;
  }
  // The sheet of the date, the combo and the memo.
  void ShowFirstSheet() { form_->Pages->SetActivePage(form_->sheets[0]); }
  HWND FocusCombo() {
    ShowFirstSheet();
    HWND cmb = Find(L"Cmb");
    SetForegroundWindow(hwnd_);
    SetFocus(cmb);
    Pump();
    return cmb;
  }
  HWND host_ = nullptr, hwnd_ = nullptr;
  TestForm* form_ = nullptr;
};

TEST_F(PeersTest, FormIsOwnedByTheTaskWindowAndNamesItsControls) {
  ASSERT_NE(hwnd_, nullptr);
  EXPECT_EQ(GetWindow(hwnd_, GW_OWNER), host_);
  EXPECT_EQ(testkit::win32::NameOf(hwnd_), L"TestForm");
  RECT r;
  GetClientRect(hwnd_, &r);
  EXPECT_EQ(r.right, MulDiv(600, GetDeviceCaps(GetDC(nullptr), LOGPIXELSY), 96));
  for (const wchar_t* name : {L"Rdg", L"Pages", L"Tbs1", L"Box", L"Lbl", L"Edt", L"Pick", L"Cmb", L"Mem", L"Ok"})
    Find(name);
  EXPECT_EQ(TextOf(Find(L"Ok")), L"&Aceptar");
  EXPECT_EQ(SendMessageW(Find(L"Edt"), EM_GETLIMITTEXT, 0, 0), 10);
  EXPECT_EQ(SendMessageW(Find(L"Cmb"), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(TextOf(Find(L"Cmb")), L"Nomina");
  EXPECT_EQ(form_->Cmb->ChosenItem(), -1);
  // The name lives as long as the control.
  HWND mem = Find(L"Mem");
  delete form_->Mem;
  form_->Mem = nullptr;
  EXPECT_FALSE(IsWindow(mem));
}

TEST_F(PeersTest, HiddenTabsLeaveOnlyTheVisibleOnesAndTheActiveSheetShows) {
  HWND tabs = Find(L"Pages");
  EXPECT_EQ(TabCtrl_GetItemCount(tabs), 3);
  EXPECT_EQ(TabCtrl_GetCurSel(tabs), 1);
  EXPECT_TRUE(IsWindowVisible(Find(L"Tbs2")));
  EXPECT_FALSE(IsWindowVisible(Find(L"Tbs1")));

  form_->sheets[0]->SetTabShown(true);
  form_->sheets[1]->SetTabShown(false);
  form_->sheets[2]->SetTabShown(false);
  EXPECT_EQ(TabCtrl_GetItemCount(tabs), 1);
  EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);
  wchar_t text[32] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 32;
  SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, L"Tbs1");
  EXPECT_TRUE(IsWindowVisible(Find(L"Tbs1")));
  EXPECT_FALSE(IsWindowVisible(Find(L"Tbs2")));
  EXPECT_FALSE(IsWindowVisible(Find(L"Tbs3")));

  // A click on a tab makes its sheet the model's active page.
  form_->sheets[2]->SetTabShown(true);
  ASSERT_EQ(TabCtrl_GetItemCount(tabs), 2);
  RECT r;
  TabCtrl_GetItemRect(tabs, 1, &r);
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tabs, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(form_->Pages->ActivePage(), form_->sheets[2]);
  EXPECT_TRUE(IsWindowVisible(Find(L"Tbs3")));
  EXPECT_FALSE(IsWindowVisible(Find(L"Tbs1")));
}

TEST_F(PeersTest, RadioGroupItemsSideBySideAndClicksReachTheModel) {
  HWND group = Find(L"Rdg");
  std::vector<HWND> radios;
  for (HWND c = GetWindow(group, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) radios.push_back(c);
  ASSERT_EQ(radios.size(), 3u);
  RECT a, b;
  GetWindowRect(radios[0], &a);
  GetWindowRect(radios[1], &b);
  EXPECT_EQ(a.top, b.top) << "three columns: one row";
  EXPECT_LT(a.right, b.left + 1);
  EXPECT_EQ(SendMessageW(radios[0], BM_GETCHECK, 0, 0), BST_CHECKED);

  SendMessageW(radios[2], BM_CLICK, 0, 0);
  EXPECT_EQ(form_->Rdg->ChosenItem(), 2);
  EXPECT_EQ(form_->rdgClicks, 1);
  EXPECT_EQ(SendMessageW(radios[2], BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(radios[0], BM_GETCHECK, 0, 0), BST_UNCHECKED);

  form_->Rdg->SetChosenItem(1);
  EXPECT_EQ(SendMessageW(radios[1], BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(radios[2], BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(PeersTest, TypedCharactersPassTheKeyFilterAndTheLimit) {
  ShowFirstSheet();
  HWND edt = Find(L"Edt");
  SetFocus(edt);
  for (wchar_t c : std::wstring(L"12/03-2024 x")) SendMessageW(edt, WM_CHAR, c, 1);
  EXPECT_EQ(TextOf(edt), L"12032024");
  EXPECT_EQ(form_->Edt->Text(), u"12032024");
  SendMessageW(edt, WM_CHAR, 8, 1);
  EXPECT_EQ(form_->Edt->Text(), u"1203202");
  for (wchar_t c : std::wstring(L"98765")) SendMessageW(edt, WM_CHAR, c, 1);
  EXPECT_EQ(TextOf(edt), L"1203202987") << "the eleventh digit is refused";
  EXPECT_EQ(form_->Edt->Text(), u"1203202987");

  form_->Edt->SetText(u"55");
  EXPECT_EQ(TextOf(edt), L"55");
}

TEST_F(PeersTest, FieldsPaintTheModelsColourAlsoWhileDisabled) {
  HWND edt = Find(L"Edt");
  const COLORREF window = GetSysColor(COLOR_WINDOW), border = GetSysColor(COLOR_ACTIVEBORDER);
  EXPECT_EQ(PaintedBackground(edt), window) << "default window colour";
  struct Case {
    Color color;
    bool enabled;
    COLORREF expected;
  } cases[] = {
      {kWhite, true, RGB(255, 255, 255)},
      {clActiveBorder, false, border},
      {kWhite, false, RGB(255, 255, 255)},
      {clActiveBorder, true, border},
      {kWindowColor, false, window},
  };
  for (const auto& c : cases) {
    form_->Edt->SetEnabled(c.enabled);
    form_->Edt->SetBackground(c.color);
    EXPECT_EQ(IsWindowEnabled(edt) != FALSE, c.enabled);
    EXPECT_EQ(PaintedBackground(edt), c.expected) << std::hex << "colour " << c.color << " enabled " << c.enabled;
  }
  form_->Cmb->SetBackground(clActiveBorder);
  form_->Cmb->SetEnabled(false);
  EXPECT_EQ(PaintedBackground(Find(L"Cmb"), WM_CTLCOLORSTATIC), border);
  EXPECT_EQ(PaintedBackground(Find(L"Mem")), window) << "the read-only memo stays white";
}

TEST_F(PeersTest, MemoKeepsEveryLineAndAppendsAtTheEndWhereverTheCaretIs) {
  HWND mem = Find(L"Mem");
  form_->Mem->Lines().Add(u"primera");
  form_->Mem->Lines().Add(u"segunda");
  // The user clicks into the first line; the next line still goes last.
  SendMessageW(mem, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 6));
  SendMessageW(mem, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
  form_->Mem->Lines().Add(u"tercera");
  EXPECT_EQ(TextOf(mem), L"primera\r\nsegunda\r\ntercera\r\n");

  form_->Mem->Lines().Clear();
  EXPECT_EQ(TextOf(mem), L"");
  // Hidden while it fills: a visible edit control repaints each line (about
  // 20 ms a line under Wine and Xvfb); the limit does not depend on it.
  ShowWindow(hwnd_, SW_HIDE);
  const int n = 10000;
  std::size_t chars = 0;
  for (int i = 0; i < n; ++i) {
    String line = u"12/03/2024 10:15:00 linea " + IntegerToText(i);
    chars += line.size() + 2;
    form_->Mem->Lines().Add(std::move(line));
  }
  ShowWindow(hwnd_, SW_SHOW);
  EXPECT_EQ(static_cast<std::size_t>(GetWindowTextLengthW(mem)), chars) << "no 30,000-character limit";
  EXPECT_EQ(SendMessageW(mem, EM_GETLINECOUNT, 0, 0), n + 1);
  wchar_t buf[64] = {};
  *reinterpret_cast<WORD*>(buf) = 63;
  const LRESULT got = SendMessageW(mem, EM_GETLINE, n - 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::wstring(buf, static_cast<std::size_t>(got)), L"12/03/2024 10:15:00 linea 9999");
  const DWORD style = static_cast<DWORD>(GetWindowLongW(mem, GWL_STYLE));
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_TRUE(style & ES_READONLY);
}

// A parent that gives its read-only edit the memo's colours.
LRESULT CALLBACK MemoColoursProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CTLCOLORSTATIC) {
    SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOW));
    SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// The visible log shows what a plain EDIT control with its styles, size and
// font shows once both have painted, given each line by the same two
// messages: the last line in view, the scroll bars where the text is.
TEST_F(PeersTest, TheVisibleMemoShowsWhatAPlainEditShows) {
  HWND mem = Find(L"Mem");
  SetFocus(Find(L"Ok"));  // no caret blinks in either
  WNDCLASSW wc = {};
  wc.lpfnWndProc = MemoColoursProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VzPeersTestMemoColours";
  RegisterClassW(&wc);
  RECT at, form;
  GetWindowRect(mem, &at);
  GetWindowRect(hwnd_, &form);
  const os::win32::UniqueWindow holder(CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP,
                                                       form.right + 8, form.top, at.right - at.left,
                                                       at.bottom - at.top, hwnd_, nullptr, wc.hInstance, nullptr));
  HWND plain = CreateWindowExW(static_cast<DWORD>(GetWindowLongW(mem, GWL_EXSTYLE)), WC_EDITW, L"",
                               static_cast<DWORD>(GetWindowLongW(mem, GWL_STYLE)) & ~WS_TABSTOP, 0, 0,
                               at.right - at.left, at.bottom - at.top, holder.get(), nullptr, wc.hInstance, nullptr);
  SendMessageW(plain, WM_SETFONT, SendMessageW(mem, WM_GETFONT, 0, 0), FALSE);
  SendMessageW(plain, EM_SETLIMITTEXT, 0, 0);
  ShowWindow(holder.get(), SW_SHOWNOACTIVATE);
  auto both = [&](const std::wstring& line) {
    form_->Mem->Lines().Add(String(line.begin(), line.end()));
    peers::win32::NativeEdit(plain).AppendAtEnd((line + L"\r\n").c_str());
  };
  auto lines = [&](int from, int count, bool paintEach) {
    for (int i = from; i < from + count; ++i) {
      both(L"12/03/2024 10:15:00 linea " + std::to_wstring(i));
      if (paintEach) Pump(1);
    }
  };
  const struct {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"a line into the empty log", [&] { lines(0, 1, true); }},
      {"lines painted one by one, past the view", [&] { lines(1, 15, true); }},
      {"a run of lines painted once", [&] { lines(16, 30, false); }},
      {"a line wider than the view", [&] { both(std::wstring(200, L'W')); }},
      {"the person scrolled to the top, then a line",
       [&] {
         for (HWND h : {mem, plain}) SendMessageW(h, WM_VSCROLL, SB_TOP, 0);
         lines(46, 1, false);
       }},
      {"cleared",
       [&] {
         form_->Mem->Lines().Clear();
         SetWindowTextW(plain, L"");
       }},
      {"a line after the clear", [&] { lines(47, 1, false); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(TextOf(mem), TextOf(plain));
    EXPECT_EQ(SendMessageW(mem, EM_GETFIRSTVISIBLELINE, 0, 0), SendMessageW(plain, EM_GETFIRSTVISIBLELINE, 0, 0));
    for (int bar : {SB_VERT, SB_HORZ}) {
      SCROLLINFO a{}, b{};
      a.cbSize = b.cbSize = sizeof a;
      a.fMask = b.fMask = SIF_ALL;
      GetScrollInfo(mem, bar, &a);
      GetScrollInfo(plain, bar, &b);
      EXPECT_EQ(std::make_pair(a.nMax, a.nPos), std::make_pair(b.nMax, b.nPos)) << (bar == SB_VERT ? "vertical" : "horizontal");
    }
    const bool same = PumpUntil([&] { return WindowPixels(mem) == WindowPixels(plain); }, 5000);
    EXPECT_TRUE(same) << "the memo's window does not show what the plain control's shows";
  }
}

TEST_F(PeersTest, EnterPressesTheDefaultButtonAndTabFollowsReadingOrder) {
  ShowFirstSheet();
  HWND edt = Find(L"Edt");
  SetForegroundWindow(hwnd_);
  SetFocus(edt);
  ASSERT_EQ(GetFocus(), edt);
  // The flat picker button beside the box is passed by, and not even code
  // gives it the focus.
  PostMessageW(edt, WM_KEYDOWN, VK_TAB, 1);
  Pump();
  EXPECT_EQ(GetFocus(), Find(L"Edt2"));
  EXPECT_FALSE(GetWindowLongW(Find(L"Pick"), GWL_STYLE) & WS_TABSTOP);
  SetFocus(Find(L"Pick"));
  EXPECT_EQ(GetFocus(), Find(L"Edt2"));

  PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(form_->okClicks, 1);

  // The label sits right before its field: what screen readers name it by.
  EXPECT_EQ(GetWindow(Find(L"Edt2"), GW_HWNDPREV), Find(L"Lbl2"));
  EXPECT_EQ(GetWindow(Find(L"Edt"), GW_HWNDPREV), Find(L"Lbl"));
}

// Tab into the combo selects its text, Tab out leaves it unselected: a
// highlight left behind reads as a second focus.
TEST_F(PeersTest, AComboShowsItsTextSelectedOnlyWhileItHasTheFocus) {
  HWND cmb = FocusCombo();
  auto selection = [&] {
    DWORD start = 0, end = 0;
    SendMessageW(cmb, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return std::pair<DWORD, DWORD>(start, end);
  };
  EXPECT_EQ(selection(), std::make_pair(DWORD{0}, DWORD{6})) << "entered, the text is selected";
  PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
  Pump();
  ASSERT_NE(GetFocus(), GetWindow(cmb, GW_CHILD)) << "Tab left the combo";
  const auto [start, end] = selection();
  EXPECT_EQ(start, end) << "the text stays selected after the focus left";
}

// What is sent is what the box shows: after each of the person's actions
// the model's chosen item, the control's (CB_GETCURSEL) and the edit's text
// agree. Typed text that is exactly an item's chooses it, any other none.
TEST_F(PeersTest, TypedOrPickedTheComboReportsTheChoiceItShows) {
  HWND cmb = FocusCombo();
  ASSERT_EQ(form_->Cmb->ChosenItem(), -1) << "the code's text chooses nothing";
  ASSERT_EQ(SendMessageW(cmb, CB_GETCURSEL, 0, 0), CB_ERR);
  // The whole text selected, then typed over.
  auto retype = [](const wchar_t* text) {
    return [text] {
      PressKeys(VK_HOME);
      PressKeys(VK_END, kShift);
      TypeText(text);
    };
  };
  const struct {
    const char* what;
    std::function<void()> keys;
    int chosen;
    const wchar_t* text;
  } steps[] = {
      {"an item's text typed over the selected text", [] { TypeText(L"Otros"); }, 1, L"Otros"},
      {"typing on: no item, and every key kept", [] { TypeText(L"x"); }, -1, L"Otrosx"},
      {"erased back to the item's text", [] { PressKeys(VK_BACK); }, 1, L"Otros"},
      {"picked from the list", [] { PressKeys(VK_F4); PressKeys(VK_UP); PressKeys(VK_RETURN); }, 0, L"Nomina"},
      {"a text of no item typed over the chosen one", retype(L"Varios"), -1, L"Varios"},
      {"an item typed over a text of none", retype(L"Nomina"), 0, L"Nomina"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.keys();
    const bool settled = PumpUntil(
        [&] {
          return TextOf(cmb) == s.text && form_->Cmb->ChosenItem() == s.chosen &&
                 !SendMessageW(cmb, CB_GETDROPPEDSTATE, 0, 0);
        },
        10000);
    EXPECT_TRUE(settled) << "the box did not come to show the step's text with its choice";
    EXPECT_EQ(TextOf(cmb), s.text);
    EXPECT_EQ(form_->Cmb->Text(), String(s.text, s.text + wcslen(s.text)));
    EXPECT_EQ(form_->Cmb->ChosenItem(), s.chosen);
    EXPECT_EQ(SendMessageW(cmb, CB_GETCURSEL, 0, 0), s.chosen) << "CB_GETCURSEL";
  }
}

TEST_F(PeersTest, AnErrorInAHandlerShowsTheErrorBox) {
  std::wstring text;
  bool icon = false;
  {
    testkit::win32::Watcher w(L"#32770", [&](HWND box) {
      text = testkit::win32::MessageBoxText(box);
      icon = testkit::win32::MessageBoxHasIcon(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(Find(L"Fail"), BM_CLICK, 0, 0);
  }
  EXPECT_EQ(text, L"Por favor ingrese la fecha");
  EXPECT_TRUE(icon);
  EXPECT_TRUE(IsWindow(hwnd_)) << "the screen goes on";
}

// A simple message box: the icon of what it reports, the form's name as
// its title (the caption when the form has no name of its own).
TEST_F(PeersTest, MessageBoxesShowTheIconOfTheirKindUnderTheFormsName) {
  const struct {
    MessageKind kind;
    WORD icon;
    const char16_t* formName;
    const wchar_t* title;
  } cases[] = {
      {MessageKind::Information, 32516 /* IDI_INFORMATION */, u"", L"TestForm"},
      {MessageKind::Failure, 32515 /* IDI_WARNING */, u"Prueba de peers", L"Prueba de peers"},
  };
  for (const auto& c : cases) {
    form_->SetAccessibleName(c.formName);
    std::wstring title = L"(no box)";
    HICON icon = nullptr;
    {
      testkit::win32::Watcher w(L"#32770", [&](HWND box) {
        title = TextOf(box);
        icon = testkit::win32::MessageBoxIcon(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      });
      ShowSimpleMessage(u"Proceso terminado", c.kind);
    }
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(icon, LoadIconW(nullptr, MAKEINTRESOURCEW(c.icon))) << "kind " << static_cast<int>(c.kind);
  }
}

// A hint shows while the pointer rests on its control, enabled or not (a
// disabled window gets no mouse messages); it follows the control when it
// moves, hides with it and goes with it.
TEST_F(PeersTest, AHintShowsOverItsControlEnabledOrNotAndGoesWithIt) {
  ShowFirstSheet();
  SetForegroundWindow(hwnd_);
  const DWORD gui = GetCurrentThreadId();
  form_->Edt2->SetHint(u"Otro campo");
  // The tip that shows once the pointer rests at p; where none is expected,
  // the pointer rests a few of the tip's delays.
  auto tipAt = [&](POINT p, bool expected = true) {
    SetCursorPos(0, 0);
    EXPECT_TRUE(testkit::win32::PumpUntil([&] { return testkit::win32::ShownToolTip(gui).empty(); }, 30000))
        << "the tip stays after the pointer left";
    SetCursorPos(p.x - 3, p.y);
    Pump(1);
    SetCursorPos(p.x, p.y);
    if (expected) {
      testkit::win32::PumpUntil([&] { return !testkit::win32::ShownToolTip(gui).empty(); }, 30000);
    } else {
      testkit::win32::PumpUntil([] { return false; }, 4 * testkit::win32::ToolTipDelay(gui));
    }
    return testkit::win32::ShownToolTip(gui);
  };
  auto middle = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  HWND edt = Find(L"Edt2");
  for (bool enabled : {true, false}) {
    form_->Edt2->SetEnabled(enabled);
    EXPECT_EQ(tipAt(middle(edt)), L"Otro campo") << "enabled " << enabled;
  }
  const POINT before = middle(edt);
  form_->Edt2->SetBounds(190, 54, 100, 21);
  EXPECT_EQ(tipAt(middle(edt)), L"Otro campo") << "moved, disabled";
  EXPECT_EQ(tipAt(before, false), L"") << "where it was";
  const POINT last = middle(edt);
  form_->Edt2->SetVisible(false);
  EXPECT_EQ(tipAt(last, false), L"") << "hidden";
  form_->Edt2->SetVisible(true);
  EXPECT_EQ(tipAt(last), L"Otro campo") << "shown again";
  form_->Lbl2->SetNamedField(nullptr);
  delete form_->Edt2;
  form_->Edt2 = nullptr;
  EXPECT_EQ(tipAt(last, false), L"") << "gone with its control";
}

void ChooseDay(HWND popup, int y, int m, int d, WPARAM key) {
  HWND cal = FindWindowExW(popup, nullptr, MONTHCAL_CLASSW, nullptr);
  if (key == VK_RETURN) {
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  }
  PostMessageW(cal, WM_KEYDOWN, key, 1);
}

TEST_F(PeersTest, ThePickerYieldsTheChosenDayOrUnknown) {
  ShowFirstSheet();
  HWND pick = Find(L"Pick");
  {
    testkit::win32::Watcher w(L"VzDatePopup", [](HWND p) { ChooseDay(p, 2024, 3, 15, VK_RETURN); });
    SendMessageW(pick, BM_CLICK, 0, 0);
    EXPECT_TRUE(w.Seen());
  }
  EXPECT_EQ(form_->picked, DateToText(MakeDate(2024, 3, 15)));
  {
    testkit::win32::Watcher w(L"VzDatePopup", [](HWND p) { ChooseDay(p, 0, 0, 0, VK_ESCAPE); });
    SendMessageW(pick, BM_CLICK, 0, 0);
  }
  EXPECT_EQ(form_->picked, u"Unknown");

  // A click on a day of the month page.
  SYSTEMTIME want = {};
  {
    testkit::win32::Watcher w(L"VzDatePopup", [&](HWND p) {
      HWND cal = FindWindowExW(p, nullptr, MONTHCAL_CLASSW, nullptr);
      RECT r;
      GetClientRect(cal, &r);
      for (int y = r.bottom / 2; y < r.bottom; y += 3)
        for (int x = r.right / 3; x < r.right; x += 3) {
          MCHITTESTINFO hit = {};
          hit.cbSize = MCHITTESTINFO_V1_SIZE;
          hit.pt = {x, y};
          SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
          if (hit.uHit == MCHT_CALENDARDATE) {
            want = hit.st;
            PostMessageW(cal, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            PostMessageW(cal, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
            return;
          }
        }
      PostMessageW(cal, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    SendMessageW(pick, BM_CLICK, 0, 0);
  }
  ASSERT_NE(want.wYear, 0) << "no day found on the month page";
  EXPECT_EQ(form_->picked, DateToText(MakeDate(want.wYear, want.wMonth, want.wDay)));
}

// Types a file name into the save dialog and confirms it, or cancels.
void AnswerSaveDialog(HWND dlg, const std::wstring& file) {
  if (file.empty()) {
    PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  HWND edit = GetDlgItem(dlg, 0x47c);  // the file-name combo box
  if (!edit) edit = GetDlgItem(dlg, 0x480);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
}

TEST_F(PeersTest, SaveDialogConfirmedAddsTheDefaultExtensionAndCancelledYieldsNothing) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring base = std::wstring(tmp) + L"vz_peers_save";
  bool ok = false;
  {
    testkit::win32::Watcher w(L"#32770", [&](HWND dlg) { AnswerSaveDialog(dlg, base); });
    ok = form_->Save->Run();
  }
  EXPECT_TRUE(ok);
  EXPECT_EQ(form_->Save->FileName, String(base.begin(), base.end()) + u".txt");
  {
    testkit::win32::Watcher w(L"#32770", [&](HWND dlg) { AnswerSaveDialog(dlg, L""); });
    ok = form_->Save->Run();
  }
  EXPECT_FALSE(ok);
}

TEST_F(PeersTest, ResizeMovesTheWindowAndAnchoredControlsFollow) {
  HWND mem = Find(L"Mem"), pnl = Find(L"Pnl");
  RECT before;
  GetWindowRect(mem, &before);
  form_->SetClientSize(700, 500);
  RECT client;
  GetClientRect(hwnd_, &client);
  const int dpi = GetDeviceCaps(GetDC(nullptr), LOGPIXELSY);
  EXPECT_EQ(client.right, MulDiv(700, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(500, dpi, 96));
  RECT after;
  GetWindowRect(mem, &after);
  EXPECT_EQ((after.right - after.left) - (before.right - before.left), MulDiv(100, dpi, 96));
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << "the memo keeps its height";
  RECT p;
  GetWindowRect(pnl, &p);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&p), 2);
  EXPECT_EQ(p.bottom, client.bottom) << "the bottom panel stays at the bottom";

  // A resize by the user reaches the model.
  SetWindowPos(hwnd_, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(MulDiv(form_->ClientWidth(), dpi, 96), client.right);
}

}  // namespace
