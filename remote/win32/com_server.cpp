// Windows only: the voucher server reached over COM (activation, calls, the
// apartment of the GUI thread).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/exception.h"
#include "host/OBrelcaOPR.h"
#include "remote/win32/com_dispatch.h"
#include "remote/win32/com_variant.h"

namespace remote::win32 {

namespace {

std::vector<DispatchObject*>& LiveObjects() {
  static std::vector<DispatchObject*> live;
  return live;
}

struct ApartmentState {
  bool entered = false;
  bool mustLeave = false;  // CoInitializeEx succeeded here (S_OK or S_FALSE)
};
// Per thread, as apartments are; in the plug-in only the GUI thread calls.
ApartmentState& Apartment() {
  thread_local ApartmentState state;
  return state;
}

fw::String HexOf(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(hr));
  return fw::FromUtf8(buffer);
}

// The system's text for the code, always followed by the code itself (Wine
// has no text for several RPC codes).
fw::String SystemMessage(HRESULT hr) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  fw::String message = n ? fw::Trim(FromWide(text, n)) : fw::String();
  if (text) LocalFree(text);
  return message.empty() ? HexOf(hr) : message + u" (" + HexOf(hr) + u")";
}

// The codes with which a call reports that the server process or its
// connection is gone.
bool ServerGone(HRESULT hr) {
  switch (hr) {
    case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED):
    case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE):
    case HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE):
    case RPC_E_DISCONNECTED:
    case RPC_E_SERVER_DIED:
    case RPC_E_SERVER_DIED_DNE:
    case CO_E_OBJNOTCONNECTED: return true;
    default: return false;
  }
}

[[noreturn]] void ConnectFailed(const ServerAddress& address, HRESULT hr) {
  throw fw::Exception(u"No se puede conectar con el servidor de aplicaciones " + address.name + u": " +
                      SystemMessage(hr));
}

ComPtr<IDispatch> Activate(const ServerAddress& address) {
  EnterApartment();
  std::vector<wchar_t> computer(address.computer.begin(), address.computer.end());
  computer.push_back(L'\0');
  COSERVERINFO info{};
  info.pwszName = computer.data();
  MULTI_QI qi{&IID_IDispatch, nullptr, S_OK};
  HRESULT hr = CoCreateInstanceEx(address.clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                  address.computer.empty() ? nullptr : &info, 1, &qi);
  if (SUCCEEDED(hr)) hr = qi.hr;
  ComPtr<IDispatch> dispatch = ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(qi.pItf));
  if (FAILED(hr)) ConnectFailed(address, hr);
  return dispatch;
}

}  // namespace

void EnterApartment() {
  ApartmentState& a = Apartment();
  if (a.entered) return;
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE: the host entered an apartment already, but the count went up
  // and wants its CoUninitialize all the same. RPC_E_CHANGED_MODE: the host
  // chose a multithreaded one; COM works there too and it is not ours.
  if (hr == S_OK || hr == S_FALSE) {
    a.mustLeave = true;
  } else if (hr != RPC_E_CHANGED_MODE) {
    throw fw::Exception(u"No se puede iniciar COM: " + SystemMessage(hr));
  }
  a.entered = true;
}

void LeaveApartment() {
  ApartmentState& a = Apartment();
  if (a.mustLeave) CoUninitialize();
  a = ApartmentState{};
}

ServerAddress AddressOf(const host::TDCOMConnection& connection) {
  ServerAddress address;
  address.computer = connection.ComputerName;
  address.name = connection.ServerName.empty() ? connection.ServerGUID : connection.ServerName;
  HRESULT hr = E_INVALIDARG;
  if (!connection.ServerGUID.empty()) {
    hr = CLSIDFromString(Wide(connection.ServerGUID.c_str()), &address.clsid);
  } else if (!connection.ServerName.empty()) {
    EnterApartment();
    hr = CLSIDFromProgID(Wide(connection.ServerName.c_str()), &address.clsid);
  }
  if (FAILED(hr)) ConnectFailed(address, hr);
  return address;
}

