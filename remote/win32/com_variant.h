// Windows only: the framework's variants to and from VARIANT. The only place
// where the two meet.
#pragma once

#include "framework/variant.h"
#include "remote/win32/com_owners.h"

namespace remote::win32 {

// Integer VT_I4, Double VT_R8, Date VT_DATE, String VT_BSTR, Array a
// one-dimensional zero-based SAFEARRAY of VARIANT, Empty VT_EMPTY.
ScopedVariant ToVariant(const fw::Variant& value);

// Follows VT_BYREF; small integers and Booleans become Integer, VT_R4,
// currency and decimals Double; an array of VARIANT of any lower bound
// becomes a zero-based Array. Raises fw::Exception for any other type.
fw::Variant FromVariant(const VARIANT& value);

}  // namespace remote::win32
