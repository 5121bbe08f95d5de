// Windows only: the framework's variants to and from VARIANT. The only place
// where the two meet.
#pragma once

#include "framework/variant.h"
#include "platform/win32/com_owners.h"

namespace remote::win32 {

// COM's owners come from the platform.
using os::win32::ComPtr;
using os::win32::FromWide;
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

// What a caller that reads only element 0 gets back: a one-element array of
// element 0 as text, from an array of any element type, also by reference,
// taken at index 0 of the array's own bounds; an empty array when index 0 is
// outside them; Empty when the value holds no array. No other element is
// looked at. Element 0 converts as FromVariant and the framework's text
// conversion do; integers the framework has no type for become their
// digits. Raises fw::Exception when element 0 has no text (an object, an
// error code, a nested array).
fw::Variant FirstElementText(const VARIANT& value);

}  // namespace remote::win32
