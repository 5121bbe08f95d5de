// Windows only: how the GUI thread waits while a worker thread talks to the
// server. The host's windows keep painting and its timers, posted and sent
// messages run; keyboard and mouse input is dropped, never deferred; the
// wait cursor shows; after a delay the person is offered to stop waiting.
#pragma once

#include <windows.h>

#include "framework/text.h"

namespace remote::win32 {

// What the busy box names.
struct WaitSubject {
  fw::String server;
  fw::String method;  // empty: the server is being reached
};

enum class WaitEnd { Done, GivenUp };

// Returns once `done` (an auto-reset event) is signalled (Done) or the person chose to stop
// waiting in the busy box, offered every `busyDelayMs` (GivenUp). Input that
// was queued when the wait ends is dropped too, so type-ahead never reaches
// what the caller shows next. A WM_QUIT seen meanwhile is posted again once
// the running event handler has returned.
WaitEnd WaitFor(HANDLE done, unsigned busyDelayMs, const WaitSubject& subject);

// The busy box, while it shows (tests find it by this title).
inline constexpr wchar_t kBusyTitle[] = L"Servidor ocupado";
// Its message and its two buttons.
inline constexpr int kBusyMessage = 1000;
inline constexpr int kBusyKeepWaiting = 1001;
inline constexpr int kBusyGiveUp = 1002;

}  // namespace remote::win32
