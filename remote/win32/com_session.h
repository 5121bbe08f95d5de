// Windows only: what the worker thread keeps of a connection (the server's
// class, the protected proxy) and the late-bound call it makes on it.
#pragma once

#include <any>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "framework/automation.h"
#include "platform/win32/com_owners.h"

namespace remote::win32 {

using os::win32::ComPtr;
using os::win32::ScopedVariant;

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

// The name the texts give the server: its ProgID, else its class identifier.
fw::String NameOf(const fw::ConnectionSettings& connection);

// The error of a connection that cannot be made, and why.
fw::Exception ConnectError(const fw::String& server, const fw::String& why);

// One call, owned by its job from the call on: the caller's arguments may be
// gone by the time a call given up returns. Made on the GUI thread, which
// converts each argument to a VARIANT once; the worker's call reads what
// comes back into reply once and releases the VARIANTs there.
struct CallJob {
  CallJob(fw::StringView method, std::span<const fw::Argument> args, std::any tag);

  struct Passing {
    bool bstr = false;
    fw::ReadBack back = fw::ReadBack::Whole;
    std::size_t leading = 0;
  };
  fw::String method;
  std::vector<ScopedVariant> values;  // a BSTR argument's as VT_BSTR
  std::vector<Passing> passing;       // each argument's, by position
  std::any tag;                       // the caller's, for the late answer
  fw::Reply reply;                    // once the call has answered
};

// Made on the GUI thread from copies of the connection's settings; after
// that only the worker touches it, and its last reference goes there too.
class Session {
 public:
  explicit Session(const fw::ConnectionSettings& connection);

  // Activates the server and protects its proxy, unless that is done.
  // Raises fw::Exception naming the server when it cannot.
  void Connect();
  // GetIDsOfNames for the method, then Invoke with every argument by
  // reference (the first argument last in rgvarg); fills job.reply. See
  // DispatchObject::Invoke for what it raises.
  void Call(CallJob& job);
  Blanket QueryBlanket();

  bool Connected() const { return static_cast<bool>(dispatch_); }
  // What the developer log should hear of the last job.
  std::vector<fw::String> TakeNotes() { return std::exchange(notes_, {}); }

 private:
  CLSID Class() const;
  void Protect(IDispatch* proxy);
  fw::String CallText(fw::StringView method, const fw::String& description) const;
  // A failure of the call; the interface is dropped when the server is gone.
  fw::Exception CallError(fw::StringView method, HRESULT hr, const fw::String& description);

  fw::String guid_, progId_, computer_, name_;
  ComPtr<IDispatch> dispatch_;
  std::vector<fw::String> notes_;
};

}  // namespace remote::win32
