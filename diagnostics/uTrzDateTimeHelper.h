// Date-time stamps for the developer log, independent of the locale.
#pragma once

#include "framework/text.h"

namespace diagnostics {

// The current local time as digits: YYYY-MM-DD hh:mm:ss with separators,
// YYYYMMDDhhmmss without; the date or the time part alone when only one is
// asked for, an empty text when neither is.
fw::String SelloFechaHora(bool pBoSeparadores, bool pBoFecha, bool pBoHora);

}  // namespace diagnostics
