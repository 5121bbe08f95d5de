// The reference voucher server: a local COM server that answers Procesar,
// ProcesarCXP and ProcesarPresup through IDispatch.
//   vouchersrv /RegServer [/Machine]    register (per user; /Machine: HKLM)
//   vouchersrv /UnregServer [/Machine]  remove the registration
//   vouchersrv /Journal                 print the journal
//   vouchersrv /Ping                    exit 0 when COM can start the server
//   vouchersrv -Embedding               what COM starts
// Failure tests choose a behaviour with the text value "Prueba" under
// HKCU\Software\VoucherSrv, read at every call: "sin-elemento-0",
// "excepcion", "resultado-texto", "resultado-doble", "resultado-invalido",
// "dormir=<ms>". The server stores its process id there as "Pid".
#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "entry/ServerIdentity.h"
#include "remote/VoucherService.h"
#include "tools/vouchersrv/ledger.h"

namespace vouchersrv {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\VoucherSrv";
constexpr UINT kLingerMs = 3000;  // idle time before exiting, so a quick reconnect finds us

const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

LONG g_objects = 0;
bool g_everServed = false;
DWORD g_mainThread = 0;
std::unique_ptr<Ledger> g_ledger;

void ObjectGone() {
  // The last object gone: linger a little, then quit (checked on the timer).
  if (--g_objects == 0) PostThreadMessageW(g_mainThread, WM_APP, 0, 0);
}

std::wstring TestMode() {
  wchar_t buffer[128] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"Prueba", RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return std::wstring();
  return buffer;
}

BSTR Bstr(const fw::String& s) { return SysAllocStringLen(W(s.c_str()), static_cast<UINT>(s.size())); }

// The response: an array whose element 0 is the log text (none when empty).
void SetResponse(VARIANT* response, const fw::String* log) {
  VariantClear(response);
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, log ? 1 : 0);
  if (!array) return;
  if (log) {
    VARIANT* items = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&items)))) {
      V_VT(&items[0]) = VT_BSTR;
      V_BSTR(&items[0]) = Bstr(*log);
      SafeArrayUnaccessData(array);
    }
  }
  V_VT(response) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(response) = array;
}

class Service : public IDispatch {
 public:
  Service() {
    ++g_objects;
    g_everServed = true;
  }
  virtual ~Service() { ObjectGone(); }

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
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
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
      if (i == 0) {
        for (DISPID id = 1; id <= 3; ++id)
          if (names[0] && lstrcmpiW(names[0], W(MethodOf(id))) == 0) ids[0] = id;
      }
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT* argError) override {
    try {
      return Call(id, flags, params, result, info, argError);
    } catch (...) {
      // Nothing thrown here may cross into COM.
      return E_UNEXPECTED;
    }
  }

 private:
  static const char16_t* MethodOf(DISPID id) {
    switch (id) {
      case 1: return remote::kProcesar;
      case 2: return remote::kProcesarCXP;
      default: return remote::kProcesarPresup;
    }
  }

  HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info, UINT* argError) {
    if (id < 1 || id > 3) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (!params || params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    // rgvarg holds the arguments last to first.
    VARIANT& request = params->rgvarg[2];
    VARIANT& response = params->rgvarg[1];
    VARIANT& error = params->rgvarg[0];
    const VARTYPE kinds[3] = {VT_BYREF | VT_VARIANT, VT_BYREF | VT_VARIANT, VT_BYREF | VT_BSTR};
    VARIANT* args[3] = {&request, &response, &error};
    for (UINT i = 0; i < 3; ++i) {
      if (V_VT(args[i]) != kinds[i] || !V_BYREF(args[i])) {
        if (argError) *argError = 2 - i;
        return DISP_E_TYPEMISMATCH;
      }
    }

    const std::wstring mode = TestMode();
    if (mode.rfind(L"dormir=", 0) == 0) Sleep(static_cast<DWORD>(_wtoi(mode.c_str() + 7)));
    if (mode == L"excepcion") {
      if (info) {
        *info = EXCEPINFO{};
        info->wCode = 1001;
        info->bstrSource = SysAllocString(L"VoucherSrv");
        info->bstrDescription = SysAllocString(L"Fallo simulado del servidor de comprobantes");
      }
      return DISP_E_EXCEPTION;
    }
    if (mode == L"sin-elemento-0") {
      SetResponse(V_VARIANTREF(&response), nullptr);
      return SetResult(result, 0, false, false);
    }
    if (mode == L"resultado-invalido") {
      if (result) {
        VariantClear(result);
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = SysAllocString(L"no es un número");
      }
      return S_OK;
    }

    const Answer answer = g_ledger->Process(MethodOf(id), *V_VARIANTREF(&request));
    SetResponse(V_VARIANTREF(&response), &answer.log);
    SysFreeString(*V_BSTRREF(&error));
    *V_BSTRREF(&error) = Bstr(answer.error);
    return SetResult(result, answer.result, mode == L"resultado-texto", mode == L"resultado-doble");
  }

  static HRESULT SetResult(VARIANT* result, std::int32_t value, bool asText, bool asDouble) {
    if (!result) return S_OK;
    VariantClear(result);
    if (asText) {
      V_VT(result) = VT_BSTR;
      V_BSTR(result) = SysAllocString(std::to_wstring(value).c_str());
    } else if (asDouble) {
      V_VT(result) = VT_R8;
      V_R8(result) = value;
    } else {
      V_VT(result) = VT_I4;
      V_I4(result) = value;
    }
    return S_OK;
  }

  LONG refs_ = 1;
};

