// Late binding: an automation object whose methods are found by name and
// invoked with positional arguments passed by reference.
#pragma once

#include <exception>
#include <functional>
#include <span>
#include <vector>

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

// The call went out and no answer came back: the server may or may not
// have done the work (its process ended during the call, the connection
// broke). Never repeat such a call without asking.
class CallOutcomeUnknown : public Exception {
 public:
  using Exception::Exception;
};

// The person gave up waiting for the answer: an outcome unknown too. The
// answer may still come (LateAnswer).
class CallAbandoned : public CallOutcomeUnknown {
 public:
  using CallOutcomeUnknown::CallOutcomeUnknown;
};

// The answer of a call whose wait the person gave up, once it has come.
struct LateAnswer {
  String method;
  DateTime leftAt = 0;  // when the person stopped waiting
  // Each argument as the call left it, by position: a variant argument in
  // variants (the request unchanged, as it was sent), a string one in
  // strings.
  std::vector<Variant> variants;
  std::vector<String> strings;
  Variant result;
  // Set when the call failed; an CallOutcomeUnknown when its outcome is
  // unknown still.
  std::exception_ptr error;
};

// What a connection to an automation server is set with: where the server
// lives, how long a call waits before the person may stop waiting, and who
// hears late answers. The connection component holds it; the platform's
// activation reads it, for as long as the object it made lives.
struct ConnectionSettings {
  String ServerGUID;    // class identifier, registry format
  String ServerName;    // ProgID
  String Machine;  // empty: this machine
  // How long a call waits before the person is offered to stop waiting, and
  // again after each choice to go on.
  unsigned BusyDelayMs = 8000;
  // Runs on the GUI thread, once no event handler is running, with the
  // answer of a call given up while the object that made it lives.
  std::function<void(const LateAnswer&)> OnLateAnswer;
};

class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  // Looks the method up by name and invokes it; the callee may change every
  // argument. Returns the method's result; raises Exception when the method
  // cannot be found or called, or the object raised an error (nothing was
  // done, or the object said what it did), CallOutcomeUnknown when the call
  // went out and no answer can come, and CallAbandoned when the wait for the
  // answer was given up.
  virtual Variant Invoke(StringView method, std::span<const ByRef> args) = 0;
};

}  // namespace fw
