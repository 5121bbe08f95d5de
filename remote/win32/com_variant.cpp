// Windows only: conversion between fw::Variant and VARIANT.
#include "remote/win32/com_variant.h"

#include <string>

namespace remote::win32 {

ScopedVariant ToVariant(const fw::Variant& value) {
  ScopedVariant out;
  VARIANT* v = out.get();
  switch (value.Type()) {
    case fw::VariantType::Empty: break;
    case fw::VariantType::Integer:
      V_VT(v) = VT_I4;
      V_I4(v) = *value.Get<std::int32_t>();
      break;
    case fw::VariantType::Double:
      V_VT(v) = VT_R8;
      V_R8(v) = *value.Get<double>();
      break;
    case fw::VariantType::Date:
      V_VT(v) = VT_DATE;
      V_DATE(v) = value.Get<fw::AutomationDate>()->value;
      break;
    case fw::VariantType::String:
      V_BSTR(v) = ScopedBstr::copy(*value.Get<fw::String>()).release();
      V_VT(v) = VT_BSTR;
      break;
    case fw::VariantType::Array: {
      const fw::VariantArray& items = value.Array();
      ScopedSafeArray array = ScopedSafeArray::of_variants(static_cast<ULONG>(items.size()));
      {
        VariantArrayLock lock(array.get());
        auto slots = lock.elements();
        for (std::size_t i = 0; i < items.size(); ++i) {
          ScopedVariant item = ToVariant(items[i]);
          slots[i] = item.release();  // the slot was VT_EMPTY: nothing to free
        }
      }
      V_ARRAY(v) = array.release();
      V_VT(v) = VT_ARRAY | VT_VARIANT;
      break;
    }
  }
  return out;
}

namespace {
fw::Variant Changed(const VARIANT& value, VARTYPE to) {
  ScopedVariant converted;
  if (FAILED(VariantChangeType(converted.get(), const_cast<VARIANT*>(&value), 0, to)))
    throw fw::Exception(u"No se puede convertir la variante de tipo " + fw::IntegerToText(V_VT(&value)));
  return to == VT_I4 ? fw::Variant(static_cast<std::int32_t>(V_I4(converted.get())))
                     : fw::Variant(V_R8(converted.get()));
}

fw::Variant FromArray(SAFEARRAY* array) {
  VariantArrayLock lock(array);
  fw::VariantArray items;
  items.reserve(lock.elements().size());
  for (const VARIANT& item : lock.elements()) items.push_back(FromVariant(item));
  return fw::Variant(std::move(items));
}
}  // namespace

fw::Variant FromVariant(const VARIANT& value) {
  const VARTYPE vt = V_VT(&value);
  if (vt == (VT_BYREF | VT_VARIANT)) {
    if (!V_VARIANTREF(&value)) return fw::Variant();
    return FromVariant(*V_VARIANTREF(&value));
  }
  if (vt == (VT_ARRAY | VT_VARIANT)) return V_ARRAY(&value) ? FromArray(V_ARRAY(&value)) : fw::Variant();
  if (vt == (VT_BYREF | VT_ARRAY | VT_VARIANT))
    return V_ARRAYREF(&value) && *V_ARRAYREF(&value) ? FromArray(*V_ARRAYREF(&value)) : fw::Variant();
  if (vt == (VT_BYREF | VT_BSTR)) {
    BSTR b = V_BSTRREF(&value) ? *V_BSTRREF(&value) : nullptr;
    return b ? fw::Variant(FromWide(b, SysStringLen(b))) : fw::Variant(fw::String());
  }
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return fw::Variant();
    case VT_I4: return fw::Variant(static_cast<std::int32_t>(V_I4(&value)));
    case VT_R8: return fw::Variant(V_R8(&value));
    case VT_DATE: return fw::Variant(fw::AutomationDate{V_DATE(&value)});
    case VT_BSTR:
      return V_BSTR(&value) ? fw::Variant(FromWide(V_BSTR(&value), SysStringLen(V_BSTR(&value))))
                            : fw::Variant(fw::String());
    case VT_I1:
    case VT_I2:
    case VT_UI1:
    case VT_UI2:
    case VT_BOOL:
    case VT_INT: return Changed(value, VT_I4);
    case VT_R4:
    case VT_CY:
    case VT_DECIMAL: return Changed(value, VT_R8);
    default: break;
  }
  if (vt & VT_BYREF) {
    // Any other by-reference scalar: read through a by-value copy.
    ScopedVariant copy;
    if (SUCCEEDED(VariantCopyInd(copy.get(), const_cast<VARIANT*>(&value)))) return FromVariant(*copy.get());
  }
  throw fw::Exception(u"Tipo de variante no admitido: " + fw::IntegerToText(vt));
}

