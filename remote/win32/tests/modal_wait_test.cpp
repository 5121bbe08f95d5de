// Windows only: what reaches the windows of the calling thread while a call
// to the voucher server waits, and what the person sees meanwhile.
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "peers/win32/server_wait.h"
#include "peers/win32/ui_win32.h"
#include "remote/voucher_service.h"
#include "remote/win32/tests/service_call.h"
#include "testkit/win32/com_fixture.h"

namespace {

using namespace testkit::win32;

// The result of the voucher service's call, once it answered.
std::int32_t CallService(fw::AutomationObject& server, fw::VariantArray request, std::any tag = {}) {
  return remote::win32::tests::CallService(server, remote::kProcesar, std::move(request), 1, std::move(tag)).result;
}

// The calls wait as the plug-in's do: through the Windows user interface.
class NativeWait : public ::testing::Environment {
 public:
  void SetUp() override { fw::SetUi(&peers::win32::NativeUi()); }
};
const auto* const kNativeWait = ::testing::AddGlobalTestEnvironment(new NativeWait);

struct Seen {
  int buttonDown = 0, keyDown = 0, clicked = 0, posted = 0, sent = 0, timer = 0, waitCursor = 0, hookedKeys = 0;
};
Seen g_during, g_seen;
bool g_inCall = false;
// A timer ran inside the call's wait: the call waits for the server.
std::atomic<bool> g_callWaits{false};
WNDPROC g_buttonProc = nullptr;
constexpr int kAccept = 101;
constexpr UINT kSent = WM_APP + 1;
constexpr UINT kPosted = WM_APP + 2;

void Count(int Seen::*field) {
  ++(g_seen.*field);
  if (g_inCall) ++(g_during.*field);
}

LRESULT CALLBACK ButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN) Count(&Seen::buttonDown);
  if (m == WM_KEYDOWN) Count(&Seen::keyDown);
  return CallWindowProcW(g_buttonProc, w, m, wp, lp);
}

LRESULT CALLBACK FormProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND && LOWORD(wp) == kAccept && HIWORD(wp) == BN_CLICKED) Count(&Seen::clicked);
  if (m == kPosted) Count(&Seen::posted);
  if (m == kSent) Count(&Seen::sent);
  if (m == WM_TIMER) {
    Count(&Seen::timer);
    if (g_inCall) g_callWaits = true;
    if (GetCursor() == LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT))) Count(&Seen::waitCursor);
  }
  return DefWindowProcW(w, m, wp, lp);
}

