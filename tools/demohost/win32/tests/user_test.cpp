// The screen under a person's hands: the demo host's real window driven by
// key presses and clicks through the system's input path, the focus where a
// person's focus would be, against the reference server, fast and slow.
#include "platform/win32/process.h"
#include "testkit/win32/host_dpi.h"
#include "tools/demohost/win32/task_window.h"
#include "tools/demohost/win32/tests/e2e_fixture.h"
#include "tools/demohost/win32/tests/user_input.h"

#include <cstdio>

namespace {

using namespace demohost::win32::tests;
using namespace testkit::win32;
using demohost::win32::tests::EndsWith;
using demohost::win32::tests::U8;

// In a process started as a host at another DPI, the host it plays, declared
// before any window is made.
const std::optional<testkit::win32::Host> kHost = testkit::win32::StartAsHost();

int Px(int v) {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return MulDiv(v, dpi, 96);
}

class UserTest : public demohost::win32::tests::StartedPlugin<demohost::win32::TaskWindow> {
 protected:
  // A new start of the plug-in, as the host makes it.
  void Restart() {
    host_.Stop();
    testkit::win32::Pump();
    form_ = host_.Start();
    ASSERT_NE(form_, nullptr);
    testkit::win32::Pump();
  }
  // The person starts with the host's screen in front of them.
  void AsPerson(const std::function<void(Person&)>& script) {
    ActAs(host_.Form(), [&](Person& p) {
      p.SwitchTo(host_.Form());
      p.Settle();
      script(p);
    });
  }
};

// The lines of the run log, read the way a screen reader would.
std::vector<std::wstring> Log(const Person& p) {
  std::vector<std::wstring> lines;
  for (const auto& l : demohost::win32::Win32ScreenDriver(p.Form()).Log()) lines.push_back(demohost::win32::Wide(l));
  return lines;
}

std::wstring TextOf(const Person& p, const wchar_t* name) { return testkit::win32::TextOf(p.Find(name)); }

// Reads the message box that is up, then closes it with Enter as a person
// does; empty when none came.
std::wstring ReadAndClose(const Person& p) {
  HWND box = p.WaitForBox(60000);
  if (!box) return L"";
  const std::wstring text = testkit::win32::MessageBoxText(box);
  p.Press(VK_RETURN);
  EXPECT_TRUE(Person::Within(30000, [&] { return !IsWindow(box); })) << "Enter did not close the box";
  p.Settle();
  return text;
}

// Types an accounting voucher from the first field on with Tab between the
// fields; returns the journal fields its post must carry.
std::string TypeAccountingVoucher(const Person& p, const std::wstring& doc) {
  const double d1 = demohost::win32::AutomationDate(2024, 3, 1), d2 = demohost::win32::AutomationDate(2024, 3, 31);
  EXPECT_TRUE(p.TabTo(L"EdtFeciNIC"));
  p.Type(demohost::win32::Wide(demohost::win32::ShortDate(d1)));
  EXPECT_TRUE(p.TabTo(L"EdtFecFINA"));
  p.Type(demohost::win32::Wide(demohost::win32::ShortDate(d2)));
  EXPECT_TRUE(p.TabTo(L"EdtTOP_CODI"));
  p.Type(L"17");
  EXPECT_TRUE(p.TabTo(L"EdtNumDoc"));
  p.Type(doc);
  EXPECT_TRUE(p.TabTo(L"CmbTipo"));
  // The arrows walk the closed list; "Parafiscales" sends "A".
  for (int i = 0; i < 4 && TextOf(p, L"CmbTipo") != L"Parafiscales"; ++i) {
    p.Press(VK_DOWN);
    p.Settle();
  }
  EXPECT_EQ(TextOf(p, L"CmbTipo"), L"Parafiscales");
  return "I4:0\tDATE:" + demohost::win32::tests::Num(d1) + "\tDATE:" + demohost::win32::tests::Num(d2) + "\tI4:17\tBSTR:" + U8(doc) + "\tBSTR:A";
}

// Whether the window shows whole; for one larger than where it sits, its
// top left corner.
bool InView(HWND w) {
  RECT r, v = Person::Visible(w);
  GetWindowRect(w, &r);
  if (EqualRect(&r, &v)) return true;
  RECT area = Person::Visible(GetParent(w));
  const bool tooWide = r.right - r.left > area.right - area.left, tooHigh = r.bottom - r.top > area.bottom - area.top;
  return (tooWide || tooHigh) && v.left == r.left && v.top == r.top;
}

// A screenshot of the screen in the test artifacts, read back as pixels so
// a test asserts what it shows. The handle Wine gives for a Unix program it
// starts cannot be waited on (the wait fails at once), so one shell takes
// the picture, writes it again as a binary PPM and renames that when done.
class Picture {
 public:
  explicit Picture(const std::string& name) {
    const std::string png = testkit::win32::ArtifactPath(name), ppm = png + ".ppm";
    // Wine's drive Z: is the Unix root.
    std::string dos = "Z:" + ppm;
    for (char& c : dos)
      if (c == '/') c = '\\';
    DeleteFileA(dos.c_str());
    std::string command = "/bin/sh -c \"/usr/bin/import -window root '" + png + "' && /usr/bin/convert '" + png +
                          "' 'ppm:" + ppm + ".part' && mv '" + ppm + ".part' '" + ppm + "'\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA("/bin/sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    HANDLE f = INVALID_HANDLE_VALUE;
    Person::Within(60000, [&] {
      f = CreateFileA(dos.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      return f != INVALID_HANDLE_VALUE;
    });
    if (f == INVALID_HANDLE_VALUE) return;
    std::string bytes(GetFileSize(f, nullptr), '\0');
    DWORD read = 0;
    ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(f);
    DeleteFileA(dos.c_str());
    int max = 0, at = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width_, &height_, &max, &at) != 3 || max != 255) return;
    rgb_ = bytes.substr(static_cast<std::size_t>(at) + 1);
  }
  bool Loaded() const { return width_ > 0 && rgb_.size() >= static_cast<std::size_t>(width_) * height_ * 3; }
  COLORREF At(POINT p) const {
    if (!Loaded() || p.x < 0 || p.y < 0 || p.x >= width_ || p.y >= height_) return CLR_INVALID;
    const auto* px = reinterpret_cast<const unsigned char*>(rgb_.data()) + (static_cast<std::size_t>(p.y) * width_ + p.x) * 3;
    return RGB(px[0], px[1], px[2]);
  }

