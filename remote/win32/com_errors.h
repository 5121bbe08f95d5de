// Windows only: the texts of the COM and RPC codes a connection or call
// fails with.
#pragma once

#include <windows.h>

#include "framework/text.h"

namespace remote::win32 {

// A Spanish text of ours for the codes a person meets here (Wine has none
// for several), else the system's; always followed by the code itself:
// "la clase del servidor no está registrada en este equipo (0x80040154)".
fw::String ComErrorText(HRESULT hr);

// Invoke sent the call and failed with hr: whether the server may have run
// the method. A failure of the transport (the RPC facility, the RPC status
// codes) leaves it open, unless its code says the call never started or
// never got there; any other failure is the server's own answer or the
// proxy's refusal.
bool OutcomeUnknown(HRESULT hr);

}  // namespace remote::win32