// A hook of the host's own, installed before the call, as the form's
// dialog-key hook is: it must never see the input the wait drops.
LRESULT CALLBACK HostHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE && reinterpret_cast<MSG*>(lp)->message == WM_KEYDOWN)
    Count(&Seen::hookedKeys);
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST(ModalWait, InputDuringACallIsDroppedAndEverythingElseRuns) {
  ASSERT_TRUE(RegisterServer());
  WNDCLASSW wc{};
  wc.lpfnWndProc = FormProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VzModalWaitForm";
  RegisterClassW(&wc);
  HWND form = CreateWindowExW(0, wc.lpszClassName, L"Form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(form);
  HWND accept = CreateWindowExW(0, L"BUTTON", L"Aceptar", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 100, 30,
                                form, reinterpret_cast<HMENU>(kAccept), wc.hInstance, nullptr);
  ASSERT_TRUE(accept);
  g_buttonProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(accept, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc)));
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, HostHook, nullptr, GetCurrentThreadId());
  SetForegroundWindow(form);
  SetFocus(accept);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  const HCURSOR before = SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));

  host::ServerConnection connection(nullptr);
  Identify(connection);
  connection.Open();  // activation outside the measured wait
  SetServerMode(L"dormir=1500");
  SetTimer(form, 1, 100, nullptr);

  // While the call waits, another thread does what a user's click, an Enter
  // and a program's post or send do.
  std::thread user([&] {
    for (int i = 0; i < 6000 && !g_callWaits; ++i) Sleep(10);
    PostMessageW(accept, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(accept, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageW(accept, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(form, kPosted, 0, 0);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(form, kSent, 0, 0, SMTO_NORMAL, 3000, &ignored);
  });
  g_inCall = true;
  const std::int32_t result = CallService(connection.DispatchInterface(), {1, 999999});
  g_inCall = false;
  const HCURSOR after = GetCursor();
  user.join();
  KillTimer(form, 1);
  SetServerMode(L"");
  EXPECT_EQ(result, 3);

  // Then the ordinary message loop runs again, until nothing is left of
  // what was queued.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(hook);
  EXPECT_TRUE(g_callWaits) << "no timer ran during the call";
  std::printf(
      "during the call: button down %d, key down %d, BN_CLICKED %d, posted %d, sent %d, WM_TIMER %d (wait cursor "
      "%d)\nin all: button down %d, key down %d, BN_CLICKED %d, host hook saw %d keys\n",
      g_during.buttonDown, g_during.keyDown, g_during.clicked, g_during.posted, g_during.sent, g_during.timer,
      g_during.waitCursor, g_seen.buttonDown, g_seen.keyDown, g_seen.clicked, g_seen.hookedKeys);

  // A click or key on Accept during the call is dropped, not deferred: it
  // never runs its handler, during the call or after it, and never reaches
  // the host's own hook.
  EXPECT_EQ(g_seen.buttonDown, 0);
  EXPECT_EQ(g_seen.keyDown, 0);
  EXPECT_EQ(g_seen.clicked, 0);
  EXPECT_EQ(g_seen.hookedKeys, 0);
  // Posted and sent messages and timers run during the call, under the
  // wait cursor; the cursor is given back after it.
  EXPECT_EQ(g_during.posted, 1);
  EXPECT_EQ(g_during.sent, 1);
  EXPECT_GE(g_during.timer, 5);
  EXPECT_EQ(g_during.waitCursor, g_during.timer);
  EXPECT_NE(after, LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
  SetCursor(before);
  DestroyWindow(form);
}

// The busy box, watched from another thread as a person sees it: when it
// appears, what is pressed in it, when it goes.
class BusyWatch {
 public:
  // press: the button to press each time the box appears (0: none), until
  // `presses` boxes have been answered.
  BusyWatch(int press, int presses) {
    thread_ = std::thread([this, press, presses] {
      const DWORD start = GetTickCount();
      bool showing = false;
      while (!stop_) {
        HWND box = FindWindowW(L"#32770", peers::win32::kBusyTitle);
        const bool now = box && IsWindowVisible(box);
        if (now && !showing) {
          ++shown_;
          text_ = Text(GetDlgItem(box, peers::win32::kBusyMessage));
          std::printf("busy box %d at %lu ms\n", shown_.load(), GetTickCount() - start);
          if (press && answered_ < presses) {
            // Pressed once the box shows the button.
            HWND button = GetDlgItem(box, press);
            for (int i = 0; i < 3000 && IsWindow(button) && !(IsWindowVisible(button) && IsWindowEnabled(button)); ++i)
              Sleep(20);
            ++answered_;
            PostMessageW(button, BM_CLICK, 0, 0);
          }
        }
        showing = now;
        Sleep(20);
      }
    });
  }
  ~BusyWatch() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Shown() const { return shown_; }
  const std::wstring& Message() const { return text_; }

 private:
  static std::wstring Text(HWND h) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(h, buffer, 1024);
    return buffer;
  }
  std::atomic<bool> stop_{false};
  std::atomic<int> shown_{0}, answered_{0};
  std::wstring text_;
  std::thread thread_;
};

class BusyBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterServer()); }
  void SetUp() override {
    // The window the person works in, which the box comes over.
    form = CreateWindowExW(0, L"STATIC", L"Form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(form);
    SetForegroundWindow(form);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Identify(connection);
    connection.BusyDelayMs = 300;
    connection.Open();
  }
  void TearDown() override {
    SetServerMode(L"");
    DestroyWindow(form);
  }
  std::int32_t CancelUnknownVoucher() { return CallService(connection.DispatchInterface(), {1, 999999}); }
  HWND form = nullptr;
  host::ServerConnection connection{nullptr};
};

