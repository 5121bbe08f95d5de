// Late binding: an automation object whose methods are found by name and
// invoked with positional arguments passed by reference.
#pragma once

#include <any>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "framework/exception.h"
#include "framework/variant.h"

namespace fw {

// What the caller reads of a by-reference argument once the call returns.
enum class ReadBack {
  Whole,         // every element, converted back
  Nothing,       // an empty variant: what the callee left is never looked at
  LeadingTexts,  // an array of the first `leading` elements (from the array's
                 // own lower bound) as text, as many as there are (none when
                 // the value holds no array); the others are never looked at
};

// One by-reference argument: what goes in, how it is passed, and what of it
// comes back.
struct Argument {
  Variant value;
  // Passed as VT_BYREF|VT_BSTR (value holds its text); otherwise as
  // VT_BYREF|VT_VARIANT.
  bool bstr = false;
  ReadBack back = ReadBack::Whole;
  std::size_t leading = 0;  // for LeadingTexts
};

// What a caller reads back of an argument the callee left holding `value`,
// for an object that holds fw::Variants (the COM layer applies the same rule
// to the VARIANTs it gets back). Raises Exception when an element to be read
// as text has no text.
Variant ReadBackOf(const Argument& argument, const Variant& value);

// What a call returns: its result, and each argument as its ReadBack asks,
// by position (an empty variant for ReadBack::Nothing; a BSTR argument as a
// String).
struct Reply {
  Variant result;
  std::vector<Variant> arguments;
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

// A call whose wait the person gave up and whose answer has not come.
struct CallStillOut {
  String method;
  DateTime leftAt = 0;  // when the person stopped waiting
};
// Why nothing goes while that call is out; `server` names the server, when
// given.
String StillOutText(StringView server, const CallStillOut& out);

// The answer of a call whose wait the person gave up, once it has come.
struct LateAnswer {
  String method;
  DateTime leftAt = 0;  // when the person stopped waiting
  std::any tag;         // what the caller gave the call, unchanged
  Reply reply;          // when the call did not fail
  // Set when the call failed; a CallOutcomeUnknown when its outcome is
  // unknown still.
  std::exception_ptr error;
};

// What a connection to an automation server is set with: where the server
// lives, how long a call waits before the person may stop waiting, and who
// hears late answers. The connection component holds it; the platform's
// activation reads it, for as long as the object it made lives.
struct ConnectionSettings {
  String ServerGUID;  // class identifier, registry format
  String ServerName;  // ProgID
  String Machine;     // empty: this machine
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
  // Looks the method up by name and invokes it with every argument by
  // reference, in order. Raises Exception when the method cannot be found
  // or called, or the object raised an error (nothing was done, or the
  // object said what it did), CallOutcomeUnknown when the call went out and
  // no answer can come, and CallAbandoned when the wait for the answer was
  // given up; the tag then comes back with the late answer.
  virtual Reply Invoke(StringView method, std::span<const Argument> args, std::any tag = {}) = 0;
  // The call given up whose answer has not come yet, if there is one: while
  // there is, every Invoke raises at once, as the server takes one call at
  // a time.
  virtual std::optional<CallStillOut> StillOut() const = 0;
};

}  // namespace fw
