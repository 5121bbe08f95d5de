// Windows: what the person sees while a call waits for its server
// (fw::Ui::WaitForServer): the host's windows keep painting and their
// timers, posted and sent messages run; keyboard and mouse input is dropped,
// never deferred; the wait cursor shows; after a delay the busy box offers
// to stop waiting.
#pragma once

#include <windows.h>

#include "framework/forms.h"

namespace peers::win32 {

// Returns once the call's event is set (Done) or the person chose to stop
// waiting in the busy box, offered every busyDelayMs (GivenUp). Input that
// was queued when the wait ends is dropped too, so type-ahead never reaches
// what the caller shows next. A WM_QUIT seen meanwhile is posted again once
// the running event handler has returned.
fw::WaitEnd WaitForServer(const fw::ServerWait& wait);

// The busy box, while it shows (tests find it by this title).
inline constexpr wchar_t kBusyTitle[] = L"Servidor ocupado";
// Its message and its two buttons.
inline constexpr int kBusyMessage = 1000;
inline constexpr int kBusyKeepWaiting = 1001;
inline constexpr int kBusyGiveUp = 1002;

}  // namespace peers::win32
