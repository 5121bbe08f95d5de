// Windows only: the server's dispatch interface as a framework automation
// object. The server is reached and called on a worker thread of the
// connection; the GUI thread waits for it through the user interface in
// place (fw::Ui::WaitForServer).
#pragma once

#include <memory>
#include <optional>

#include "framework/automation.h"
#include "framework/forms.h"
#include "platform/win32/owners.h"
#include "remote/win32/com_session.h"
#include "remote/win32/com_worker.h"

namespace remote::win32 {

class DispatchObject : public fw::AutomationObject, public std::enable_shared_from_this<DispatchObject> {
 public:
  // Starts the connection's worker and reaches the server on it; raises
  // fw::Exception when it cannot. The settings outlive the object and are
  // read afresh at each call.
  static std::shared_ptr<DispatchObject> Connect(const fw::ConnectionSettings& connection);

  explicit DispatchObject(const fw::ConnectionSettings& connection);
  ~DispatchObject() override;

  // On the worker: GetIDsOfNames for the name, then Invoke as a method with
  // every argument by reference (the first argument last in rgvarg), each
  // converted once to a VARIANT here. What the server left in each comes
  // back in the reply as its ReadBack asks; the result comes back as an
  // Integer (VariantChangeType to VT_I4). A failed call raises
  // fw::Exception naming the method, the server and the cause. When the
  // server has gone away the interface is dropped and the next call
  // connects anew (the failed call itself is never repeated); a failure
  // after the call went out that leaves open whether the server ran it
  // raises fw::CallOutcomeUnknown. When the person stops waiting, raises
  // fw::CallAbandoned; the worker is left to receive the answer, which goes
  // with the tag to the connection's OnLateAnswer (from the GUI thread's
  // loop, once no handler runs), and until it has come the call is
  // StillOut and every call raises at once that the server has not
  // answered yet.
  fw::Reply Invoke(fw::StringView method, std::span<const fw::Argument> args, std::any tag = {}) override;
  std::optional<fw::CallStillOut> StillOut() const override { return stillOut_; }

  // Tests: the blanket of the worker's proxy.
  Blanket QueryBlanket();
  // Releases the interface on the worker (waiting a moment for that) and
  // lets the worker go; the next call starts anew.
  void Drop();

 private:
  // What a call left unanswered brings back, read on the worker once it ends.
  using LateReader = std::function<fw::LateAnswer()>;
  // Runs work on the worker and waits; `method` is what the busy box names
  // (empty while reaching the server). Given up, `late` (when there is one)
  // reads the job's answer for OnLateAnswer.
  void Run(std::function<void(Session&)> work, fw::StringView method, LateReader late);
  // What the worker runs once a call left unanswered at leftAt ends.
  std::function<void(std::exception_ptr)> LateDelivery(fw::String method, fw::DateTime leftAt, LateReader read);
  // Drop, waiting at most waitMs for the release.
  void Leave(DWORD waitMs);
  static constexpr DWORD kReleaseWaitMs = 2000;

  const fw::ConnectionSettings& connection_;
  std::shared_ptr<Worker> worker_;
  std::shared_ptr<Session> session_;  // touched by the worker only, released there
  // Set when the worker's job ends (one job at a time); shared with the jobs.
  std::shared_ptr<os::win32::UniqueKernelHandle> done_;
  bool connected_ = false;                    // as the last job left it
  std::optional<fw::CallStillOut> stillOut_;  // a call given up whose answer has not come
  std::unique_ptr<fw::Mailbox> mailbox_;      // for late answers, opened at the first
};

// Drops every live DispatchObject (run at stop).
void DropAllServers();

}  // namespace remote::win32
