// Windows: the composition root. The portable core owns the interfaces it
// needs of the platform; this puts the Windows ones in place.
#pragma once

namespace entry::win32 {

// The native user interface, the servers reached over COM and their release
// at stop, the user's locale and local time for the conversions, and the
// trace sink (the developer log). Runs once per module; later calls do
// nothing.
void WirePlatform();

}  // namespace entry::win32
