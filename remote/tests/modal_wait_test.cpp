// Windows only: what reaches a window of the calling thread while a call to
// the voucher server waits (COM's modal loop of a single-threaded
// apartment). Decides whether a second press of Accept can start a run
// inside the first.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "remote/VoucherService.h"
#include "remote/tests/com_fixture.h"

namespace {

using namespace remote::testing;

struct Seen {
  int buttonDown = 0, keyDown = 0, clicked = 0, postedCommand = 0, sent = 0, timer = 0;
};
Seen g_during, g_seen;
bool g_inCall = false;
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
  if (m == kPosted) Count(&Seen::postedCommand);
  if (m == kSent) Count(&Seen::sent);
  if (m == WM_TIMER) Count(&Seen::timer);
  return DefWindowProcW(w, m, wp, lp);
}

TEST(ModalWait, WhatReachesTheCallingThreadDuringACall) {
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
  SetForegroundWindow(form);
  SetFocus(accept);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

  host::TDCOMConnection connection(nullptr);
  Identify(connection);
  connection.Open();  // activation outside the measured wait
  SetServerMode(L"dormir=1500");
  SetTimer(form, 1, 100, nullptr);

  // While the call waits, another thread does what a user's click, an Enter
  // and a program's post or send do.
  std::thread user([&] {
    Sleep(400);
    PostMessageW(accept, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(accept, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageW(accept, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(form, kPosted, 0, 0);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(form, kSent, 0, 0, SMTO_NORMAL, 3000, &ignored);
  });
  fw::Variant req = fw::VarArrayOf({1, 999999});
  fw::Variant resp = fw::VarArrayOf({});
  fw::String error;
  g_inCall = true;
  const std::int32_t result = remote::Invocar(connection.AppServer(), remote::kProcesar, req, resp, error);
  g_inCall = false;
  user.join();
  KillTimer(form, 1);
  SetServerMode(L"");
  EXPECT_EQ(result, 3);

  // Then the ordinary message loop runs again.
  const DWORD until = GetTickCount() + 300;
  while (GetTickCount() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
  std::printf(
      "during the call: button down %d, key down %d, BN_CLICKED %d, posted message %d, sent message %d, "
      "WM_TIMER %d\nin all: button down %d, key down %d, BN_CLICKED %d, posted message %d, sent message %d\n",
      g_during.buttonDown, g_during.keyDown, g_during.clicked, g_during.postedCommand, g_during.sent, g_during.timer,
      g_seen.buttonDown, g_seen.keyDown, g_seen.clicked, g_seen.postedCommand, g_seen.sent);

  // A click or key on Accept during the call must not run its handler
  // inside the call; it waits in the queue and is handled after it.
  EXPECT_EQ(g_during.buttonDown, 0);
  EXPECT_EQ(g_during.keyDown, 0);
  EXPECT_EQ(g_during.clicked, 0);
  EXPECT_EQ(g_seen.buttonDown, 1);
  EXPECT_EQ(g_seen.clicked, 1);
  // A message sent from another thread is always delivered while a thread
  // waits in COM.
  EXPECT_EQ(g_during.sent, 1);
  DestroyWindow(form);
}

}  // namespace
