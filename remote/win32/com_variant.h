// Windows only: the framework's variants to and from VARIANT. The only place
// where the two meet.
#pragma once

#include <cstddef>

#include "framework/variant.h"
#include "platform/win32/com_owners.h"

namespace remote::win32 {

// COM's owners come from the platform.
using os::win32::ComPtr;
using os::win32::FromWide;
using os::win32::RaiseIfFailed;
using os::win32::ScopedBstr;
using os::win32::ScopedSafeArray;
using os::win32::ScopedVariant;
using os::win32::VariantArrayLock;

// Integer VT_I4, Double VT_R8, Date VT_DATE, String VT_BSTR, Array a
// one-dimensional zero-based SAFEARRAY of VARIANT, Empty VT_EMPTY.
ScopedVariant ToVariant(const fw::Variant& value);

// Follows VT_BYREF; small integers and Booleans become Integer, VT_R4,
// currency and decimals Double; an array of VARIANT of any lower bound
// becomes a zero-based Array. Raises fw::Exception for any other type.
fw::Variant FromVariant(const VARIANT& value);

// What a caller that reads only the leading elements gets back: an array
// of the first `count` elements as text, counted from the array's own lower
// bound, as many as the array holds (none when the value holds no array),
// from a one-dimensional array of any element type, also by reference. No
// other element is looked at, and with a count of 0 not even the array's
// shape. An element converts as FromVariant and the framework's text
// conversion do; integers the framework has no type for become their
// digits. Raises fw::Exception when an element read has no text (an object,
// an error code, a nested array).
fw::Variant LeadingTexts(const VARIANT& value, std::size_t count);

}  // namespace remote::win32
