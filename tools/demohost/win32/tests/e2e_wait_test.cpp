// End to end under Wine and Xvfb, with a person's input (SendInput through
// the system's queue) while the reference server takes its time: what is
// pressed during a call is dropped, the outcome box is seen, a call given up
// is of unknown outcome and never repeated, and a stop during a call still
// shows its outcome.
#include <atomic>
#include <thread>

#include "peers/win32/server_wait.h"
#include "tools/demohost/win32/tests/e2e_fixture.h"
#include "tools/demohost/win32/tests/user_input.h"

namespace {

using namespace demohost::win32::tests;
using namespace testkit::win32;

// A person's hands: the pointer moved first, then the click (sent with the
// move, a press lands where the pointer was).
using Hands = demohost::win32::tests::Person;

// --- What the person sees ----------------------------------------------------

// Watches the GUI thread for a message box whose title satisfies `wanted`,
// reads it, leaves it up for `readMs` (nothing else may close it meanwhile),
// then closes it with Enter as the person would.
class BoxReader {
 public:
  struct Seen {
    bool shown = false, error = false, stayed = false, closed = false;
    std::wstring title, text;
    HWND owner = nullptr;
  };
  BoxReader(std::function<bool(const std::wstring&)> wanted, int readMs, int timeoutMs = 60000)
      : gui_(GetCurrentThreadId()) {
    thread_ = std::thread([this, wanted, readMs, timeoutMs] {
      const DWORD end = GetTickCount() + static_cast<DWORD>(timeoutMs);
      while (GetTickCount() < end) {
        HWND h = Wanted(wanted);
        if (h) {
          box_ = h;
          seen_.shown = true;
          seen_.title = testkit::win32::TextOf(h);
          seen_.text = testkit::win32::MessageBoxText(h);
          seen_.error = testkit::win32::MessageBoxHasIcon(h);
          seen_.owner = GetWindow(h, GW_OWNER);
          Sleep(static_cast<DWORD>(readMs));
          seen_.stayed = IsWindow(h) && IsWindowVisible(h);
          SetForegroundWindow(h);
          Hands::Press(VK_RETURN);
          for (int i = 0; i < 200 && IsWindow(h) && IsWindowVisible(h); ++i) Sleep(20);
          if (IsWindow(h) && IsWindowVisible(h)) PostMessageW(h, WM_COMMAND, IDOK, 0);  // Enter went astray
          seen_.closed = true;
          closed_ = true;
          return;
        }
        Sleep(20);
      }
    });
  }
  ~BoxReader() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Closed() const { return closed_; }
  // The box was up and is gone.
  bool Gone() const {
    HWND h = box_;
    return h && !IsWindow(h);
  }
  const Seen& Result() {
    Join();
    return seen_;
  }

 private:
  // The first message box of the GUI thread up with its text and its OK
  // button whose title is wanted. The busy box has no OK button, and on its
  // way out it reads as untitled.
  HWND Wanted(const std::function<bool(const std::wstring&)>& wanted) const {
    for (HWND h : demohost::win32::ThreadWindows(gui_, L"#32770")) {
      HWND ok = GetDlgItem(h, IDOK);
      if (ok && IsWindowVisible(ok) && !testkit::win32::MessageBoxText(h).empty() && wanted(testkit::win32::TextOf(h))) return h;
    }
    return nullptr;
  }

  DWORD gui_;
  Seen seen_;
  std::atomic<HWND> box_{nullptr};
  std::atomic<bool> closed_{false};
  std::thread thread_;
};

bool NotBusy(const std::wstring& title) { return title != peers::win32::kBusyTitle; }

// Runs the GUI thread's messages, as the host's loop does, until done().
// Notes when the host's loop would have ended, and whether what must come
// first had come by then.
struct Loop {
  bool quit = false;
  std::function<bool()> beforeQuit;
  bool quitInOrder = false;
  void RunUntil(const std::function<bool()>& done, DWORD timeoutMs = 120000) {
    const DWORD end = GetTickCount() + timeoutMs;
    while (!done() && GetTickCount() < end) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          quit = true;
          quitInOrder = !beforeQuit || beforeQuit();
          continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
};

// Nothing is left in the GUI thread's queue: what was sent has been handled.
bool QueueEmpty() { return HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0; }

// The post's call waits for the server: its line is the memo's last.
bool CallWaits(const Win32ScreenDriver& screen) {
  const auto lines = screen.Log();
  return !lines.empty() && EndsWith(lines.back(), u"Por favor espere...");
}

// The busy box's button, once the box shows it.
HWND BusyButton(int id) {
  HWND busy = FindWindowW(L"#32770", peers::win32::kBusyTitle);
  HWND button = busy && IsWindowVisible(busy) ? GetDlgItem(busy, id) : nullptr;
  return button && IsWindowVisible(button) && IsWindowEnabled(button) ? button : nullptr;
}

std::size_t Count(const std::vector<Text>& lines, const Text& part) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const Text& l) { return l.find(part) != Text::npos; }));
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The journal lines of posts with these fields.
std::size_t PostsOf(const std::string& journal, const std::string& fields) {
  return Count(journal, "\t" + fields + "\r\n");
}

