// POSIX: no remote server can be reached; tests put in their own activator.
#include "framework/exception.h"
#include "host/OBrelcaOPR.h"

namespace host {
std::shared_ptr<fw::AutomationObject> PlatformActivateServer(const TDCOMConnection& c) {
  throw fw::Exception(u"No se puede conectar con el servidor de aplicaciones " + c.ServerName);
}
void PlatformReleaseServers() {}
}  // namespace host
