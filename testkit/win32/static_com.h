// A COM object of a test that lives as long as the process and is its own
// class factory: registered with CoRegisterClassObject, it hands out
// itself. Its reference count is fixed and nothing frees it, so a caller
// may release it late.
#pragma once

#include <objbase.h>

namespace testkit::win32 {

template <class Interface>
class StaticServer : public Interface, public IClassFactory {
 public:
  explicit StaticServer(const IID& iid) : iid_(iid) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == iid_) {
      *out = static_cast<Interface*>(this);
    } else if (iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IClassFactory
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    const HRESULT refused = Refusal();
    return FAILED(refused) ? refused : QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 protected:
  // What an activation gets instead of the object; S_OK: the object.
  virtual HRESULT Refusal() { return S_OK; }

 private:
  const IID& iid_;
};

}  // namespace testkit::win32