// Offered after the delay, offered again after "keep waiting", gone by
// itself when the answer comes.
TEST_F(BusyBox, ComesAfterTheDelayAgainAfterKeepWaitingAndGoesWithTheAnswer) {
  SetServerMode(L"dormir=4500");
  BusyWatch watch(peers::win32::kBusyKeepWaiting, 1);
  EXPECT_EQ(CancelUnknownVoucher(), 3) << "the call ended before the server answered";
  EXPECT_EQ(FindWindowW(L"#32770", peers::win32::kBusyTitle), nullptr) << "the box outlived the call";
  watch.Stop();
  EXPECT_GE(watch.Shown(), 2);
  const std::string text = fw::ToUtf8(fw::String(watch.Message().begin(), watch.Message().end()));
  EXPECT_NE(text.find("Procesar"), std::string::npos) << text;
  EXPECT_NE(text.find(fw::ToUtf8(remote::kServerName)), std::string::npos) << text;

  // A quick call shows no box.
  SetServerMode(L"");
  BusyWatch none(0, 0);
  EXPECT_EQ(CancelUnknownVoucher(), 3);
  none.Stop();
  EXPECT_EQ(none.Shown(), 0);
}

// Giving up ends the wait at once with an abandoned call; the server still
// does the work once (nothing is sent again), and the next call works.
TEST_F(BusyBox, GivingUpEndsTheWaitAndNothingIsSentAgain) {
  const std::string before = ReadJournal();
  const fw::String doc = u"ABANDONO-" + fw::IntegerToText(static_cast<int>(NextSerial()));
  SetServerMode(L"dormir=6000");
  BusyWatch watch(peers::win32::kBusyGiveUp, 1);
  const fw::VariantArray request{
      0, fw::AutomationDate{45292.0}, fw::AutomationDate{45322.0}, 12, doc, fw::String(u"N")};
  EXPECT_THROW(CallService(connection.DispatchInterface(), request, request), fw::CallAbandoned);
  watch.Stop();
  // The server still sleeps on the post.
  EXPECT_EQ(ReadJournal().find(fw::ToUtf8(doc), before.size()), std::string::npos)
      << "the wait did not end when the person gave up";

  // While the server has not answered it, a call says so at once and sends
  // nothing: it would only wait behind the first.
  SetServerMode(L"");
  try {
    CancelUnknownVoucher();
    ADD_FAILURE() << "a call went out behind the unanswered one";
  } catch (const fw::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("no ha respondido a la llamada a Procesar"), std::string::npos) << e.what();
  }
  // At once: the first call's post is not in the journal yet.
  EXPECT_EQ(ReadJournal().find(fw::ToUtf8(doc), before.size()), std::string::npos) << "the refusal waited for the first call";

  // The answer arrives in the background and goes to the connection from the
  // thread's loop; then the next call goes out on a new worker.
  std::vector<fw::LateAnswer> late;
  connection.OnLateAnswer = [&late](const fw::LateAnswer& a) { late.push_back(a); };
  const DWORD until = GetTickCount() + 30000;
  while (late.empty() && GetTickCount() < until) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  ASSERT_EQ(late.size(), 1u) << "the late answer never came";
  EXPECT_EQ(late[0].method, remote::kProcesar);
  EXPECT_FALSE(late[0].error);
  const auto* tag = std::any_cast<fw::VariantArray>(&late[0].tag);
  ASSERT_NE(tag, nullptr) << "the tag did not come back";
  EXPECT_EQ(*tag, request);
  ASSERT_EQ(late[0].reply.arguments.size(), 3u);
  EXPECT_EQ(late[0].reply.result, fw::Variant(0));
  const fw::String log = late[0].reply.arguments[1].Element(0).AsText();
  EXPECT_NE(fw::ToUtf8(log).find("registrado"), std::string::npos) << fw::ToUtf8(log);
  EXPECT_EQ(late[0].reply.arguments[2], fw::Variant(fw::String())) << "no error text for a post";
  EXPECT_EQ(CancelUnknownVoucher(), 3);
  const std::string gained = ReadJournal().substr(before.size());
  std::size_t posts = 0;
  for (std::size_t at = gained.find(fw::ToUtf8(doc)); at != std::string::npos;
       at = gained.find(fw::ToUtf8(doc), at + 1))
    ++posts;
  EXPECT_EQ(posts, 1u) << gained;
}

}  // namespace