class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Static object: lives as long as the process.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Service* service = new (std::nothrow) Service;
    if (!service) return E_OUTOFMEMORY;
    const HRESULT hr = service->QueryInterface(riid, out);
    service->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      ++g_objects;
      g_everServed = true;
    } else {
      ObjectGone();
    }
    return S_OK;
  }
};

CLSID ServerClsid() {
  CLSID clsid{};
  CLSIDFromString(W(entry::kServerGUID), &clsid);
  return clsid;
}

bool SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  return RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

int Register(bool machine) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring clsidKey = classes + L"CLSID\\" + W(entry::kServerGUID);
  const std::wstring progKey = classes + W(entry::kServerName);
  const std::wstring description = L"Servidor de comprobantes de referencia";
  const bool ok = SetValue(root, clsidKey, nullptr, description) &&
                  SetValue(root, clsidKey + L"\\LocalServer32", nullptr, std::wstring(L"\"") + exe + L"\"") &&
                  SetValue(root, clsidKey + L"\\ProgID", nullptr, W(entry::kServerName)) &&
                  SetValue(root, progKey, nullptr, description) &&
                  SetValue(root, progKey + L"\\CLSID", nullptr, W(entry::kServerGUID));
  if (!ok) std::fprintf(stderr, "vouchersrv: could not write the registration\n");
  return ok ? 0 : 1;
}

int Unregister(bool machine) {
  const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring classes = L"Software\\Classes\\";
  RegDeleteTreeW(root, (classes + L"CLSID\\" + W(entry::kServerGUID)).c_str());
  RegDeleteKeyW(root, (classes + L"CLSID\\" + W(entry::kServerGUID)).c_str());
  RegDeleteTreeW(root, (classes + W(entry::kServerName)).c_str());
  RegDeleteKeyW(root, (classes + W(entry::kServerName)).c_str());
  return 0;
}

int PrintJournal() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!out || out == INVALID_HANDLE_VALUE) {
    AttachConsole(ATTACH_PARENT_PROCESS);
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  std::ifstream in(reinterpret_cast<const wchar_t*>(DefaultJournalPath().c_str()), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DWORD written = 0;
  if (out && out != INVALID_HANDLE_VALUE) WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return 0;
}

int Serve() {
  g_mainThread = GetCurrentThreadId();
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  g_ledger = std::make_unique<Ledger>(DefaultJournalPath());
  const DWORD pid = GetCurrentProcessId();
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"Pid", REG_DWORD, &pid, sizeof pid);

  static Factory factory;
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(ServerClsid(), &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
    CoUninitialize();
    return 1;
  }
  // Started but never used (the client went away): give up after a while.
  const UINT_PTR idle = SetTimer(nullptr, 0, 30000, nullptr);
  UINT_PTR linger = 0;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == WM_APP) {
      if (linger) KillTimer(nullptr, linger);
      linger = SetTimer(nullptr, 0, kLingerMs, nullptr);
      continue;
    }
    if (!msg.hwnd && msg.message == WM_TIMER && (msg.wParam == linger || msg.wParam == idle)) {
      if (g_objects == 0 && (msg.wParam == linger || !g_everServed)) break;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  CoRevokeClassObject(cookie);
  CoUninitialize();
  return 0;
}

// A client's view: can the class be activated now? Under Wine activation can
// refuse a class for a while after its server process was killed.
int Ping() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  IDispatch* server = nullptr;
  const HRESULT hr =
      CoCreateInstance(ServerClsid(), nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&server));
  if (server) server->Release();
  CoUninitialize();
  return SUCCEEDED(hr) ? 0 : 1;
}

int Run() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  bool machine = false;
  enum { kServe, kRegister, kUnregister, kJournal, kPing } action = kServe;
  for (int i = 1; argv && i < argc; ++i) {
    const wchar_t* a = argv[i];
    if (*a == L'/' || *a == L'-') ++a;
    if (!lstrcmpiW(a, L"RegServer")) action = kRegister;
    else if (!lstrcmpiW(a, L"UnregServer")) action = kUnregister;
    else if (!lstrcmpiW(a, L"Journal")) action = kJournal;
    else if (!lstrcmpiW(a, L"Ping")) action = kPing;
    else if (!lstrcmpiW(a, L"Machine")) machine = true;
  }
  LocalFree(argv);
  switch (action) {
    case kRegister: return Register(machine);
    case kUnregister: return Unregister(machine);
    case kJournal: return PrintJournal();
    case kPing: return Ping();
    case kServe: break;
  }
  return Serve();
}

}  // namespace
}  // namespace vouchersrv

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    return vouchersrv::Run();
  } catch (...) {
    return 3;
  }
}
