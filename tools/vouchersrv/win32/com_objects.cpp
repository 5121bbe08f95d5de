#include "tools/vouchersrv/win32/com_objects.h"

#include <new>
#include <string>

#include "tools/vouchersrv/win32/arguments.h"
#include "tools/vouchersrv/win32/com.h"
#include "tools/vouchersrv/win32/file_store.h"
#include "tools/vouchersrv/win32/system.h"

namespace vouchersrv::win32 {

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\VoucherSrv";
constexpr DWORD kLingerMs = 3000;  // so that a quick reconnect finds the server

// DISPIDs 1, 2, 3.
Method MethodOf(DISPID id) { return kMethods[id - 1]; }

HRESULT SetResult(VARIANT* result, std::int32_t value, const TestMode& mode) {
  if (!result) return S_OK;
  VariantClear(result);
  if (mode.Has(L"resultado-texto")) {
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = Bstr::copy(Decimal(value)).release();
  } else if (mode.Has(L"resultado-doble")) {
    V_VT(result) = VT_R8;
    V_R8(result) = value;
  } else {
    V_VT(result) = VT_I4;
    V_I4(result) = value;
  }
  return S_OK;
}

// Ends the process as a crash would: no revoke, no clean shutdown.
[[noreturn]] void Die(DWORD code) {
  TerminateProcess(GetCurrentProcess(), code);
  ExitProcess(code);  // not reached
}

// An element of the response that ends the process when COM marshals it:
// the stub asks each interface it marshals for IMarshal, after Invoke has
// returned and while the answer is being put on its way. Nothing of ours
// queries it.
class DiesWhenMarshalled final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { Die(kDiedReplying); }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

 private:
  LONG refs_ = 1;
};

// One line a call: the method, a tab, the elements as the journal writes
// them, separated by tabs.
void NoteCall(const String& path, Method method, const Arguments& args) {
  std::string line = std::string(MethodName(method)) + "\t";
  for (std::size_t i = 0; i < args.request.size(); ++i) {
    if (i) line += '\t';
    line += FieldOf(args.request[i]);
  }
  AppendLine(path, line + "\r\n");
}

class Service final : public IDispatch {
 public:
  Service(Book& book, Lifetime& lifetime, const String& callsPath)
      : book_(book), lifetime_(lifetime), callsPath_(callsPath) {
    lifetime_.Acquire();
  }
  ~Service() { lifetime_.Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  // Automation names compare without regard to case.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (DISPID id = 1; i == 0 && names[0] && id <= 3; ++id)
        if (lstrcmpiW(names[0], W(FromUtf8(MethodName(MethodOf(id))))) == 0) ids[0] = id;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT* argError) override {
    // Nothing thrown here may cross into COM.
    try {
      return Call(id, flags, params, result, info, argError);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info, UINT* argError) {
    if (id < 1 || id > 3 || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    Arguments args;
    const HRESULT read = ReadArguments(params, args, argError);
    const TestMode mode;
    if (mode.Has(L"anotar-llamadas")) NoteCall(callsPath_, MethodOf(id), args);
    if (FAILED(read)) return read;

    if (const DWORD ms = mode.Value(L"dormir", 0)) Sleep(ms);
    if (mode.Has(L"morir-antes")) Die(kDiedBefore);
    if (mode.Has(L"excepcion")) {
      if (info) {
        *info = EXCEPINFO{};
        info->wCode = 1001;
        info->bstrSource = Bstr::copy(u"VoucherSrv").release();
        info->bstrDescription = Bstr::copy(u"Fallo simulado del servidor de comprobantes").release();
      }
      return DISP_E_EXCEPTION;
    }
    if (mode.Has(L"sin-elemento-0")) {
      WriteResponse(args, nullptr);
      return SetResult(result, 0, mode);
    }
    if (mode.Has(L"resultado-invalido")) {
      if (result) {
        VariantClear(result);
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = Bstr::copy(u"no es un número").release();
      }
      return S_OK;
    }

    const Answer answer = args.malformed.empty() ? book_.Process(MethodOf(id), args.request)
                                                 : Answer{kInvalidRequest, u"Solicitud inválida: " + args.malformed,
                                                          u"Solicitud inválida: " + args.malformed};
    if (mode.Has(L"morir-despues")) Die(kDiedAfter);
    if (mode.Has(L"morir-respondiendo")) {
      const ComPtr<IUnknown> dies(new DiesWhenMarshalled);
      WriteResponse(args, &answer.log, dies.get());
    } else {
      WriteResponse(args, &answer.log);
    }
    WriteError(args, answer.error);
    return SetResult(result, answer.result, mode);
  }

  Book& book_;
  Lifetime& lifetime_;
  const String& callsPath_;
  LONG refs_ = 1;
};

}  // namespace

void Lifetime::Acquire() {
  InterlockedIncrement(&objects_);
  everServed_ = true;
}

void Lifetime::Release() {
  if (InterlockedDecrement(&objects_) == 0) PostThreadMessageW(thread_, WM_APP, 0, 0);
}

HRESULT Factory::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT Factory::CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  Service* service = new (std::nothrow) Service(book_, lifetime_, callsPath_);
  if (!service) return E_OUTOFMEMORY;
  const HRESULT hr = service->QueryInterface(riid, out);
  service->Release();
  return hr;
}

HRESULT Factory::LockServer(BOOL lock) {
  if (lock)
    lifetime_.Acquire();
  else
    lifetime_.Release();
  return S_OK;
}

TestMode::TestMode() {
  wchar_t buffer[256] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"Prueba", RRF_RT_REG_SZ, nullptr, buffer, &size) == ERROR_SUCCESS)
    text_ = L";" + std::wstring(buffer) + L";";
}

bool TestMode::Has(const wchar_t* option) const {
  return text_.find(L";" + std::wstring(option) + L";") != std::wstring::npos;
}

DWORD TestMode::Value(const wchar_t* name, DWORD otherwise) const {
  const std::size_t at = text_.find(L";" + std::wstring(name) + L"=");
  return at == std::wstring::npos ? otherwise : static_cast<DWORD>(_wtoi(text_.c_str() + at + wcslen(name) + 2));
}

DWORD LingerMs() { return TestMode().Value(L"espera", kLingerMs); }

}  // namespace vouchersrv::win32
