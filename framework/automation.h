// Late binding: an automation object whose methods are found by name and
// invoked with positional arguments passed by reference.
#pragma once

#include <functional>
#include <span>

#include "framework/exception.h"
#include "framework/variant.h"

namespace fw {

// What the caller reads of a by-reference variant once the call returns.
enum class ReadBack {
  Whole,      // every element, converted back
  Nothing,    // left as the caller passed it
  FirstText,  // an array holding only element 0 (index 0 of the array's own
              // bounds) as text, or an empty array when there is none; the
              // other elements are never looked at
};

// One by-reference argument: a variant (VT_BYREF|VT_VARIANT) or a string
// (VT_BYREF|VT_BSTR). Exactly one of the two is set.
struct ByRef {
  Variant* variant = nullptr;
  String* string = nullptr;
  ReadBack back = ReadBack::Whole;
};

// The person gave up waiting for the answer: the call went out and the
// server may or may not have done the work. Never repeat such a call.
class ECallAbandoned : public Exception {
 public:
  using Exception::Exception;
};

// What a connection to an automation server is set with: where the server
// lives, how long a call waits before the person may stop waiting, and where
// the connection's notes go. The connection component holds it; the
// platform's activation reads it, for as long as the object it made lives.
struct ConnectionSettings {
  String ServerGUID;    // class identifier, registry format
  String ServerName;    // ProgID
  String ComputerName;  // empty: this machine
  // How long a call waits before the person is offered to stop waiting, and
  // again after each choice to go on.
  unsigned BusyDelayMs = 8000;
  // Lines for the developer log (what the connection could not secure);
  // empty: nowhere.
  std::function<void(const String&)> OnTrace;
};

class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  // Looks the method up by name and invokes it; the callee may change every
  // argument. Returns the method's result; raises Exception when the method
  // cannot be found or called, or the object raised an error, and
  // ECallAbandoned when the wait for the answer was given up.
  virtual Variant Invoke(StringView method, std::span<const ByRef> args) = 0;
};

}  // namespace fw
