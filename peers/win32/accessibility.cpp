// Windows: accessible names through the annotation service.
#include "peers/win32/accessibility.h"

#include <optional>

#include "platform/win32/wide.h"

namespace peers::win32 {

namespace {

// The annotation service is a COM class: the thread needs an apartment for
// the length of the call. The host's own (of either kind) will do.
constexpr DWORD kApartment = COINIT_APARTMENTTHREADED;

// Created through COM rather than imported, so the plug-in links to no
// further system library.
os::win32::ComPtr<IAccPropServices> NewService() {
  os::win32::ComPtr<IAccPropServices> service;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(service.receive()))))
    service.reset();
  return service;
}

NameBatch* gBatch = nullptr;

}  // namespace

// The batch's service, or one of its own for the length of one call.
class ServiceInUse {
 public:
  ServiceInUse() {
    if (gBatch) {
      service_ = gBatch->service_.get();
      return;
    }
    apartment_.emplace(kApartment);
    own_ = NewService();
    service_ = own_.get();
  }
  ServiceInUse(const ServiceInUse&) = delete;
  ServiceInUse& operator=(const ServiceInUse&) = delete;
  IAccPropServices* get() const { return service_; }

 private:
  IAccPropServices* service_ = nullptr;
  std::optional<os::win32::Apartment> apartment_;  // only without a batch
  os::win32::ComPtr<IAccPropServices> own_;         // released before it is left
};

NameBatch::NameBatch() : outer_(gBatch), apartment_(kApartment), service_(NewService()) { gBatch = this; }

NameBatch::~NameBatch() { gBatch = outer_; }

bool AnnounceName(HWND h, fw::StringView name) {
  const ServiceInUse service;
  if (!service.get()) return false;
  return SUCCEEDED(service.get()->SetHwndPropStr(h, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                                                 os::win32::WideCopy(name).c_str()));
}

void ForgetName(HWND h) {
  const ServiceInUse service;
  if (!service.get()) return;
  MSAAPROPID props[] = {PROPID_ACC_NAME};
  service.get()->ClearHwndProps(h, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 1);
}

}  // namespace peers::win32