 private:
  int width_ = 0, height_ = 0;
  std::string rgb_;
};

// The picture shows the scroll bar: its thumb, where the system puts it,
// drawn otherwise than the bare track beside it.
void ExpectScrollBarShows(const Picture& picture, HWND w, LONG bar) {
  SCROLLBARINFO info = {};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetScrollBarInfo(w, bar, &info));
  ASSERT_FALSE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  const RECT& r = info.rcScrollBar;
  const bool vert = bar == OBJID_VSCROLL;
  const int length = vert ? r.bottom - r.top : r.right - r.left, arrow = vert ? r.right - r.left : r.bottom - r.top;
  // The thumb's ends are counted from the bar's start; the arrows are as
  // long as the bar is thick.
  const int before = info.xyThumbTop - arrow, after = length - arrow - info.xyThumbBottom;
  ASSERT_GT(std::max(before, after), 4) << "no bare track beside the thumb";
  const int thumb = (info.xyThumbTop + info.xyThumbBottom) / 2;
  const int bare = before > after ? arrow + before / 2 : info.xyThumbBottom + after / 2;
  // Where the picture shows the point: the system scales the windows of a
  // host that is not DPI-aware.
  auto at = [&](int along) {
    return testkit::win32::OnScreen(w, vert ? POINT{(r.left + r.right) / 2, r.top + along}
                                    : POINT{r.left + along, (r.top + r.bottom) / 2});
  };
  const COLORREF drawn = picture.At(at(thumb));
  EXPECT_NE(drawn, CLR_INVALID);
  EXPECT_NE(drawn, picture.At(at(bare))) << (vert ? "vertical" : "horizontal") << " bar";
}

// --- Focus and the tab order ------------------------------------------------

const std::vector<std::wstring> kTabCycle = {
    L"EdtFeciNIC",  L"EdtFecFINA",  L"EdtTOP_CODI",   L"EdtNumDoc",   L"CmbTipo",
    L"MemInfo",     L"BitBtnAcepta", L"BitBtnClear",  L"BitBtnSave",  L"BitBtnAyuda",
    L"BitBtnCancela", L"RdgServicio", L"RdgOperacion", L"EdtFeciNIC"};

