// Windows: the names screen readers announce for windows whose own text
// does not name them, given to the system's annotation service (the
// accessibility framework reads them through the standard proxies). The
// system keeps the name, no object of this module: nothing of ours is
// left for a screen reader to call once the plug-in is unloaded.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include "framework/text.h"
#include "platform/win32/com_owners.h"

// mingw-w64's oleacc.h gives the annotation service's interface no
// __uuidof, which IID_PPV_ARGS needs.
__CRT_UUID_DECL(IAccPropServices, 0x6e26e776, 0x04f0, 0x495d, 0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69)

namespace peers::win32 {

// True when the system took the name (Wine 8 answers E_NOTIMPL).
bool AnnounceName(HWND h, fw::StringView name);
// Drops the name given to h, before h is destroyed.
void ForgetName(HWND h);

// While one lives, the names go through one apartment and one service
// object, instead of each name entering and leaving COM on its own: a
// form's controls get theirs all at once.
class NameBatch {
 public:
  NameBatch();
  ~NameBatch();
  NameBatch(const NameBatch&) = delete;
  NameBatch& operator=(const NameBatch&) = delete;

 private:
  NameBatch* outer_;
  os::win32::Apartment apartment_;  // left after service_ is released
  os::win32::ComPtr<IAccPropServices> service_;
  friend class ServiceInUse;
};

}  // namespace peers::win32
