// Windows only: the server's dispatch interface as a framework automation
// object, and the activation of the server over COM.
#pragma once

#include <memory>

#include "framework/automation.h"
#include "remote/win32/com_owners.h"

namespace host {
class TDCOMConnection;
}

namespace remote::win32 {

// Where a server lives: its class and, when not this machine, the computer.
struct ServerAddress {
  CLSID clsid{};
  fw::String computer;  // empty: this machine
  fw::String name;      // for messages
};

// The class of the connection's ServerGUID, or of its ProgID when the GUID
// is empty. Raises fw::Exception when neither names a class.
ServerAddress AddressOf(const host::TDCOMConnection& connection);

// Enters the calling thread into a single-threaded apartment unless the host
// already put it into one; LeaveApartment undoes only what this did.
void EnterApartment();
void LeaveApartment();

class DispatchObject : public fw::AutomationObject {
 public:
  // Creates the server object; raises fw::Exception when it cannot.
  static std::shared_ptr<DispatchObject> Connect(ServerAddress address);

  DispatchObject(ServerAddress address, ComPtr<IDispatch> dispatch);
  ~DispatchObject() override;

  // GetIDsOfNames for the name, then Invoke as a method with every argument
  // by reference (the first argument last in rgvarg). Copies back what the
  // server changed; the result comes back as an Integer (VariantChangeType
  // to VT_I4). A failed call raises fw::Exception naming the method and the
  // server's description and leaves the arguments as they were. When the
  // server has gone away the interface is dropped and the next call
  // connects anew (the failed call itself is never repeated).
  fw::Variant Invoke(fw::StringView method, std::span<const fw::ByRef> args) override;

  IDispatch* Interface() const { return dispatch_.get(); }
  // Releases the interface; the next call connects anew.
  void Drop() { dispatch_.reset(); }

 private:
  ServerAddress address_;
  ComPtr<IDispatch> dispatch_;
};

// Releases the interface of every live DispatchObject (run before the
// apartment is left).
void DropAllServers();

}  // namespace remote::win32
