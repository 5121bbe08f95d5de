// Windows only: the voucher server reached over COM: activation and
// protection of the proxy and the late-bound calls, all on the
// connection's worker thread.
#include <algorithm>
#include <mutex>
#include <vector>

#include "framework/components.h"
#include "framework/exception.h"
#include "framework/forms.h"
#include "framework/trace.h"
#include "platform/win32/owners.h"
#include "platform/win32/wide.h"
#include "remote/win32/com_dispatch.h"
#include "remote/win32/com_errors.h"
#include "remote/win32/com_variant.h"

namespace remote::win32 {

namespace {

std::vector<DispatchObject*>& LiveObjects() {
  static std::vector<DispatchObject*> live;
  return live;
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

fw::String NameOf(const fw::ConnectionSettings& c) { return c.ServerName.empty() ? c.ServerGUID : c.ServerName; }

[[noreturn]] void ConnectFailed(const fw::String& server, const fw::String& why) {
  throw fw::Exception(u"No se puede conectar con el servidor de aplicaciones " + server + u": " + why);
}

}  // namespace

// What the worker keeps of a connection. Made on the GUI thread from copies
// of the connection's settings; after that only the worker touches it, and
// its last reference goes there too.
struct DispatchObject::Session {
  fw::String guid, progId, computer, name;
  ComPtr<IDispatch> dispatch;
  std::vector<fw::String> notes;  // for the developer log, handed over after each job
  os::win32::UniqueKernelHandle done{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // one job at a time

  CLSID Class() {
    CLSID clsid{};
    HRESULT hr = E_INVALIDARG;
    if (!guid.empty()) hr = CLSIDFromString(os::win32::Wide(guid), &clsid);
    else if (!progId.empty()) hr = CLSIDFromProgID(os::win32::Wide(progId), &clsid);
    if (FAILED(hr)) ConnectFailed(name, ComErrorText(hr));
    return clsid;
  }

  void Connect() {
    if (dispatch) return;
    const CLSID clsid = Class();
    // A remote activation asks for the same protection; activation itself
    // needs at least impersonation (the proxy's blanket below says identify).
    COAUTHINFO auth{RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, kAuthnLevel, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                    EOAC_NONE};
    std::wstring host = os::win32::WideCopy(computer);
    COSERVERINFO info{0, host.data(), &auth, 0};
    MULTI_QI qi{&IID_IDispatch, nullptr, S_OK};
    HRESULT hr = CoCreateInstanceEx(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                    computer.empty() ? nullptr : &info, 1, &qi);
    if (SUCCEEDED(hr)) hr = qi.hr;
    ComPtr<IDispatch> made = ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(qi.pItf));
    if (FAILED(hr)) ConnectFailed(name, ComErrorText(hr));
    Protect(made.get());
    dispatch = std::move(made);
  }

  // The proxy's IUnknown carries a blanket of its own, used by the
  // Release and QueryInterface calls that go to the server.
  void Protect(IDispatch* proxy) {
    ComPtr<IUnknown> unknown;
    HRESULT hr = proxy->QueryInterface(IID_PPV_ARGS(unknown.receive()));
    if (FAILED(hr)) ConnectFailed(name, ComErrorText(hr));
    for (IUnknown* p : {unknown.get(), static_cast<IUnknown*>(proxy)}) {
      hr = CoSetProxyBlanket(p, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT, COLE_DEFAULT_PRINCIPAL, kAuthnLevel,
                             kImpLevel, COLE_DEFAULT_AUTHINFO, EOAC_DEFAULT);
      if (hr == E_NOTIMPL) {
        // Wine's proxies of local servers: nothing can be set, and nothing
        // leaves this machine.
        notes.push_back(u"DCOMCnction: el sistema no permite fijar la seguridad de la conexión con " + name +
                        u" (CoSetProxyBlanket: " + ComErrorText(hr) +
                        u"); las llamadas van con la seguridad por omisión");
        return;
      }
      if (hr == E_NOINTERFACE) {
        // No proxy at all: the object lives in this process.
        notes.push_back(u"DCOMCnction: " + name + u" vive en este proceso; no hay conexión que proteger");
        return;
      }
      if (FAILED(hr)) ConnectFailed(name, u"no se puede proteger la conexión: " + ComErrorText(hr));
    }
  }