namespace {

// The text of one scalar value.
fw::String TextOf(const VARIANT& value) {
  if (V_VT(&value) & VT_BYREF) {
    ScopedVariant copy;
    if (FAILED(VariantCopyInd(copy.get(), const_cast<VARIANT*>(&value))))
      throw fw::Exception(u"Tipo de variante no admitido: " + fw::IntegerToText(V_VT(&value)));
    return TextOf(*copy.get());
  }
  switch (V_VT(&value)) {
    case VT_UI4: return fw::FromUtf8(std::to_string(V_UI4(&value)));
    case VT_UINT: return fw::FromUtf8(std::to_string(V_UINT(&value)));
    case VT_I8: return fw::FromUtf8(std::to_string(V_I8(&value)));
    case VT_UI8: return fw::FromUtf8(std::to_string(V_UI8(&value)));
    default: return FromVariant(value).AsText();
  }
}

VARTYPE ElementType(SAFEARRAY* array) {
  VARTYPE vt = VT_EMPTY;
  if (SUCCEEDED(SafeArrayGetVartype(array, &vt))) return vt;
  if (array->fFeatures & FADF_VARIANT) return VT_VARIANT;
  if (array->fFeatures & FADF_BSTR) return VT_BSTR;
  return VT_EMPTY;
}

bool Readable(VARTYPE vt) {
  switch (vt) {
    case VT_VARIANT: case VT_BSTR:
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL: return true;
    default: return false;
  }
}

// Element `index` of an array of vt (Readable), copied into `element`.
HRESULT ReadElement(SAFEARRAY* array, VARTYPE vt, LONG index, ScopedVariant& element) {
  VARIANT* v = element.get();
  if (vt == VT_VARIANT) return SafeArrayGetElement(array, &index, v);
  if (vt == VT_BSTR) {
    BSTR text = nullptr;
    const HRESULT hr = SafeArrayGetElement(array, &index, &text);
    if (SUCCEEDED(hr)) {
      V_BSTR(v) = text;  // a copy, now owned here
      V_VT(v) = VT_BSTR;
    }
    return hr;
  }
  // A plain scalar: the element is copied into the value's union.
  if (SafeArrayGetElemsize(array) > sizeof(V_UI8(v))) return E_UNEXPECTED;
  const HRESULT hr = SafeArrayGetElement(array, &index, &V_UI8(v));
  if (SUCCEEDED(hr)) V_VT(v) = vt;
  return hr;
}

}  // namespace

fw::Variant LeadingTexts(const VARIANT& value, std::size_t count) {
  const VARIANT* v = &value;
  while (v && V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
  SAFEARRAY* array = nullptr;
  if (v && (V_VT(v) & VT_ARRAY)) array = V_VT(v) & VT_BYREF ? (V_ARRAYREF(v) ? *V_ARRAYREF(v) : nullptr) : V_ARRAY(v);
  if (!array || count == 0) return fw::ArrayVariant({});
  if (SafeArrayGetDim(array) != 1) throw fw::Exception(u"La respuesta no es un arreglo de una dimensión");
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)) || upper < lower)
    return fw::ArrayVariant({});
  const auto held = static_cast<std::size_t>(static_cast<long long>(upper) - lower + 1);
  const std::size_t n = count < held ? count : held;
  const VARTYPE vt = ElementType(array);
  if (!Readable(vt))
    throw fw::Exception(u"Tipo de variante no admitido en los elementos de la respuesta: arreglo de " +
                        fw::IntegerToText(vt));
  fw::VariantArray texts;
  texts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ScopedVariant element;
    RaiseIfFailed(ReadElement(array, vt, lower + static_cast<LONG>(i), element), [i](HRESULT) {
      return fw::Exception(u"No se puede leer el elemento " + fw::IntegerToText(static_cast<std::int32_t>(i)) +
                           u" de la respuesta");
    });
    texts.push_back(fw::Variant(TextOf(*element.get())));
  }
  return fw::ArrayVariant(std::move(texts));
}

}  // namespace remote::win32
