// Windows only: the server's dispatch interface as a framework automation
// object. The server is reached and called on a worker thread of the
// connection; the GUI thread waits for it (com_wait.h).
#pragma once

#include <memory>

#include "framework/automation.h"
#include "remote/win32/com_owners.h"
#include "remote/win32/com_worker.h"

namespace remote::win32 {

// The protection asked of every proxy: packet privacy, and the server may
// identify the caller but not act as the caller.
inline constexpr DWORD kAuthnLevel = RPC_C_AUTHN_LEVEL_PKT_PRIVACY;
inline constexpr DWORD kImpLevel = RPC_C_IMP_LEVEL_IDENTIFY;

// What CoQueryProxyBlanket reads back from the proxy.
struct Blanket {
  HRESULT hr = E_FAIL;
  DWORD authnLevel = 0;
  DWORD impLevel = 0;
};

class DispatchObject : public fw::AutomationObject {
 public:
  // Starts the connection's worker and reaches the server on it; raises
  // fw::Exception when it cannot. The settings outlive the object and are
  // read afresh at each call.
  static std::shared_ptr<DispatchObject> Connect(const fw::ConnectionSettings& connection);

  explicit DispatchObject(const fw::ConnectionSettings& connection);
  ~DispatchObject() override;

  // On the worker: GetIDsOfNames for the name, then Invoke as a method with
  // every argument by reference (the first argument last in rgvarg). What
  // the server changed comes back as each argument's ReadBack asks; the
  // result comes back as an Integer (VariantChangeType to VT_I4). A failed
  // call raises fw::Exception naming the method, the server and the cause,
  // and leaves the arguments as they were. When the server has gone away
  // the interface is dropped and the next call connects anew (the failed
  // call itself is never repeated). When the person stops waiting, raises
  // fw::ECallAbandoned; the worker and its late answer are left behind.
  fw::Variant Invoke(fw::StringView method, std::span<const fw::ByRef> args) override;

  // Tests: the blanket of the worker's proxy.
  Blanket QueryBlanket();
  // Releases the interface on the worker (waiting a moment for that) and
  // lets the worker go; the next call starts anew.
  void Drop();

  struct Session;

 private:
  // Runs work on the worker and waits; `method` is what the busy box names
  // (empty while reaching the server).
  void Run(std::function<void(Session&)> work, fw::StringView method);
  // Drop, waiting at most waitMs for the release.
  void Leave(DWORD waitMs);
  static constexpr DWORD kReleaseWaitMs = 2000;

  const fw::ConnectionSettings& connection_;
  std::shared_ptr<Worker> worker_;
  std::shared_ptr<Session> session_;  // touched by the worker only, released there
  bool connected_ = false;            // as the last job left it
};

// Drops every live DispatchObject (run at stop).
void DropAllServers();

}  // namespace remote::win32