std::shared_ptr<DispatchObject> DispatchObject::Connect(ServerAddress address) {
  ComPtr<IDispatch> dispatch = Activate(address);
  return std::make_shared<DispatchObject>(std::move(address), std::move(dispatch));
}

DispatchObject::DispatchObject(ServerAddress address, ComPtr<IDispatch> dispatch)
    : address_(std::move(address)), dispatch_(std::move(dispatch)) {
  LiveObjects().push_back(this);
}

DispatchObject::~DispatchObject() { std::erase(LiveObjects(), this); }

fw::Variant DispatchObject::Invoke(fw::StringView method, std::span<const fw::ByRef> args) {
  if (!dispatch_) dispatch_ = Activate(address_);

  auto fail = [&](HRESULT hr, const fw::String& description) -> fw::Exception {
    if (ServerGone(hr)) dispatch_.reset();
    return fw::Exception(u"Error al invocar " + fw::String(method) + u" en el servidor de aplicaciones " +
                         address_.name + u": " + description);
  };

  // A BSTR is zero-terminated, as GetIDsOfNames wants.
  ScopedBstr name = ScopedBstr::Copy(method);
  LPOLESTR names[] = {name.get()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) throw fail(hr, SystemMessage(hr));

  const std::size_t n = args.size();
  std::vector<ScopedVariant> values(n);
  std::vector<ScopedBstr> texts(n);
  std::vector<VARIANTARG> refs(n);
  for (std::size_t i = 0; i < n; ++i) {
    VARIANTARG& ref = refs[n - 1 - i];  // rgvarg holds the arguments last to first
    VariantInit(&ref);
    if (args[i].variant) {
      values[i] = ToVariant(*args[i].variant);
      V_VT(&ref) = VT_BYREF | VT_VARIANT;
      V_VARIANTREF(&ref) = values[i].get();
    } else if (args[i].string) {
      texts[i] = ScopedBstr::Copy(*args[i].string);
      V_VT(&ref) = VT_BYREF | VT_BSTR;
      V_BSTRREF(&ref) = texts[i].ref();
    } else {
      throw fw::Exception(u"Argumento por referencia vacío al invocar " + fw::String(method));
    }
  }

  DISPPARAMS params{refs.data(), nullptr, static_cast<UINT>(n), 0};
  ScopedVariant result;
  EXCEPINFO info{};
  UINT argError = 0;
  hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.receive(), &info,
                         &argError);
  if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  ScopedBstr source = ScopedBstr::Adopt(info.bstrSource);
  ScopedBstr description = ScopedBstr::Adopt(info.bstrDescription);
  ScopedBstr help = ScopedBstr::Adopt(info.bstrHelpFile);
  if (hr == DISP_E_EXCEPTION) {
    fw::String text = description.Text();
    if (text.empty()) text = SystemMessage(info.scode ? info.scode : hr);
    if (!source.Text().empty()) text += u" (" + source.Text() + u")";
    throw fail(hr, text);
  }
  if (FAILED(hr)) throw fail(hr, SystemMessage(hr));

  // Convert everything first, so a response that does not convert leaves
  // the caller's arguments untouched.
  std::vector<fw::Variant> back(n);
  for (std::size_t i = 0; i < n; ++i)
    if (args[i].variant) back[i] = FromVariant(*values[i].get());
  for (std::size_t i = 0; i < n; ++i) {
    if (args[i].variant) *args[i].variant = std::move(back[i]);
    else *args[i].string = texts[i].Text();
  }

  hr = VariantChangeType(result.get(), result.get(), 0, VT_I4);
  if (FAILED(hr)) throw fail(hr, u"el resultado no es un entero: " + SystemMessage(hr));
  return fw::Variant(static_cast<std::int32_t>(V_I4(result.get())));
}

void DropAllServers() {
  for (DispatchObject* object : LiveObjects()) object->Drop();
}

}  // namespace remote::win32

namespace host {

std::shared_ptr<fw::AutomationObject> PlatformActivateServer(const TDCOMConnection& connection) {
  return remote::win32::DispatchObject::Connect(remote::win32::AddressOf(connection));
}

void PlatformReleaseServers() {
  remote::win32::DropAllServers();
  remote::win32::LeaveApartment();
}

}  // namespace host
