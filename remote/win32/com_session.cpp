// Windows only: the voucher server reached over COM on the connection's
// worker thread: activation, protection of the proxy and the late-bound
// call.
#include "remote/win32/com_session.h"

#include "framework/scope_exit.h"
#include "platform/win32/wide.h"
#include "remote/win32/com_errors.h"
#include "remote/win32/com_variant.h"

namespace remote::win32 {

namespace {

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

// What a failed step of reaching the server raises: the code's text.
struct ConnectFailed {
  const fw::String& server;
  fw::Exception operator()(HRESULT hr) const { return ConnectError(server, ComErrorText(hr)); }
};

}  // namespace

fw::String NameOf(const fw::ConnectionSettings& c) { return c.ServerName.empty() ? c.ServerGUID : c.ServerName; }

fw::Exception ConnectError(const fw::String& server, const fw::String& why) {
  return fw::Exception(u"No se puede conectar con el servidor de aplicaciones " + server + u": " + why);
}

CallJob::CallJob(fw::StringView m, std::span<const fw::Argument> args, std::any t) : method(m), tag(std::move(t)) {
  values.reserve(args.size());
  passing.reserve(args.size());
  for (const fw::Argument& a : args) {
    if (a.bstr) {
      const fw::String* text = a.value.Get<fw::String>();
      ScopedVariant held;
      V_BSTR(held.get()) = (text ? ScopedBstr::copy(*text) : ScopedBstr::copy(a.value.AsText())).release();
      V_VT(held.get()) = VT_BSTR;
      values.push_back(std::move(held));
    } else {
      values.push_back(ToVariant(a.value));
    }
    passing.push_back({a.bstr, a.back, a.leading});
  }
}

Session::Session(const fw::ConnectionSettings& connection)
    : guid_(connection.ServerGUID),
      progId_(connection.ServerName),
      computer_(connection.Machine),
      name_(NameOf(connection)) {}

CLSID Session::Class() const {
  CLSID clsid{};
  HRESULT hr = E_INVALIDARG;
  if (!guid_.empty()) hr = CLSIDFromString(os::win32::Wide(guid_), &clsid);
  else if (!progId_.empty()) hr = CLSIDFromProgID(os::win32::Wide(progId_), &clsid);
  RaiseIfFailed(hr, ConnectFailed{name_});
  return clsid;
}

void Session::Connect() {
  if (dispatch_) return;
  const CLSID clsid = Class();
  // A remote activation asks for the same protection; activation itself
  // needs at least impersonation (the proxy's blanket below says identify).
  COAUTHINFO auth{RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, kAuthnLevel, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                  EOAC_NONE};
  std::wstring host = os::win32::WideCopy(computer_);
  COSERVERINFO info{0, host.data(), &auth, 0};
  MULTI_QI qi{&IID_IDispatch, nullptr, S_OK};
  const HRESULT hr = CoCreateInstanceEx(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                        computer_.empty() ? nullptr : &info, 1, &qi);
  ComPtr<IDispatch> made = ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(qi.pItf));
  RaiseIfFailed(FAILED(hr) ? hr : qi.hr, ConnectFailed{name_});
  Protect(made.get());
  dispatch_ = std::move(made);
}

// The proxy's IUnknown carries a blanket of its own, used by the Release and
// QueryInterface calls that go to the server.
void Session::Protect(IDispatch* proxy) {
  ComPtr<IUnknown> unknown;
  RaiseIfFailed(proxy->QueryInterface(IID_PPV_ARGS(unknown.receive())), ConnectFailed{name_});
  for (IUnknown* p : {unknown.get(), static_cast<IUnknown*>(proxy)}) {
    const HRESULT hr = CoSetProxyBlanket(p, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT, COLE_DEFAULT_PRINCIPAL,
                                         kAuthnLevel, kImpLevel, COLE_DEFAULT_AUTHINFO, EOAC_DEFAULT);
    if (hr == E_NOTIMPL) {
      // Wine's proxies of local servers: nothing can be set, and nothing
      // leaves this machine.
      notes_.push_back(u"DCOMCnction: el sistema no permite fijar la seguridad de la conexión con " + name_ +
                       u" (CoSetProxyBlanket: " + ComErrorText(hr) +
                       u"); las llamadas van con la seguridad por omisión");
      return;
    }
    if (hr == E_NOINTERFACE) {
      // No proxy at all: the object lives in this process.
      notes_.push_back(u"DCOMCnction: " + name_ + u" vive en este proceso; no hay conexión que proteger");
      return;
    }
    RaiseIfFailed(hr, [this](HRESULT failed) {
      return ConnectError(name_, u"no se puede proteger la conexión: " + ComErrorText(failed));
    });
  }
}