TEST_F(UserTest, TheFocusStartsInTheFirstFieldAndTabGoesRoundTheScreenBothWays) {
  AsPerson([&](Person& p) {
    std::vector<std::wstring> forward{p.Focused()};
    for (std::size_t i = 1; i < kTabCycle.size(); ++i) {
      p.Press(VK_TAB);
      p.Settle();
      forward.push_back(p.Focused());
    }
    EXPECT_EQ(forward, kTabCycle);
    std::vector<std::wstring> back{p.Focused()};
    for (std::size_t i = 1; i < kTabCycle.size(); ++i) {
      p.Press(VK_TAB, kShift);
      p.Settle();
      back.push_back(p.Focused());
    }
    EXPECT_EQ(back, std::vector<std::wstring>(kTabCycle.rbegin(), kTabCycle.rend()));
  });
}

// The read-only log takes the focus in the tab order and gives it back; the
// arrows move its caret and Ctrl+C copies what is selected; Enter is
// Aceptar's, as in every field.
TEST_F(UserTest, TheRunLogLetsTabThroughAndKeepsItsArrowsAndCopy) {
  AsPerson([&](Person& p) {
    struct Case {
      unsigned mods;
      const wchar_t* next;
    };
    const Case cases[] = {
        {kNoMods, L"BitBtnAcepta"}, {kShift, L"CmbTipo"}, {kCtrl, L"BitBtnAcepta"}, {kCtrl | kShift, L"CmbTipo"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.mods);
      ASSERT_TRUE(p.TabTo(L"MemInfo"));
      p.Press(VK_TAB, c.mods);
      p.Settle();
      EXPECT_EQ(p.Focused(), c.next);
    }

    // A cancel without a voucher leaves its header in the log.
    ASSERT_TRUE(p.TabTo(L"RdgOperacion", true));
    p.Press(VK_DOWN);
    p.Settle();
    p.Press(VK_RETURN);
    EXPECT_EQ(ReadAndClose(p), L"Por favor asigne el comprobante a anular");
    const auto lines = Log(p);
    ASSERT_EQ(lines.size(), 3u);

    ASSERT_TRUE(p.TabTo(L"MemInfo"));
    HWND memo = p.Find(L"MemInfo");
    p.Press(VK_HOME, kCtrl);
    p.Press(VK_DOWN);
    p.Press(VK_END, kShift);
    p.Press('C', kCtrl);
    p.Settle();
    EXPECT_EQ(p.Focused(), L"MemInfo") << "the arrows stay in the log";
    DWORD start = 0, end = 0;
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(SendMessageW(memo, EM_LINEFROMCHAR, start, 0), 1);
    std::wstring copied;
    if (OpenClipboard(nullptr)) {
      if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        copied = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
      }
      CloseClipboard();
    }
    EXPECT_EQ(copied, lines[1]);

    // Enter does what it does in every field: it presses Aceptar, here for
    // the cancel chosen above.
    p.Press(VK_RETURN);
    EXPECT_EQ(ReadAndClose(p), L"Por favor asigne el comprobante a anular");
    EXPECT_EQ(Log(p).size(), 6u);
    EXPECT_EQ(p.Focused(), L"MemInfo");
  });
}

// Esc anywhere, the run log included, presses Cancelar, which closes the
// form; no part of the screen is destroyed, and shown again the form gives
// the focus back where it was.
TEST_F(UserTest, EscPressesCancelarEverywhereAndDestroysNothing) {
  const wchar_t* parts[] = {L"ScBFrm", L"MemInfo", L"RdgServicio", L"PageControl1", L"EdtFeciNIC",
                            L"EdtNumDoc", L"CmbTipo", L"BitBtnAcepta"};
  AsPerson([&](Person& p) {
    for (const wchar_t* from : {L"MemInfo", L"EdtNumDoc"}) {
      SCOPED_TRACE(U8(from));
      std::vector<HWND> windows;
      for (const wchar_t* part : parts) windows.push_back(p.Find(part));
      ASSERT_TRUE(p.TabTo(from));
      p.Press(VK_ESCAPE);
      EXPECT_TRUE(Person::Within(30000, [&] { return !IsWindowVisible(p.Form()); })) << "Cancelar closes the form";
      for (std::size_t i = 0; i < windows.size(); ++i) EXPECT_TRUE(IsWindow(windows[i])) << U8(parts[i]);
      // The host shows it again.
      ShowWindow(p.Form(), SW_SHOW);
      p.SwitchTo(p.Form());
      p.Settle();
      EXPECT_EQ(p.Focused(), from);
    }
  });
}