// The cursor the GUI thread shows, sampled by a timer while the loop runs.
std::atomic<int> g_waitSamples{0};
void CALLBACK SampleCursor(HWND, UINT, UINT_PTR, DWORD) {
  if (GetCursor() == LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT))) ++g_waitSamples;
}

// The task window as the host's: it paints, and may stop the plug-in or
// close itself from its own window procedure.
constexpr UINT kStopPlugin = WM_APP + 71;
constexpr UINT kCloseHost = WM_APP + 72;
testkit::win32::PluginHost* g_host = nullptr;
WNDPROC g_tasksProc = nullptr;
std::atomic<int> g_paints{0};

LRESULT CALLBACK TasksProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) ++g_paints;
  if (m == kStopPlugin) {
    g_host->Stop();
    return 0;
  }
  if (m == kCloseHost) {
    g_host->Stop();
    DestroyWindow(h);
    PostQuitMessage(0);
    return 0;
  }
  return CallWindowProcW(g_tasksProc, h, m, wp, lp);
}

class EndToEndWait : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    g_host = &host_;
    g_tasksProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(host_.Tasks(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TasksProc)));
    ShowWindow(host_.Tasks(), SW_SHOW);
    ShowWindow(form_, SW_SHOW);
    SetForegroundWindow(form_);
    testkit::win32::Pump();
  }
  void TearDown() override {
    if (IsWindow(host_.Tasks()))
      SetWindowLongPtrW(host_.Tasks(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tasksProc));
    EndToEnd::TearDown();
  }
  void StopDuringTheCall(UINT message);
};

// Enter, clicks on Aceptar and on Cancelar, and Esc during a slow post are
// dropped: one post, the form stays, and the success box stays up until the
// person closes it.
TEST_F(EndToEndWait, InputDuringASlowCallIsDroppedAndTheSuccessBoxIsSeen) {
  const std::string fields = FillAccountingPost();
  SetServerMode(L"dormir=3000");
  const std::string journal = ReadJournal();
  const auto before = screen_.Log();
  HWND accept = screen_.Find(u"BitBtnAcepta"), cancel = screen_.Find(u"BitBtnCancela");
  ASSERT_TRUE(accept && cancel);

  g_waitSamples = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &SampleCursor);
  BoxReader box(NotBusy, 1500);
  std::thread person([&] {
    Hands::Click(accept);
    // What follows comes while the call waits for the server.
    Hands::Within(60000, [&] { return CallWaits(screen_); });
    Hands::Press(VK_RETURN);
    Sleep(100);
    Hands::Click(accept);
    Sleep(100);
    Hands::Press(VK_RETURN);
    Hands::Click(cancel);
    Hands::Press(VK_ESCAPE);
    Hands::Press(VK_RETURN);
  });
  Loop loop;
  loop.RunUntil([&] { return box.Closed(); });
  person.join();
  KillTimer(nullptr, timer);
  const int waitSamples = g_waitSamples;
  loop.RunUntil(QueueEmpty);  // whatever was still queued

  const BoxReader::Seen& seen = box.Result();
  ASSERT_TRUE(seen.shown) << "no outcome box";
  EXPECT_FALSE(seen.error) << U8(seen.text);
  EXPECT_TRUE(EndsWith(seen.text, L" - Proceso terminado exitosamente")) << U8(seen.text);
  EXPECT_TRUE(seen.stayed) << "the outcome box was closed before the person read it";
  const auto after = screen_.Log();
  ExpectKept(before, after);
  EXPECT_EQ(Count(after, u"Nueva Invocación carga de datos"), Count(before, u"Nueva Invocación carga de datos") + 1)
      << "a second run started";
  EXPECT_EQ(PostsOf(ReadJournal().substr(journal.size()), fields), 1u) << ReadJournal().substr(journal.size());
  EXPECT_TRUE(IsWindowVisible(form_)) << "Cancelar or Esc during the call closed the form";
  EXPECT_GT(waitSamples, 5) << "no wait cursor during the call";
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT))) << "the wait cursor stayed";
}

