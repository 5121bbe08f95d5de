// Windows: accessible names through the annotation service.
#include "peers/win32/accessibility.h"

#include "platform/win32/wide.h"
#include "remote/win32/com_owners.h"

namespace peers::win32 {

namespace {

// The annotation service is a COM class: the thread needs an apartment for
// the length of the call. The host's own (of either kind) will do.
class ScopedApartment {
 public:
  ScopedApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ScopedApartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ScopedApartment(const ScopedApartment&) = delete;
  ScopedApartment& operator=(const ScopedApartment&) = delete;

 private:
  HRESULT hr_;
};

// Created through COM rather than imported, so the plug-in links to no
// further system library.
remote::win32::ComPtr<IAccPropServices> Service() {
  remote::win32::ComPtr<IAccPropServices> service;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(service.receive()))))
    service.reset();
  return service;
}

}  // namespace

bool AnnounceName(HWND h, fw::StringView name) {
  ScopedApartment apartment;
  const auto service = Service();
  if (!service) return false;
  return SUCCEEDED(service->SetHwndPropStr(h, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                                           win::WideCopy(name).c_str()));
}

void ForgetName(HWND h) {
  ScopedApartment apartment;
  if (const auto service = Service()) {
    MSAAPROPID props[] = {PROPID_ACC_NAME};
    service->ClearHwndProps(h, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 1);
  }
}

}  // namespace peers::win32