// After a message box, and after the person went to the host and came
// back, the focus is where it belongs: where it was, or in the process date
// whose missing value the error box names.
TEST_F(UserTest, TheFocusComesBackAfterEveryBoxAndAfterTheHost) {
  struct Case {
    const char* what;
    std::function<void(Person&)> act;
    const wchar_t* focus;
  };
  const Case cases[] = {
      {"help box",
       [](Person& p) {
         ASSERT_TRUE(p.TabTo(L"EdtNumDoc"));
         p.Press('U', kAlt);
         EXPECT_NE(ReadAndClose(p).find(L"Interfaz contable Zelto webservice"), std::wstring::npos);
       },
       L"BitBtnAyuda"},
      {"the error box of a missing process date",
       [](Person& p) {
         ASSERT_TRUE(p.TabTo(L"RdgServicio", true));
         p.Press(VK_RIGHT);  // "Cuentas por Pagar"
         p.Settle();
         ASSERT_TRUE(p.TabTo(L"EdtTipOpCxp"));
         p.Type(L"NC");
         p.Press(VK_RETURN);
         EXPECT_EQ(ReadAndClose(p), L"Por favor asigne una fecha de proceso");
       },
       L"EdtFecPCxp"},
      {"the host and back, by a click on the title band",
       [](Person& p) {
         ASSERT_TRUE(p.TabTo(L"EdtTOP_CODI"));
         HWND tasks = GetWindow(p.Form(), GW_OWNER);
         p.SwitchTo(tasks);
         EXPECT_TRUE(Person::Within(30000, [&] { return p.Active() == tasks; }));
         p.Click(p.Find(L"LblTitulo"));
         EXPECT_TRUE(Person::Within(30000, [&] { return p.Active() == p.Form(); }));
         p.Settle();
       },
       L"EdtTOP_CODI"},
      {"the host and back, by the task switcher",
       [](Person& p) {
         ASSERT_TRUE(p.TabTo(L"CmbTipo"));
         p.SwitchTo(GetWindow(p.Form(), GW_OWNER));
         p.Settle();
         p.SwitchTo(p.Form());
         p.Settle();
       },
       L"CmbTipo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != cases) Restart();
    AsPerson([&](Person& p) {
      EXPECT_EQ(p.Focused(), L"EdtFeciNIC") << "at start";
      c.act(p);
      EXPECT_EQ(p.Focused(), c.focus);
    });
  }
}

// --- The date pickers -----------------------------------------------------------

bool IsCalendarButton(const std::wstring& name) { return name.rfind(L"QsF", 0) == 0; }

// The picker's calendar, once it shows on the host's thread; null when none
// came.
HWND WaitForCalendar(const Person& p) {
  const DWORD gui = GetWindowThreadProcessId(p.Form(), nullptr);
  HWND popup = nullptr;
  Person::Within(10000, [&] { return (popup = testkit::win32::FindThreadWindow(gui, L"VzDatePopup")) != nullptr; });
  return popup;
}

// From the radio group's chosen item the arrows walk the services.
void ChooseService(Person& p, int from, int to) {
  ASSERT_TRUE(p.TabTo(L"RdgServicio", true));
  for (int i = from; i != to; i += to > from ? 1 : -1) {
    p.Press(to > from ? VK_RIGHT : VK_LEFT);
    p.Settle();
  }
}

// The flat calendar buttons never take the focus: Tab all the way round the
// sheets that have them passes them by.
TEST_F(UserTest, TabRoundTheWholeOrderNeverStopsOnACalendarButton) {
  AsPerson([&](Person& p) {
    for (int service : {0, 2}) {
      SCOPED_TRACE(service);
      if (service == 2) ChooseService(p, 0, 2);
      const std::wstring start = p.Focused();
      std::vector<std::wstring> seen;
      for (int i = 0; i < 40; ++i) {
        p.Press(VK_TAB);
        p.Settle();
        seen.push_back(p.Focused());
        if (seen.back() == start) break;
      }
      ASSERT_EQ(seen.back(), start) << "Tab came back where it started";
      for (const std::wstring& name : seen) EXPECT_FALSE(IsCalendarButton(name)) << U8(name);
      if (service == 2) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), L"EdtFecProcPres"), seen.end());
      }
    }
  });
}

