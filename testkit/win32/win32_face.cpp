#include "testkit/win32/win32_face.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "platform/os.h"
#include "platform/win32/com_owners.h"
#include "platform/win32/wide.h"
#include "remote/server_identity.h"
#include "remote/win32/com_variant.h"
#include "testkit/win32/static_com.h"
#include "testkit/win32/win_test_util.h"

namespace testkit::win32 {

namespace {

using remote::win32::FromVariant;
using os::win32::ScopedBstr;
using remote::win32::ToVariant;

// An automation object of the test as a COM server: each Invoke reaches it
// with the arguments converted as they came and writes back what it left
// in the by-reference ones. It lives as long as the process: a connection
// may release it after the face that put it there has gone.
class RecordingDispatch : public testkit::win32::StaticServer<IDispatch> {
 public:
  RecordingDispatch() : StaticServer(IID_IDispatch) {}
  void Serve(std::shared_ptr<fw::AutomationObject> object) {
    std::lock_guard lock(mutex_);
    object_ = std::move(object);
  }
  std::atomic<bool> reachable{true};

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Every name is a method: the object decides what it answers.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    try {
      std::lock_guard lock(mutex_);
      for (UINT i = 0; i < n; ++i) {
        const fw::String name = os::win32::FromWide(names[i]);
        auto at = std::find(methods_.begin(), methods_.end(), name);
        if (at == methods_.end()) at = methods_.insert(methods_.end(), name);
        ids[i] = static_cast<DISPID>(at - methods_.begin()) + 1;
      }
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT*) override {
    try {
      std::shared_ptr<fw::AutomationObject> object;
      fw::String method;
      {
        std::lock_guard lock(mutex_);
        object = object_;
        if (id < 1 || static_cast<std::size_t>(id) > methods_.size()) return DISP_E_MEMBERNOTFOUND;
        method = methods_[static_cast<std::size_t>(id) - 1];
      }
      if (!object) return E_UNEXPECTED;
      // Each argument as it came, read back whole: the object says what it
      // left in each.
      const std::size_t n = params->cArgs;
      std::vector<fw::Argument> args(n);
      for (std::size_t i = 0; i < n; ++i) {
        const VARIANT& arg = params->rgvarg[n - 1 - i];  // last to first
        args[i].bstr = V_VT(&arg) == (VT_BYREF | VT_BSTR);
        args[i].value = FromVariant(arg);
      }
      const fw::Reply reply = object->Invoke(method, args);
      for (std::size_t i = 0; i < n && i < reply.arguments.size(); ++i) {
        VARIANT& arg = params->rgvarg[n - 1 - i];
        if (V_VT(&arg) == (VT_BYREF | VT_BSTR)) {
          SysFreeString(*V_BSTRREF(&arg));
          *V_BSTRREF(&arg) = ScopedBstr::copy(reply.arguments[i].AsText()).release();
        } else if (V_VT(&arg) == (VT_BYREF | VT_VARIANT)) {
          VariantClear(V_VARIANTREF(&arg));
          *V_VARIANTREF(&arg) = ToVariant(reply.arguments[i]).release();
        }
      }
      if (result) *result = ToVariant(reply.result).release();
      return S_OK;
    } catch (const fw::Exception& e) {
      if (exception) {
        *exception = EXCEPINFO{};
        exception->bstrDescription = ScopedBstr::copy(e.Message()).release();
        exception->scode = E_FAIL;
      }
      return DISP_E_EXCEPTION;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  HRESULT Refusal() override { return reachable ? S_OK : CO_E_SERVER_EXEC_FAILURE; }

  std::mutex mutex_;
  std::shared_ptr<fw::AutomationObject> object_;
  std::vector<fw::String> methods_;
};

RecordingDispatch& Recorder() {
  static RecordingDispatch recorder;
  return recorder;
}

CLSID ServerClass() {
  CLSID clsid{};
  CLSIDFromString(os::win32::Wide(remote::kServerGUID), &clsid);
  return clsid;
}

}  // namespace

ScopedSysColors::ScopedSysColors(std::vector<INT> indexes, std::vector<COLORREF> colours)
    : indexes_(std::move(indexes)) {
  for (INT i : indexes_) old_.push_back(GetSysColor(i));
  SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), colours.data());
}

ScopedSysColors::~ScopedSysColors() { SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), old_.data()); }

MtaClassRegistration::MtaClassRegistration(const CLSID& clsid, IUnknown* factory) {
  thread_ = std::thread([this, clsid, factory] {
    const os::win32::Apartment apartment(COINIT_MULTITHREADED);
    DWORD cookie = 0;
    result_ = CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    SetEvent(registered_.get());
    WaitForSingleObject(stop_.get(), INFINITE);
    if (SUCCEEDED(result_)) CoRevokeClassObject(cookie);
  });
  WaitForSingleObject(registered_.get(), INFINITE);
}

MtaClassRegistration::~MtaClassRegistration() {
  SetEvent(stop_.get());
  thread_.join();
}

Win32Face::Win32Face()
    : colours_({COLOR_ACTIVEBORDER, COLOR_WINDOW}, {RGB(180, 180, 180), RGB(255, 255, 232)}) {
  // The plug-in formats dates as the user's locale says; so must the tables.
  fw::SetLocaleAndClock({&os::UserFormatSettings, &os::LocalNow});
  Recorder().Serve(server_);
  Recorder().reachable = true;
  registration_ = std::make_unique<MtaClassRegistration>(ServerClass(), static_cast<IClassFactory*>(&Recorder()));
  if (FAILED(registration_->Result()) || !host_.Loaded()) return;
  Start();
}

Win32Face::~Win32Face() {
  if (form_) host_.Stop();
  testkit::win32::Pump();
  registration_.reset();
  Recorder().Serve(nullptr);
}

void Win32Face::Start() {
  form_ = host_.Start();
  if (!form_) return;
  ShowWindow(form_, SW_SHOW);
  SetForegroundWindow(form_);
  testkit::win32::Pump();
  driver_ = demohost::win32::Win32ScreenDriver(form_);
}

void Win32Face::Restart() {
  host_.Stop();
  testkit::win32::Pump();
  server_->calls.clear();
  server_->invocations = 0;
  Start();
}

void Win32Face::SetReachable(bool reachable) { Recorder().reachable = reachable; }

Face::Palette Win32Face::Colours() const {
  return {RGB(255, 255, 255), GetSysColor(COLOR_ACTIVEBORDER), GetSysColor(COLOR_WINDOW)};
}

void Win32Face::Picture(const char* name) {
  SetWindowPos(form_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  testkit::win32::Pump();
  Sleep(300);
  testkit::win32::Screenshot(testkit::win32::ArtifactPath(name));
}

std::unique_ptr<Face> MakeWin32() {
  auto face = std::make_unique<Win32Face>();
  if (!face->Started()) return nullptr;
  return face;
}

VZ_ON_FACE(Win32, (FaceMaker{"win32", &MakeWin32}));

}  // namespace testkit::win32