// A server that does not answer: after the 8 s the connection waits by
// default, the person gives up in the busy box. The run says the outcome is
// unknown, nothing is sent again, and the host's window paints throughout.
TEST_F(EndToEndWait, GivingUpAHungCallLeavesAnUnknownOutcomeAndNothingRepeated) {
  const std::string fields = FillAccountingPost();
  SetServerMode(L"dormir=20000");
  const std::string journal = ReadJournal();
  const auto before = screen_.Log();
  HWND accept = screen_.Find(u"BitBtnAcepta");
  g_paints = 0;
  std::atomic<int> paintsAsked{0};
  std::atomic<bool> gaveUp{false};
  BoxReader box(NotBusy, 800);
  std::thread person([&] {
    Hands::Click(accept);
    for (const DWORD until = GetTickCount() + 60000; GetTickCount() < until;) {
      if (HWND giveUp = BusyButton(peers::win32::kBusyGiveUp)) {
        Hands::Click(giveUp);
        gaveUp = true;
        break;
      }
      // Something covers and uncovers the host's window meanwhile.
      InvalidateRect(host_.Tasks(), nullptr, TRUE);
      ++paintsAsked;
      Sleep(200);
    }
  });
  Loop loop;
  loop.RunUntil([&] { return box.Closed(); });
  person.join();
  const int paints = g_paints;
  ASSERT_TRUE(gaveUp) << "no busy box";

  const BoxReader::Seen& seen = box.Result();
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.error);
  // The server still sleeps on the post: the wait ended with the person.
  EXPECT_EQ(PostsOf(ReadJournal().substr(journal.size()), fields), 0u) << "the wait went on until the server answered";
  EXPECT_NE(seen.text.find(L"no se sabe si el servidor hizo el proceso"), std::wstring::npos) << U8(seen.text);
  EXPECT_NE(seen.text.find(L"Verifique en Zelto antes de repetir el proceso"), std::wstring::npos) << U8(seen.text);
  const auto after = screen_.Log();
  ExpectKept(before, after);
  ASSERT_EQ(after.size(), before.size() + 5) << "banner, two header lines, the call line, the unknown outcome";
  EXPECT_TRUE(EndsWith(after[after.size() - 2], u"Por favor espere...")) << U8(after[after.size() - 2]);
  EXPECT_TRUE(EndsWith(after.back(), u" - Se dejó de esperar la respuesta del servidor: no se sabe si el "
                                     u"comprobante quedó registrado"))
      << U8(after.back());
  EXPECT_GT(paints, paintsAsked / 2) << "the host's window stopped painting during the wait";

  // The server finishes the abandoned post by itself, once: its late answer
  // reaches the run log and a box, read and closed as a person does;
  // nothing sends it again, and the screen works.
  SetServerMode(L"");
  BoxReader late(NotBusy, 0, 120000);
  loop.RunUntil([&] { return late.Closed() && Count(screen_.Log(), u" - Respuesta tardía de la llamada") > 0; });
  const BoxReader::Seen& told = late.Result();
  EXPECT_NE(told.text.find(L" respondió: proceso terminado exitosamente."), std::wstring::npos) << U8(told.text);
  EXPECT_EQ(PostsOf(ReadJournal().substr(journal.size()), fields), 1u) << ReadJournal().substr(journal.size());
  EXPECT_EQ(Count(screen_.Log(), u"Nueva Invocación"), Count(after, u"Nueva Invocación"));
  ASSERT_TRUE(screen_.Choose(u"RdgOperacion", 1));
  ASSERT_TRUE(screen_.Type(u"EdtComprobante", u"999999"));
  const Box next = screen_.PressAccept();
  EXPECT_EQ(next.kind, BoxKind::Failure) << U8(next.text);
  EXPECT_EQ(next.text, u"Proceso terminado con errores por favor verifique el log");
  EXPECT_EQ(PostsOf(ReadJournal().substr(journal.size()), fields), 1u) << ReadJournal().substr(journal.size());
}