// F4 and Alt+Down in a date box open its picker, as in a date field; the
// arrows choose a day, and Enter takes it into the box without pressing
// Aceptar: no run starts and the server hears nothing.
TEST_F(UserTest, TheDateKeysOpenThePickerAndEnterThereTakesTheDayWithoutPosting) {
  struct Case {
    int service;
    const wchar_t* box;
    unsigned mods;
    WORD key;
  };
  const Case cases[] = {
      {0, L"EdtFeciNIC", kNoMods, VK_F4},       {0, L"EdtFeciNIC", kAlt, VK_DOWN},
      {0, L"EdtFecFINA", kNoMods, VK_F4},       {0, L"EdtFecFINA", kAlt, VK_DOWN},
      {2, L"EdtFecProcPres", kNoMods, VK_F4},   {2, L"EdtFecProcPres", kAlt, VK_DOWN},
  };
  const double from = demohost::win32::AutomationDate(2024, 7, 14);
  AsPerson([&](Person& p) {
    const std::string journal = ReadJournal();
    int service = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(U8(c.box) + (c.mods ? " Alt+Down" : " F4"));
      if (c.service != service) ChooseService(p, service, c.service);
      service = c.service;
      ASSERT_TRUE(p.TabTo(c.box));
      p.Press(VK_HOME);
      p.Press(VK_END, kShift);
      p.Type(demohost::win32::Wide(demohost::win32::ShortDate(from)));
      p.Press(c.key, c.mods);
      HWND calendar = WaitForCalendar(p);
      ASSERT_NE(calendar, nullptr) << "no calendar came";
      // A week on, then a day back: 20 July.
      p.Press(VK_DOWN);
      p.Press(VK_LEFT);
      p.Press(VK_RETURN);
      EXPECT_TRUE(Person::Within(5000, [&] { return !IsWindow(calendar) || !IsWindowVisible(calendar); }));
      EXPECT_TRUE(p.Settle()) << "nothing holds the screen: no run started";
      EXPECT_EQ(TextOf(p, c.box), demohost::win32::Wide(demohost::win32::ShortDate(from + 6)));
      EXPECT_EQ(p.Focused(), c.box) << "the focus is back in the box";
      EXPECT_EQ(p.BoxUp(), nullptr);
    }
    EXPECT_TRUE(Log(p).empty()) << "no run wrote to the log";
    EXPECT_EQ(ReadJournal(), journal) << "the server got no voucher";
  });
}

// The mouse still opens the picker with a click on its button; the focus
// stays in the field the person was in, and Esc closes the calendar alone.
TEST_F(UserTest, AClickOnTheCalendarButtonOpensThePickerAndLeavesTheFocusAlone) {
  AsPerson([&](Person& p) {
    ASSERT_TRUE(p.TabTo(L"EdtNumDoc"));
    p.Click(p.Find(L"QsFchFecFina"));
    HWND calendar = WaitForCalendar(p);
    ASSERT_NE(calendar, nullptr) << "no calendar came";
    p.Press(VK_ESCAPE);
    EXPECT_TRUE(Person::Within(5000, [&] { return !IsWindow(calendar) || !IsWindowVisible(calendar); }));
    EXPECT_TRUE(p.Settle());
    EXPECT_TRUE(IsWindowVisible(p.Form())) << "Esc closed the calendar, not the form";
    EXPECT_EQ(p.Focused(), L"EdtNumDoc") << "the button took no focus to give back";
    EXPECT_EQ(TextOf(p, L"EdtFecFINA"), L"");
  });
}

// --- A smaller host ------------------------------------------------------------

