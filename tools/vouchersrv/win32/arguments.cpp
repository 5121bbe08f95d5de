#include "tools/vouchersrv/win32/arguments.h"

#include "tools/vouchersrv/win32/com.h"

namespace vouchersrv::win32 {

namespace {

constexpr VARTYPE kVariantRef = VT_BYREF | VT_VARIANT;

// A reference to a variant may hold another reference to a variant (a
// script passing on a parameter it got by reference); a few levels at most.
VARIANT* Innermost(VARIANT* v) {
  for (int depth = 0; v && V_VT(v) == kVariantRef && depth < 8; ++depth) v = V_VARIANTREF(v);
  return v && V_VT(v) == kVariantRef ? nullptr : v;
}

Element ElementOf(const VARIANT& v) {
  switch (V_VT(&v)) {
    case VT_I4: return IntegerElement(V_I4(&v));
    case VT_R8: return DoubleElement(V_R8(&v));
    case VT_DATE: return DateElement(V_DATE(&v));
    case VT_BSTR: return TextElement(TextOf(V_BSTR(&v)));
    default: return OtherElement(TypeName(V_VT(&v)));
  }
}

// The request's array, or why there is none.
SAFEARRAY* RequestArray(VARIANT& arg, String& malformed) {
  const VARIANT* v = V_VT(&arg) == kVariantRef ? Innermost(V_VARIANTREF(&arg)) : &arg;
  if (!v) {
    malformed = u"la solicitud es una referencia nula";
    return nullptr;
  }
  SAFEARRAY* array = nullptr;
  if (V_VT(v) == (VT_ARRAY | VT_VARIANT)) {
    array = V_ARRAY(v);
  } else if (V_VT(v) == (VT_BYREF | VT_ARRAY | VT_VARIANT)) {
    array = V_ARRAYREF(v) ? *V_ARRAYREF(v) : nullptr;
  } else {
    malformed = u"la solicitud no es un arreglo de variantes sino " + TypeName(V_VT(v));
    return nullptr;
  }
  VARTYPE vt = VT_EMPTY;
  LONG lower = 0;
  if (!array) {
    malformed = u"la solicitud es un arreglo nulo";
  } else if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) || lower != 0) {
    malformed = u"se esperaba un arreglo de una dimensión con límite inferior 0";
  } else if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_VARIANT) {
    malformed = u"la solicitud no es un arreglo de variantes";
  } else {
    return array;
  }
  return nullptr;
}

}  // namespace

String TypeName(VARTYPE vt) {
  static constexpr const char16_t* kNames[] = {
      u"VT_EMPTY", u"VT_NULL",     u"VT_I2",    u"VT_I4",   u"VT_R4",      u"VT_R8",      u"VT_CY",      u"VT_DATE",
      u"VT_BSTR",  u"VT_DISPATCH", u"VT_ERROR", u"VT_BOOL", u"VT_VARIANT", u"VT_UNKNOWN", u"VT_DECIMAL", nullptr,
      u"VT_I1",    u"VT_UI1",      u"VT_UI2",   u"VT_UI4",  u"VT_I8",      u"VT_UI8",     u"VT_INT",     u"VT_UINT"};
  String name;
  if (vt & VT_BYREF) name += u"VT_BYREF|";
  if (vt & VT_ARRAY) name += u"VT_ARRAY|";
  if (vt & VT_VECTOR) name += u"VT_VECTOR|";
  const VARTYPE base = vt & VT_TYPEMASK;
  const char16_t* known = base < std::size(kNames) ? kNames[base] : nullptr;
  return name + (known ? String(known) : u"tipo " + Decimal(base));
}

HRESULT ReadArguments(const DISPPARAMS* params, Arguments& out, UINT* argError) {
  if (!params || params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  auto mismatch = [&](UINT index) {
    if (argError) *argError = index;
    return DISP_E_TYPEMISMATCH;
  };
  // rgvarg holds the arguments last to first.
  VARIANT& request = params->rgvarg[2];
  VARIANT& response = params->rgvarg[1];
  VARIANT& error = params->rgvarg[0];

  if (V_VT(&response) == kVariantRef) {
    out.responseVariant = Innermost(V_VARIANTREF(&response));
  } else if (V_VT(&response) == (VT_BYREF | VT_ARRAY | VT_VARIANT)) {
    out.responseArray = V_ARRAYREF(&response);
  }
  if (!out.responseVariant && !out.responseArray) return mismatch(1);

  if (V_VT(&error) == kVariantRef) {
    out.errorVariant = Innermost(V_VARIANTREF(&error));
  } else if (V_VT(&error) == (VT_BYREF | VT_BSTR)) {
    out.errorText = V_BSTRREF(&error);
  }
  if (!out.errorVariant && !out.errorText) return mismatch(0);

  if (SAFEARRAY* array = RequestArray(request, out.malformed)) {
    const VariantElements elements(array);
    if (!elements.ok()) out.malformed = u"el arreglo de la solicitud no se puede leer";
    for (const VARIANT& e : elements.get()) out.request.push_back(ElementOf(e));
  }
  return S_OK;
}

void WriteResponse(const Arguments& args, const String* log, IUnknown* extra) {
  SafeArray array = SafeArray::of_variants(log ? (extra ? 2 : 1) : 0);
  if (log) {
    Bstr text = Bstr::copy(*log);
    const VariantElements elements(array.get());
    VARIANT& first = elements.get()[0];
    V_VT(&first) = VT_BSTR;
    V_BSTR(&first) = text.release();
    if (extra) {
      VARIANT& second = elements.get()[1];
      V_VT(&second) = VT_UNKNOWN;
      V_UNKNOWN(&second) = extra;
      extra->AddRef();
    }
  }
  if (args.responseArray) {
    // The callee of an [in, out] array reference frees what came in.
    SafeArray old = SafeArray::adopt(*args.responseArray);
    *args.responseArray = array.release();
    return;
  }
  VariantClear(args.responseVariant);
  V_VT(args.responseVariant) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(args.responseVariant) = array.release();
}

void WriteError(const Arguments& args, const String& text) {
  Bstr copy = Bstr::copy(text);
  if (args.errorText) {
    Bstr old = Bstr::adopt(*args.errorText);
    *args.errorText = copy.release();
    return;
  }
  VariantClear(args.errorVariant);
  V_VT(args.errorVariant) = VT_BSTR;
  V_BSTR(args.errorVariant) = copy.release();
}

}  // namespace vouchersrv::win32