  fw::Variant Invoke(fw::StringView method, std::span<const fw::ByRef> args) {
    Connect();
    auto text = [&](const fw::String& description) {
      return u"Error al invocar " + fw::String(method) + u" en el servidor de aplicaciones " + name + u": " +
             description;
    };
    auto fail = [&](HRESULT hr, const fw::String& description) -> fw::Exception {
      if (ServerGone(hr)) dispatch.reset();
      return fw::Exception(text(description));
    };

    // A BSTR is zero-terminated, as GetIDsOfNames wants.
    ScopedBstr methodName = ScopedBstr::copy(method);
    LPOLESTR names[] = {methodName.get()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) throw fail(hr, ComErrorText(hr));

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
        texts[i] = ScopedBstr::copy(*args[i].string);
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
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.receive(), &info,
                          &argError);
    if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    ScopedBstr source = ScopedBstr::adopt(info.bstrSource);
    ScopedBstr description = ScopedBstr::adopt(info.bstrDescription);
    ScopedBstr help = ScopedBstr::adopt(info.bstrHelpFile);
    if (hr == DISP_E_EXCEPTION) {
      fw::String text = description.text();
      if (text.empty()) text = ComErrorText(info.scode ? info.scode : hr);
      if (!source.text().empty()) text += u" (" + source.text() + u")";
      throw fail(hr, text);
    }
    if (OutcomeUnknown(hr)) {
      if (ServerGone(hr)) dispatch.reset();
      throw fw::CallOutcomeUnknown(text(ComErrorText(hr)));
    }
    if (FAILED(hr)) throw fail(hr, ComErrorText(hr));

    // The server has done its work: what follows must say so when it fails.
    const HRESULT changed = VariantChangeType(result.get(), result.get(), 0, VT_I4);
    if (FAILED(changed))
      throw fw::Exception(u"El servidor de aplicaciones " + name + u" respondió a " + fw::String(method) +
                          u", pero su resultado no es un entero: " + ComErrorText(changed));
    const std::int32_t value = V_I4(result.get());

    // Convert everything first, so a response that does not convert leaves
    // the caller's arguments untouched.
    std::vector<fw::Variant> back(n);
    try {
      for (std::size_t i = 0; i < n; ++i) {
        if (!args[i].variant) continue;
        if (args[i].back == fw::ReadBack::Whole) back[i] = FromVariant(*values[i].get());
        if (args[i].back == fw::ReadBack::FirstText) back[i] = FirstElementText(*values[i].get());
      }
    } catch (const fw::Exception& e) {
      throw fw::Exception(u"El servidor de aplicaciones " + name + u" respondió a " + fw::String(method) +
                          u" con el resultado " + fw::IntegerToText(value) + u", pero su respuesta no se puede leer: " +
                          e.Message());
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (args[i].string) *args[i].string = texts[i].text();
      else if (args[i].back != fw::ReadBack::Nothing) *args[i].variant = std::move(back[i]);
    }
    return fw::Variant(value);
  }
};

namespace {

// A call's arguments, owned by the job: the caller's own may be gone by the
// time an abandoned call returns.
struct CallJob {
  CallJob(fw::StringView m, std::span<const fw::ByRef> caller)
      : method(m), variants(caller.size()), strings(caller.size()) {
    for (std::size_t i = 0; i < caller.size(); ++i) {
      fw::ByRef own{nullptr, nullptr, caller[i].back};
      if (caller[i].variant) own.variant = &(variants[i] = *caller[i].variant);
      if (caller[i].string) own.string = &(strings[i] = *caller[i].string);
      args.push_back(own);
    }
  }
  fw::String method;
  std::vector<fw::Variant> variants;
  std::vector<fw::String> strings;
  std::vector<fw::ByRef> args;
  fw::Variant result;
};

// What a job leaves for the GUI thread. Once the wait was given up, the
// worker hands the job's end to `late` instead.
struct Outcome {
  std::mutex lock;
  bool finished = false;
  std::function<void(std::exception_ptr)> late;
  std::exception_ptr error;
  std::vector<fw::String> notes;
  bool connected = false;
};

// The GUI thread's view of a job: the session's auto-reset event.
class JobEnd : public fw::PendingCall {
 public:
  explicit JobEnd(HANDLE done) : done_(done) {}
  bool WaitDone(unsigned ms) override {
    return WaitForSingleObject(done_, ms == kForever ? INFINITE : ms) == WAIT_OBJECT_0;
  }
  fw::NativeHandle Event() const override { return reinterpret_cast<fw::NativeHandle>(done_); }

