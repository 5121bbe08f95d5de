#include "entry/win32/wiring.h"

#include "entry/startup/UCrearProceso.h"
#include "framework/convert.h"
#include "framework/forms.h"
#include "framework/trace.h"
#include "host/OBrelcaOPR.h"
#include "peers/win32/ui_win32.h"
#include "platform/os.h"
#include "remote/win32/com_dispatch.h"

namespace entry::win32 {

void WirePlatform() {
  // Once: the locale is read at the first conversion after the module loads,
  // not anew at every start.
  static const bool wired = [] {
    fw::SetUi(&peers::win32::NativeUi());
    host::SetServerActivator(&remote::win32::DispatchObject::Connect, &remote::win32::DropAllServers);
    fw::SetLocaleAndClock({&os::UserFormatSettings, &os::LocalNow});
    fw::SetTraceSink(&entry::TraceToDevLog);
    return true;
  }();
  (void)wired;
}

}  // namespace entry::win32