// The working area scrolls instead of cutting its fields, Tab brings every
// field it reaches into view, and the run log keeps its designed height.
TEST_F(UserTest, InASmallHostTheWorkingAreaScrollsAndTabShowsEveryField) {
  host_.SetClientSize(Px(620), Px(450));
  testkit::win32::Pump();
  AsPerson([&](Person& p) {
    HWND area = p.Find(L"ScBFrm");
    const LONG style = GetWindowLongW(area, GWL_STYLE);
    EXPECT_TRUE(style & WS_HSCROLL) << "a horizontal scroll bar";
    EXPECT_TRUE(style & WS_VSCROLL) << "a vertical scroll bar";
    RECT memo;
    GetWindowRect(p.Find(L"MemInfo"), &memo);
    EXPECT_EQ(memo.bottom - memo.top, Px(156));

    for (std::size_t i = 1; i < kTabCycle.size(); ++i) {
      p.Press(VK_TAB);
      p.Settle();
      if (!IsChild(area, p.Focus())) continue;
      EXPECT_TRUE(InView(p.Focus())) << U8(p.Focused()) << " is cut off";
    }

    // Back at the top, a click on the down arrow scrolls the content up.
    ASSERT_TRUE(p.TabTo(L"RdgServicio"));
    RECT before;
    GetWindowRect(p.Find(L"PageControl1"), &before);
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(area, OBJID_VSCROLL, &bar));
    // The down arrow, as high as the bar is wide.
    const int arrow = bar.rcScrollBar.right - bar.rcScrollBar.left;
    p.ClickAt({bar.rcScrollBar.left + arrow / 2, bar.rcScrollBar.bottom - arrow / 2});
    p.Settle();
    RECT after;
    GetWindowRect(p.Find(L"PageControl1"), &after);
    EXPECT_LT(after.top, before.top);
    EXPECT_EQ(after.left, before.left);
    // So does the wheel, over the working area.
    p.Wheel(p.Find(L"RdgServicio"), -1);
    p.Settle();
    RECT wheeled;
    GetWindowRect(p.Find(L"PageControl1"), &wheeled);
    EXPECT_LT(wheeled.top, after.top);

    const Picture picture("user_small_host_96dpi.png");
    ASSERT_TRUE(picture.Loaded());
    ExpectScrollBarShows(picture, area, OBJID_HSCROLL);
    ExpectScrollBarShows(picture, area, OBJID_VSCROLL);
  });
}

// At 144 DPI a host of 1000 x 700 of the screen's pixels is smaller than the
// design too: the working area scrolls, Tab shows the fields at the right and
// the run log. On a screen at 144 DPI (a Wine session started at it), in a
// process of its own for each host.
class UserAt144Dpi : public ::testing::TestWithParam<testkit::win32::Host> {};

TEST_P(UserAt144Dpi, ALargerHostOfFewerDesignUnitsScrollsToo) {
  const auto dpi = testkit::win32::SessionDpi();
  if (!kHost) {
    if (!dpi) GTEST_SKIP() << "runs in a Wine session started at 144 DPI (AT_144_DPI)";
    const auto* self = ::testing::UnitTest::GetInstance()->current_test_info();
    EXPECT_EQ(testkit::win32::RunAsHost(std::string(self->test_suite_name()) + "." + self->name(), GetParam()), 0u)
        << "the case failed in this host (its output is above)";
    return;
  }
  ASSERT_TRUE(dpi) << "a host at another DPI runs in a session started at it";
  testkit::win32::ExpectWhatTheHostIsTold(*kHost, *dpi);
  demohost::win32::TaskWindow host;
  ASSERT_NE(host.Start(), nullptr);
  const int told = testkit::win32::ToldDpi();
  host.SetClientSize(MulDiv(1000, told, *dpi), MulDiv(700, told, *dpi));
  testkit::win32::Pump();
  ActAs(host.Form(), [&](Person& p) {
    p.SwitchTo(host.Form());
    p.Settle();
    HWND area = p.Find(L"ScBFrm");
    const LONG style = GetWindowLongW(area, GWL_STYLE);
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    for (const wchar_t* field : {L"CmbTipo", L"MemInfo"}) {
      ASSERT_TRUE(p.TabTo(field));
      EXPECT_TRUE(InView(p.Focus())) << U8(field) << " is cut off";
    }
    ASSERT_TRUE(p.TabTo(L"EdtNumDoc", true));
    EXPECT_TRUE(InView(p.Focus()));
    const Picture picture(std::string("user_small_host_144dpi_") + (kHost->aware ? "aware" : "unaware") + ".png");
    ASSERT_TRUE(picture.Loaded());
    ExpectScrollBarShows(picture, area, OBJID_HSCROLL);
    ExpectScrollBarShows(picture, area, OBJID_VSCROLL);
  });
  host.Stop();
}
INSTANTIATE_TEST_SUITE_P(Hosts, UserAt144Dpi, ::testing::ValuesIn(testkit::win32::kHosts));

