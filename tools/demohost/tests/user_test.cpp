// The screen under a person's hands: the demo host's real window driven by
// key presses and clicks through the system's input path, the focus where a
// person's focus would be, against the reference server, fast and slow.
#include "tools/demohost/tests/e2e_fixture.h"
#include "tools/demohost/task_window.h"
#include "tools/demohost/tests/user_input.h"

#include <cstdio>

namespace {

using namespace usertest;
using namespace remote::testing;
using e2e::EndsWith;
using e2e::U8;

int Px(int v) {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return MulDiv(v, dpi, 96);
}

class UserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(RunServerTool(L"/RegServer /Machine"), 0u) << "vouchersrv /RegServer /Machine failed";
  }
  void SetUp() override {
    SetServerMode(L"");
    vztest::UseDistinctActiveBorder();
    ASSERT_TRUE(host_.Loaded()) << "VUzEdida.odql not found next to the test";
    ASSERT_NE(host_.Start(), nullptr);
    vztest::Pump();
  }
  void TearDown() override {
    SetServerMode(L"");
    host_.Stop();
    vztest::Pump();
  }
  // A new start of the plug-in, as the host makes it.
  void Restart() {
    host_.Stop();
    vztest::Pump();
    ASSERT_NE(host_.Start(), nullptr);
    vztest::Pump();
  }
  // The person starts with the host's screen in front of them.
  void AsPerson(const std::function<void(Person&)>& script) {
    ActAs(host_.Form(), [&](Person& p) {
      p.SwitchTo(host_.Form());
      p.Settle();
      script(p);
    });
  }

  demohost::TaskWindow host_;
};

// The lines of the run log, read the way a screen reader would.
std::vector<std::wstring> Log(const Person& p) { return demohost::ScreenDriver(p.Form()).MemoLines(); }

std::wstring TextOf(const Person& p, const wchar_t* name) { return vztest::TextOf(p.Find(name)); }

// Reads the message box that is up, then closes it with Enter as a person
// does; empty when none came.
std::wstring ReadAndClose(const Person& p, int waitMs = 60000) {
  HWND box = p.WaitForBox(waitMs);
  if (!box) return L"";
  const std::wstring text = vztest::MessageBoxText(box);
  p.Press(VK_RETURN);
  Person::Within(5000, [&] { return !IsWindow(box); });
  p.Settle();
  return text;
}