Blanket Session::QueryBlanket() {
  Connect();
  Blanket b;
  b.hr = CoQueryProxyBlanket(dispatch_.get(), nullptr, nullptr, nullptr, &b.authnLevel, &b.impLevel, nullptr, nullptr);
  return b;
}

fw::String Session::CallText(fw::StringView method, const fw::String& description) const {
  return u"Error al invocar " + fw::String(method) + u" en el servidor de aplicaciones " + name_ + u": " + description;
}

fw::Exception Session::CallError(fw::StringView method, HRESULT hr, const fw::String& description) {
  if (ServerGone(hr)) dispatch_.reset();
  return fw::Exception(CallText(method, description));
}

void Session::Call(CallJob& job) {
  // The arguments go here, in the worker's apartment, however the call
  // ends: what the server left in them may hold an interface of it.
  const fw::ScopeExit release([&job] { job.values.clear(); });
  Connect();
  const fw::StringView method = job.method;
  const auto failed = [&](HRESULT hr) { return CallError(method, hr, ComErrorText(hr)); };

  // A BSTR is zero-terminated, as GetIDsOfNames wants.
  ScopedBstr methodName = ScopedBstr::copy(method);
  LPOLESTR names[] = {methodName.get()};
  DISPID id = DISPID_UNKNOWN;
  RaiseIfFailed(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), failed);

  const std::size_t n = job.values.size();
  std::vector<VARIANTARG> refs(n);
  for (std::size_t i = 0; i < n; ++i) {
    VARIANTARG& ref = refs[n - 1 - i];  // rgvarg holds the arguments last to first
    VARIANT* value = job.values[i].get();
    if (job.passing[i].bstr) {
      V_VT(&ref) = VT_BYREF | VT_BSTR;
      V_BSTRREF(&ref) = &V_BSTR(value);
    } else {
      V_VT(&ref) = VT_BYREF | VT_VARIANT;
      V_VARIANTREF(&ref) = value;
    }
  }

  DISPPARAMS params{refs.data(), nullptr, static_cast<UINT>(n), 0};
  ScopedVariant result;
  EXCEPINFO info{};
  UINT argError = 0;
  const HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.receive(),
                                       &info, &argError);
  if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  ScopedBstr source = ScopedBstr::adopt(info.bstrSource);
  ScopedBstr description = ScopedBstr::adopt(info.bstrDescription);
  ScopedBstr help = ScopedBstr::adopt(info.bstrHelpFile);
  if (hr == DISP_E_EXCEPTION) {
    fw::String text = description.text();
    if (text.empty()) text = ComErrorText(info.scode ? info.scode : hr);
    if (!source.text().empty()) text += u" (" + source.text() + u")";
    throw CallError(method, hr, text);
  }
  if (OutcomeUnknown(hr)) {
    if (ServerGone(hr)) dispatch_.reset();
    throw fw::CallOutcomeUnknown(CallText(method, ComErrorText(hr)));
  }
  RaiseIfFailed(hr, failed);

  // The server has done its work: what follows must say so when it fails.
  RaiseIfFailed(VariantChangeType(result.get(), result.get(), 0, VT_I4), [&](HRESULT changed) {
    return fw::Exception(u"El servidor de aplicaciones " + name_ + u" respondió a " + fw::String(method) +
                         u", pero su resultado no es un entero: " + ComErrorText(changed));
  });
  const std::int32_t value = V_I4(result.get());
  fw::Reply reply{fw::Variant(value), {}};
  reply.arguments.reserve(n);
  try {
    for (std::size_t i = 0; i < n; ++i) {
      const VARIANTARG& ref = refs[n - 1 - i];
      switch (job.passing[i].back) {
        case fw::ReadBack::Whole: reply.arguments.push_back(FromVariant(ref)); break;
        case fw::ReadBack::Nothing: reply.arguments.emplace_back(); break;
        case fw::ReadBack::LeadingTexts: reply.arguments.push_back(LeadingTexts(ref, job.passing[i].leading)); break;
      }
    }
  } catch (const fw::Exception& e) {
    throw fw::Exception(u"El servidor de aplicaciones " + name_ + u" respondió a " + fw::String(method) +
                        u" con el resultado " + fw::IntegerToText(value) + u", pero su respuesta no se puede leer: " +
                        e.Message());
  }
  job.reply = std::move(reply);
}

}  // namespace remote::win32