// --- Whole runs by keyboard only ------------------------------------------------

// A person posts a voucher and cancels it by keyboard only: typing the
// fields, Tab and the arrows to move, Enter for Accept, Enter to close the
// box; the cancel takes the number the server's log names.
TEST_F(UserTest, PostAndCancelByKeyboardOnly) {
  AsPerson([&](Person& p) {
    const std::string journal = ReadJournal();
    const std::string fields = TypeAccountingVoucher(p, L"TEC-" + demohost::win32::Wide(demohost::win32::tests::Unique()));
    p.Press(VK_RETURN);
    EXPECT_TRUE(EndsWith(ReadAndClose(p), L" - Proceso terminado exitosamente"));
    EXPECT_EQ(p.Focused(), L"CmbTipo") << "back where Enter was pressed";
    const auto lines = Log(p);
    ASSERT_FALSE(lines.empty());
    const int number = demohost::win32::VoucherNumberIn(demohost::win32::Utf16(lines.back()));
    ASSERT_GT(number, 0) << U8(lines.back());
    EXPECT_EQ(ReadJournal().substr(journal.size()),
              "ALTA\tProcesar\t" + std::to_string(number) + "\t" + fields + "\r\n");

    ASSERT_TRUE(p.TabTo(L"RdgOperacion", true));
    p.Press(VK_DOWN);  // "Anular Comprobante"
    p.Settle();
    ASSERT_TRUE(p.TabTo(L"EdtComprobante"));
    p.Type(std::to_wstring(number));
    const std::string posted = ReadJournal();
    p.Press(VK_RETURN);
    EXPECT_TRUE(EndsWith(ReadAndClose(p), L"Comprobante " + std::to_wstring(number) + L" anulado en Contabilidad"));
    EXPECT_EQ(ReadJournal().substr(posted.size()), "ANULA\tProcesar\t" + std::to_string(number) + "\r\n");
  });
}

// While a slow call runs, a second Enter and a click on Aceptar are dropped:
// one post reaches the server, and the box the person sees is its success.
TEST_F(UserTest, EnterAndAClickDuringASlowCallPostOnce) {
  AsPerson([&](Person& p) {
    TypeAccountingVoucher(p, L"LEN-" + demohost::win32::Wide(demohost::win32::tests::Unique()));
    SetServerMode(L"dormir=4000");
    const std::string journal = ReadJournal();
    p.Press(VK_RETURN);
    // The call waits for the server once its line is the last: what comes
    // now comes during it.
    ASSERT_TRUE(Person::Within(60000, [&] {
      const auto l = Log(p);
      return !l.empty() && EndsWith(l.back(), L"Por favor espere...");
    }));
    p.Press(VK_RETURN);
    p.Click(p.Find(L"BitBtnAcepta"));
    HWND box = p.WaitForBox(60000);
    ASSERT_NE(box, nullptr);
    SetServerMode(L"");
    Sleep(1000);  // the person reads it
    EXPECT_TRUE(IsWindowVisible(box)) << "the outcome stays up until the person closes it";
    // Closed, the box gives the loop back (ReadAndClose settles): a second
    // run would hold it, or show its box.
    EXPECT_TRUE(EndsWith(ReadAndClose(p), L" - Proceso terminado exitosamente"));
    EXPECT_EQ(p.BoxUp(), nullptr) << "no second run";
    const auto gained = demohost::win32::tests::Lines(ReadJournal().substr(journal.size()));
    ASSERT_EQ(gained.size(), 1u);
    EXPECT_EQ(gained[0].rfind("ALTA\tProcesar\t", 0), 0u) << gained[0];
  });
}

}  // namespace