 private:
  HANDLE done_;
};

}  // namespace

std::shared_ptr<DispatchObject> DispatchObject::Connect(const fw::ConnectionSettings& connection) {
  auto object = std::make_shared<DispatchObject>(connection);
  object->Run([](Session& s) { s.Connect(); }, {}, {});
  return object;
}

DispatchObject::DispatchObject(const fw::ConnectionSettings& connection) : connection_(connection) {
  LiveObjects().push_back(this);
}

DispatchObject::~DispatchObject() {
  std::erase(LiveObjects(), this);
  Drop();
}

void DispatchObject::Drop() { Leave(kReleaseWaitMs); }

void DispatchObject::Leave(DWORD waitMs) {
  if (worker_ && session_) {
    // The interface is released in the worker's apartment, after any call
    // still waiting there. An idle worker is waited for a moment: a process
    // that ends right after a stop would otherwise take the release with it
    // and leave the server holding an object for a client that is gone.
    auto released = std::make_shared<os::win32::UniqueKernelHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    worker_->Post([session = std::move(session_), released]() mutable {
      session.reset();
      SetEvent(released->get());
    });
    if (waitMs && *released) WaitForSingleObject(released->get(), waitMs);
  }
  session_.reset();
  worker_.reset();
  connected_ = false;
}

void DispatchObject::Run(std::function<void(Session&)> work, fw::StringView method, LateReader late) {
  if (!worker_) {
    auto session = std::make_shared<Session>();
    session->guid = connection_.ServerGUID;
    session->progId = connection_.ServerName;
    session->computer = connection_.Machine;
    session->name = NameOf(connection_);
    if (!session->done) throw fw::Exception(u"No se puede esperar la respuesta del servidor de aplicaciones");
    worker_ = Worker::Start();
    session_ = std::move(session);
  }
  auto outcome = std::make_shared<Outcome>();
  std::shared_ptr<Session> session = session_;
  worker_->Post([session, outcome, work = std::move(work)] {
    try {
      work(*session);
    } catch (...) {
      outcome->error = std::current_exception();
    }
    std::function<void(std::exception_ptr)> late;
    {
      std::lock_guard<std::mutex> guard(outcome->lock);
      outcome->notes = std::move(session->notes);
      session->notes.clear();
      outcome->connected = static_cast<bool>(session->dispatch);
      outcome->finished = true;
      late = std::move(outcome->late);
    }
    SetEvent(session->done.get());
    if (late) late(outcome->error);
  });
  const fw::String name = NameOf(connection_);
  JobEnd end(session->done.get());
  if (fw::CurrentUi().WaitForServer({name, fw::String(method), connection_.BusyDelayMs, &end}) ==
      fw::WaitEnd::GivenUp) {
    const fw::DateTime leftAt = fw::Now();
    const bool awaited = static_cast<bool>(late);
    std::function<void(std::exception_ptr)> delivery;
    if (awaited) delivery = LateDelivery(fw::String(method), leftAt, std::move(late));
    bool left = false;
    {
      std::lock_guard<std::mutex> guard(outcome->lock);
      left = !outcome->finished;
      if (left) outcome->late = std::move(delivery);
    }
    if (left && awaited) abandoned_ = Abandoned{fw::String(method), leftAt};
    if (!left) {
      // It ended as the person gave up: as if waited for. Its signal is
      // taken, so the next job's wait is that job's own.
      end.WaitDone(fw::PendingCall::kForever);
    } else {
      session.reset();
      Leave(0);  // its worker is still in the call
      if (method.empty()) ConnectFailed(name, u"se dejó de esperar su respuesta");
      throw fw::CallAbandoned(u"Se dejó de esperar la respuesta de " + fw::String(method) +
                               u" del servidor de aplicaciones " + name +
                               u": no se sabe si el servidor hizo el proceso");
    }
  }
  session.reset();
  connected_ = outcome->connected;
  for (const fw::String& line : outcome->notes) fw::Trace(line);
  if (outcome->error) std::rethrow_exception(outcome->error);
}

std::function<void(std::exception_ptr)> DispatchObject::LateDelivery(fw::String method, fw::DateTime leftAt,
                                                                    LateReader read) {
  if (!mailbox_) mailbox_ = fw::CurrentUi().OpenMailbox();
  // On the worker, once the call ends: the answer goes to the GUI thread,
  // where this object may be gone by then.
  return [post = mailbox_->Post(), self = weak_from_this(), method = std::move(method), leftAt,
          read = std::move(read)](std::exception_ptr error) {
    fw::LateAnswer answer = read();
    answer.method = method;
    answer.leftAt = leftAt;
    answer.error = error;
    post([self, answer = std::move(answer)] {
      const std::shared_ptr<DispatchObject> object = self.lock();
      if (!object) return;
      object->abandoned_.reset();
      // Not inside a handler that is running: its lines come first.
      fw::WhenIdle([self, answer] {
        const std::shared_ptr<DispatchObject> o = self.lock();
        if (o && o->connection_.OnLateAnswer) o->connection_.OnLateAnswer(answer);
      });
    });
  };
}

fw::Variant DispatchObject::Invoke(fw::StringView method, std::span<const fw::ByRef> args) {
  // The server takes one call at a time: a new one would wait behind the one
  // left unanswered, with nothing to show why.
  if (abandoned_)
    throw fw::Exception(u"El servidor de aplicaciones " + NameOf(connection_) + u" aún no ha respondido a la llamada a " +
                        abandoned_->method + u" que se dejó de esperar el " + fw::DateTimeToText(abandoned_->leftAt) +
                        u". Espere a que responda, o verifique el servidor, antes de volver a intentarlo");
  // Reaching the server again is a step of its own: giving up there sends
  // nothing, and is no call of unknown outcome.
  if (!connected_) Run([](Session& s) { s.Connect(); }, {}, {});
  auto job = std::make_shared<CallJob>(method, args);
  Run([job](Session& s) { job->result = s.Invoke(job->method, job->args); }, method, [job] {
    return fw::LateAnswer{{}, 0, job->variants, job->strings, job->result, {}};
  });
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].string) *args[i].string = std::move(job->strings[i]);
    else if (args[i].variant && args[i].back != fw::ReadBack::Nothing) *args[i].variant = std::move(job->variants[i]);
  }
  return job->result;
}

Blanket DispatchObject::QueryBlanket() {
  auto blanket = std::make_shared<Blanket>();
  Run(
      [blanket](Session& s) {
        s.Connect();
        blanket->hr = CoQueryProxyBlanket(s.dispatch.get(), nullptr, nullptr, nullptr, &blanket->authnLevel,
                                          &blanket->impLevel, nullptr, nullptr);
      },
      {}, {});
  return *blanket;
}

void DropAllServers() {
  for (DispatchObject* object : LiveObjects()) object->Drop();
}

}  // namespace remote::win32