// Types an accounting voucher from the first field on with Tab between the
// fields; returns the journal fields its post must carry.
std::string TypeAccountingVoucher(const Person& p, const std::wstring& doc) {
  const double d1 = demohost::AutomationDate(2024, 3, 1), d2 = demohost::AutomationDate(2024, 3, 31);
  EXPECT_TRUE(p.TabTo(L"EdtFeciNIC"));
  p.Type(demohost::ShortDate(d1));
  EXPECT_TRUE(p.TabTo(L"EdtFecFINA"));
  p.Type(demohost::ShortDate(d2));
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
  return "I4:0\tDATE:" + e2e::Num(d1) + "\tDATE:" + e2e::Num(d2) + "\tI4:17\tBSTR:" + U8(doc) + "\tBSTR:A";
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
// a test asserts what it shows. Wine does not wait for a Unix program it
// starts, so one shell takes the picture, writes it again as a binary PPM
// and renames that when done.
class Picture {
 public:
  explicit Picture(const std::string& name) {
    const std::string png = vztest::ArtifactPath(name), ppm = png + ".ppm";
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
    Person::Within(30000, [&] {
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

// A point along a scroll bar's track (between its arrows, as long as the
// bar is thick), at a fraction of the track's length.
POINT AlongTrack(HWND w, LONG bar, double fraction) {
  SCROLLBARINFO info = {};
  info.cbSize = sizeof info;
  GetScrollBarInfo(w, bar, &info);
  const RECT& r = info.rcScrollBar;
  if (bar == OBJID_VSCROLL) {
    const int arrow = r.right - r.left, track = r.bottom - r.top - 2 * arrow;
    return {(r.left + r.right) / 2, r.top + arrow + static_cast<int>(track * fraction)};
  }
  const int arrow = r.bottom - r.top, track = r.right - r.left - 2 * arrow;
  return {r.left + arrow + static_cast<int>(track * fraction), (r.top + r.bottom) / 2};
}

// The picture shows a scroll bar: its thumb where the scroll position puts
// it (thumbAt) drawn otherwise than its bare track (trackAt).
void ExpectThumbAndTrack(const Picture& picture, HWND w, LONG bar, double thumbAt, double trackAt) {
  const COLORREF thumb = picture.At(AlongTrack(w, bar, thumbAt)), track = picture.At(AlongTrack(w, bar, trackAt));
  EXPECT_NE(thumb, CLR_INVALID);
  EXPECT_NE(thumb, track) << (bar == OBJID_VSCROLL ? "vertical" : "horizontal") << " bar";
}

// --- Focus and the tab order ------------------------------------------------

const std::vector<std::wstring> kTabCycle = {
    L"EdtFeciNIC", L"QsFchFecInic", L"EdtFecFINA",   L"QsFchFecFina", L"EdtTOP_CODI", L"EdtNumDoc",
    L"CmbTipo",    L"MemInfo",      L"BitBtnAcepta", L"BitBtnClear",  L"BitBtnSave",  L"BitBtnAyuda",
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
// arrows move its caret and Ctrl+C copies what is selected.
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
      EXPECT_TRUE(Person::Within(3000, [&] { return !IsWindowVisible(p.Form()); })) << "Cancelar closes the form";
      for (std::size_t i = 0; i < windows.size(); ++i) EXPECT_TRUE(IsWindow(windows[i])) << U8(parts[i]);
      // The host shows it again.
      ShowWindow(p.Form(), SW_SHOW);
      p.SwitchTo(p.Form());
      p.Settle();
      EXPECT_EQ(p.Focused(), from);
    }
  });
}

// After a message box, the success box as the error box of check 10, and
// after the person went to the host and came back, the focus is where it
// belongs: where it was, or where check 10 put it.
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
         EXPECT_NE(ReadAndClose(p, 10000).find(L"Interfaz contable Zelto webservice"), std::wstring::npos);
       },
       L"BitBtnAyuda"},
      {"check 10's error box",
       [](Person& p) {
         ASSERT_TRUE(p.TabTo(L"RdgServicio", true));
         p.Press(VK_RIGHT);  // "Cuentas por Pagar"
         p.Settle();
         ASSERT_TRUE(p.TabTo(L"EdtTipOpCxp"));
         p.Type(L"NC");
         p.Press(VK_RETURN);
         EXPECT_EQ(ReadAndClose(p, 10000), L"Por favor asigne una fecha de proceso");
       },
       L"EdtFecPCxp"},
      {"the host and back, by a click on the title band",
       [](Person& p) {
         ASSERT_TRUE(p.TabTo(L"EdtTOP_CODI"));
         HWND tasks = GetWindow(p.Form(), GW_OWNER);
         p.SwitchTo(tasks);
         EXPECT_TRUE(Person::Within(3000, [&] { return p.Active() == tasks; }));
         p.Click(p.Find(L"LblTitulo"));
         EXPECT_TRUE(Person::Within(3000, [&] { return p.Active() == p.Form(); }));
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

// --- A smaller host ------------------------------------------------------------

// The working area scrolls instead of cutting its fields, Tab brings every
// field it reaches into view, and the run log keeps its designed height.
TEST_F(UserTest, InASmallHostTheWorkingAreaScrollsAndTabShowsEveryField) {
  host_.SetClientSize(Px(620), Px(450));
  vztest::Pump();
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

    // Near the top left of the content, each thumb covers the start of its
    // track and leaves the end bare.
    const Picture picture("user_small_host_96dpi.png");
    ASSERT_TRUE(picture.Loaded());
    ExpectThumbAndTrack(picture, area, OBJID_HSCROLL, 0.4, 0.95);
    ExpectThumbAndTrack(picture, area, OBJID_VSCROLL, 0.3, 0.95);
  });
}

// --- Whole runs by keyboard only ------------------------------------------------

// A person posts a voucher and cancels it by keyboard only: typing the
// fields, Tab and the arrows to move, Enter for Accept, Enter to close the
// box; the cancel takes the number the server's log names.
TEST_F(UserTest, PostAndCancelByKeyboardOnly) {
  AsPerson([&](Person& p) {
    const std::string journal = ReadJournal();
    const std::string fields = TypeAccountingVoucher(p, L"TEC-" + e2e::Unique());
    p.Press(VK_RETURN);
    EXPECT_TRUE(EndsWith(ReadAndClose(p), L" - Proceso terminado exitosamente"));
    EXPECT_EQ(p.Focused(), L"CmbTipo") << "back where Enter was pressed";
    const auto lines = Log(p);
    ASSERT_FALSE(lines.empty());
    const int number = demohost::VoucherNumberIn(lines.back());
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
    TypeAccountingVoucher(p, L"LEN-" + e2e::Unique());
    SetServerMode(L"dormir=4000");
    const std::string journal = ReadJournal();
    p.Press(VK_RETURN);
    ASSERT_TRUE(Person::Within(5000, [&] {
      const auto l = Log(p);
      return !l.empty() && EndsWith(l.back(), L"Por favor espere...");
    }));
    Sleep(500);
    p.Press(VK_RETURN);
    p.Click(p.Find(L"BitBtnAcepta"));
    HWND box = p.WaitForBox(60000);
    ASSERT_NE(box, nullptr);
    Sleep(1000);
    EXPECT_TRUE(IsWindowVisible(box)) << "the outcome stays up until the person closes it";
    EXPECT_TRUE(EndsWith(ReadAndClose(p), L" - Proceso terminado exitosamente"));
    SetServerMode(L"");
    EXPECT_EQ(p.WaitForBox(3000), nullptr) << "no second run";
    const auto gained = e2e::Lines(ReadJournal().substr(journal.size()));
    ASSERT_EQ(gained.size(), 1u);
    EXPECT_EQ(gained[0].rfind("ALTA\tProcesar\t", 0), 0u) << gained[0];
  });
}

}  // namespace
