// Start, resize and stop of the plug-in, as the exports run them.
#pragma once

#include "framework/control.h"
#include "host/Ugnproce.h"

namespace entry {

using fw::String;
using fw::StringView;

// The eight texts of a start, in the host's order (positions 2 to 9).
struct StartTexts {
  String protocol, connectionAlias, server, user, password, company, parameters, clientVersion;
};

// The created form, as the host base form; empty while nothing is started.
extern host::TFrmFormaProcesos* FrmProceso;

// Stores the start parameters and the server identity, creates the data
// module and then the form, and returns the form's window handle. Errors go
// to the caller; what was stored before them stays.
fw::NativeHandle Start(fw::NativeHandle tasksWindow, const StartTexts& texts);
// Closes and frees the form, then frees the data module. Does nothing when
// neither exists. Called while a handler of the form runs, it closes the
// form and clears the globals at once and frees the objects when the
// handler has returned.
void Stop();

// A failure on its way to the host (pStExport: the export that failed): in
// debug mode it is also added to the developer log and the log saved. A
// failure of that save is dropped; the host gets the first one.
void RecordFailure(StringView pStExport, StringView pStMessage) noexcept;

// The program's trace sink (fw::SetTraceSink): in debug mode the line goes
// to the developer log, which is saved, once no event handler is running,
// so a press of Accept never writes it. A failure to save is dropped.
void TraceToDevLog(const String& line);

void CambiarTamano(int width, int height);
// Both texts are converted before the form is touched.
void ResizeFromTexts(StringView width, StringView height);
void CambiarAltura(int height);

}  // namespace entry
