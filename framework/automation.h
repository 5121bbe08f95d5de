// Late binding: an automation object whose methods are found by name and
// invoked with positional arguments passed by reference.
#pragma once

#include <span>

#include "framework/variant.h"

namespace fw {

// One by-reference argument: a variant (VT_BYREF|VT_VARIANT) or a string
// (VT_BYREF|VT_BSTR). Exactly one of the two is set.
struct ByRef {
  Variant* variant = nullptr;
  String* string = nullptr;
};

class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  // Looks the method up by name and invokes it; the callee may change every
  // argument. Returns the method's result; raises Exception when the method
  // cannot be found or called, or the object raised an error.
  virtual Variant Invoke(StringView method, std::span<const ByRef> args) = 0;
};

}  // namespace fw
