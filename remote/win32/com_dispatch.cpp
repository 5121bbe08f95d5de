// Windows only: a connection's calls, run as jobs on its worker thread while
// the GUI thread waits through the user interface, and a wait given up.
#include "remote/win32/com_dispatch.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "framework/exception.h"
#include "framework/trace.h"

namespace remote::win32 {

namespace {

std::vector<DispatchObject*>& LiveObjects() {
  static std::vector<DispatchObject*> live;
  return live;
}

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

// The GUI thread's view of a job: the worker's auto-reset event.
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
  done_.reset();
  connected_ = false;
}

void DispatchObject::Run(std::function<void(Session&)> work, fw::StringView method, LateReader late) {
  if (!worker_) {
    auto done = std::make_shared<os::win32::UniqueKernelHandle>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!*done) throw fw::Exception(u"No se puede esperar la respuesta del servidor de aplicaciones");
    auto session = std::make_shared<Session>(connection_);
    worker_ = Worker::Start();
    session_ = std::move(session);
    done_ = std::move(done);
  }
  auto outcome = std::make_shared<Outcome>();
  worker_->Post([session = session_, done = done_, outcome, work = std::move(work)] {
    try {
      work(*session);
    } catch (...) {
      outcome->error = std::current_exception();
    }
    std::function<void(std::exception_ptr)> late;
    {
      std::lock_guard<std::mutex> guard(outcome->lock);
      outcome->notes = session->TakeNotes();
      outcome->connected = session->Connected();
      outcome->finished = true;
      late = std::move(outcome->late);
    }
    SetEvent(done->get());
    if (late) late(outcome->error);
  });
  const fw::String name = NameOf(connection_);
  // Held here too: a stop during the wait may drop the object's own.
  const std::shared_ptr<os::win32::UniqueKernelHandle> done = done_;
  JobEnd end(done->get());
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
    if (!left) {
      // It ended as the person gave up: as if waited for. Its signal is
      // taken, so the next job's wait is that job's own.
      end.WaitDone(fw::PendingCall::kForever);
    } else {
      if (awaited) stillOut_ = fw::CallStillOut{fw::String(method), leftAt};
      Leave(0);  // its worker is still in the call
      if (method.empty()) throw ConnectError(name, u"se dejó de esperar su respuesta");
      throw fw::CallAbandoned(u"Se dejó de esperar la respuesta de " + fw::String(method) +
                              u" del servidor de aplicaciones " + name +
                              u": no se sabe si el servidor hizo el proceso");
    }
  }
  connected_ = outcome->connected;
  for (const fw::String& line : outcome->notes) fw::Trace(line);
  if (outcome->error) std::rethrow_exception(outcome->error);
}

fw::Reply DispatchObject::Invoke(fw::StringView method, std::span<const fw::Argument> args, std::any tag) {
  // The server takes one call at a time: a new one would wait behind the one
  // left unanswered, with nothing to show why.
  if (stillOut_) throw fw::Exception(fw::StillOutText(NameOf(connection_), *stillOut_));
  // Reaching the server again is a step of its own: giving up there sends
  // nothing, and is no call of unknown outcome.
  if (!connected_) Run([](Session& s) { s.Connect(); }, {}, {});
  auto job = std::make_shared<CallJob>(method, args, std::move(tag));
  Run([job](Session& s) { s.Call(*job); }, method,
      [job] { return fw::LateAnswer{{}, 0, std::move(job->tag), std::move(job->reply), {}}; });
  return std::move(job->reply);
}

Blanket DispatchObject::QueryBlanket() {
  auto blanket = std::make_shared<Blanket>();
  Run([blanket](Session& s) { *blanket = s.QueryBlanket(); }, {}, {});
  return *blanket;
}

void DropAllServers() {
  for (DispatchObject* object : LiveObjects()) object->Drop();
}

}  // namespace remote::win32