// The host stops the plug-in from its own window while a post waits, or
// closes that window and ends its loop: the post's outcome still reaches the
// person in a box that outlives the form, and the host's loop ends only
// after it.
void EndToEndWait::StopDuringTheCall(UINT message) {
  const std::string fields = FillAccountingPost();
  SetServerMode(L"dormir=2500");
  const std::string journal = ReadJournal();
  HWND accept = screen_.Find(u"BitBtnAcepta");
  HWND tasks = host_.Tasks();
  BoxReader box(NotBusy, 1000);
  std::thread person([&] {
    Hands::Click(accept);
    Hands::Within(60000, [&] { return CallWaits(screen_); });
    PostMessageW(tasks, message, 0, 0);
  });
  Loop loop;
  loop.beforeQuit = [&] { return box.Gone(); };
  loop.RunUntil([&] { return box.Closed() && !IsWindow(form_); });
  person.join();
  loop.RunUntil(QueueEmpty);

  const BoxReader::Seen& seen = box.Result();
  ASSERT_TRUE(seen.shown) << "the outcome was lost";
  EXPECT_FALSE(seen.error) << U8(seen.text);
  EXPECT_TRUE(EndsWith(seen.text, L" - Proceso terminado exitosamente")) << U8(seen.text);
  EXPECT_TRUE(seen.stayed) << "the box went before the person read it";
  EXPECT_FALSE(IsWindow(form_)) << "the form outlived the stop";
  EXPECT_EQ(PostsOf(ReadJournal().substr(journal.size()), fields), 1u);
  if (message == kStopPlugin) {
    EXPECT_EQ(seen.owner, tasks) << "the box is not the host's";
  } else {
    EXPECT_TRUE(loop.quit) << "the host's request to end its loop was lost";
    EXPECT_TRUE(loop.quitInOrder) << "the host's loop ended before the outcome box was closed";
  }
}

TEST_F(EndToEndWait, AStopFromTheHostsWindowDuringTheCallStillShowsTheOutcome) { StopDuringTheCall(kStopPlugin); }

TEST_F(EndToEndWait, ClosingTheHostDuringTheCallStillShowsTheOutcome) { StopDuringTheCall(kCloseHost); }

}  // namespace

namespace {

// The host unloads the plug-in while the worker of a call the person gave up
// still waits: the module stays until that call returns, then goes, and the
// host lives on.
TEST(EndToEndUnload, TheModuleStaysUntilAnAbandonedCallReturns) {
  ASSERT_EQ(RunServerTool(L"/RegServer /Machine"), 0u);
  SetServerMode(L"");
  const std::string journal = ReadJournal();
  std::string fields;
  {
    testkit::win32::PluginHost host;
    ASSERT_TRUE(host.Loaded());
    HWND form = host.Start();
    ASSERT_TRUE(form);
    ShowWindow(form, SW_SHOW);
    testkit::win32::Pump();
    Win32ScreenDriver screen(form);
    fields = FillAccountingPost(screen);
    SetServerMode(L"dormir=24000");
    std::atomic<bool> gaveUp{false};
    std::thread person([&] {
      for (const DWORD until = GetTickCount() + 60000; GetTickCount() < until; Sleep(50)) {
        if (HWND giveUp = BusyButton(peers::win32::kBusyGiveUp)) {
          PostMessageW(giveUp, BM_CLICK, 0, 0);
          gaveUp = true;
          return;
        }
      }
    });
    BoxReader box(NotBusy, 200);
    SendMessageW(screen.Find(u"BitBtnAcepta"), BM_CLICK, 0, 0);
    person.join();
    ASSERT_TRUE(gaveUp);
    ASSERT_TRUE(box.Result().shown);
    EXPECT_TRUE(box.Result().error) << U8(box.Result().title) << ": " << U8(box.Result().text);
    host.Stop();
    testkit::win32::Pump();
  }  // the host frees the library
  SetServerMode(L"");
  // The server journals the post before its answer leaves: until the line
  // is there, the call has not returned and the module must stay.
  const auto answered = [&] { return PostsOf(ReadJournal().substr(journal.size()), fields) > 0; };
  bool wentEarly = false;
  for (const DWORD until = GetTickCount() + 120000; GetTickCount() < until; Sleep(50)) {
    const bool loaded = GetModuleHandleW(L"VUzEdida.odql") != nullptr;
    if (answered()) break;
    if (!loaded) {
      wentEarly = true;
      break;
    }
  }
  EXPECT_FALSE(wentEarly) << "the module went before the abandoned call returned";
  ASSERT_TRUE(answered()) << "the server never finished the abandoned post";
  EXPECT_TRUE(Hands::Within(60000, [] { return GetModuleHandleW(L"VUzEdida.odql") == nullptr; }))
      << "the worker kept the module after its call returned";
}

}  // namespace
