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

}  // namespace remote::win32
