// Windows only: a late-bound client of the reference server written against
// IDispatch alone, so tests can pass each argument in every form a client
// may use, and requests no well-behaved client would build.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <initializer_list>
#include <string>

#include "framework/text.h"
#include "platform/win32/com_owners.h"
#include "remote/server_identity.h"

namespace vouchersrv::tests {

using namespace os::win32;

inline CLSID ServerClsid() {
  CLSID clsid{};
  CLSIDFromString(reinterpret_cast<const wchar_t*>(remote::kServerGUID), &clsid);
  return clsid;
}

// Request elements.
template <class Fill>
ScopedVariant Holding(VARTYPE vt, Fill fill) {
  ScopedVariant s;
  V_VT(s.get()) = vt;
  fill(*s.get());
  return s;
}
inline ScopedVariant I4(LONG v) {
  return Holding(VT_I4, [&](VARIANT& x) { V_I4(&x) = v; });
}
inline ScopedVariant R8(double v) {
  return Holding(VT_R8, [&](VARIANT& x) { V_R8(&x) = v; });
}
inline ScopedVariant Date(double v) {
  return Holding(VT_DATE, [&](VARIANT& x) { V_DATE(&x) = v; });
}
inline ScopedVariant Text(fw::StringView text) {
  return Holding(VT_BSTR, [&](VARIANT& x) { V_BSTR(&x) = ScopedBstr::copy(text).release(); });
}
// A variant holding the array (adopted).
inline ScopedVariant HoldingArray(SAFEARRAY* array, VARTYPE vt = VT_ARRAY | VT_VARIANT) {
  return Holding(vt, [&](VARIANT& x) { V_ARRAY(&x) = array; });
}
// A one-dimensional, zero-based array of variants, copies of the elements.
inline ScopedVariant ArrayOf(std::initializer_list<ScopedVariant> elements) {
  ScopedSafeArray array = ScopedSafeArray::of_variants(static_cast<ULONG>(elements.size()));
  {
    VariantArrayLock lock(array.get());
    std::size_t i = 0;
    for (const ScopedVariant& e : elements) VariantCopy(&lock.elements()[i++], const_cast<VARIANT*>(e.get()));
  }
  return HoldingArray(array.release());
}

// How an argument is passed.
enum class Form {
  VariantRef,  // VT_BYREF|VT_VARIANT to a variant holding the value, as scripts do
  TypedRef,    // VT_BYREF|VT_ARRAY|VT_VARIANT, VT_BYREF|VT_BSTR
  ByValue,
};

struct Reply {
  HRESULT hr = E_FAIL;
  UINT argError = ~0u;
  LONG result = -1;
  fw::String log;  // element 0 of the response
  bool logThere = false;
  fw::String error;
};

class RawClient {
 public:
  // CoCreateInstance of the server's class.
  HRESULT Connect() {
    server_.reset();
    return CoCreateInstance(ServerClsid(), nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(server_.receive()));
  }
  IDispatch* Dispatch() const { return server_.get(); }
  void Drop() { server_.reset(); }

  // What the response argument holds when the call goes out.
  enum class Seed { EmptyArray, Nothing, OneElementArray };

  // Calls the method with the request (a variant holding whatever the test
  // chose) and each argument in its form. The error text goes in as an empty
  // BSTR, or an empty variant.
  Reply Call(const wchar_t* method, const ScopedVariant& request, Form requestForm = Form::VariantRef,
             Form responseForm = Form::VariantRef, Form errorForm = Form::TypedRef, Seed seed = Seed::EmptyArray,
             UINT argCount = 3) const {
    Reply reply;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(method);
    reply.hr = server_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(reply.hr)) return reply;

    ScopedVariant req = ScopedVariant::copy(*request.get());
    ScopedVariant resp = seed == Seed::Nothing      ? ScopedVariant()
                         : seed == Seed::EmptyArray ? ArrayOf({})
                                                    : ArrayOf({Text(u"sin respuesta")});
    ScopedBstr errText = ScopedBstr::copy(u"");
    ScopedVariant errVariant;
    VARIANT args[3];
    for (VARIANT& a : args) VariantInit(&a);
    Pass(args[2], req, requestForm);
    Pass(args[1], resp, responseForm);
    if (errorForm == Form::TypedRef) {
      V_VT(&args[0]) = VT_BYREF | VT_BSTR;
      V_BSTRREF(&args[0]) = errText.ref();
    } else if (errorForm == Form::VariantRef) {
      V_VT(&args[0]) = VT_BYREF | VT_VARIANT;
      V_VARIANTREF(&args[0]) = errVariant.get();
    } else {
      V_VT(&args[0]) = VT_BSTR;
      V_BSTR(&args[0]) = errText.get();
    }
    DISPPARAMS params{args + (3 - argCount), nullptr, argCount, 0};
    ScopedVariant result;
    reply.hr = server_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.get(), nullptr,
                               &reply.argError);
    if (FAILED(reply.hr)) return reply;
    if (result.type() == VT_I4) reply.result = V_I4(result.get());
    if (resp.type() == (VT_ARRAY | VT_VARIANT) && V_ARRAY(resp.get())) {
      VariantArrayLock lock(V_ARRAY(resp.get()));
      if (!lock.elements().empty() && V_VT(&lock.elements()[0]) == VT_BSTR) {
        reply.logThere = true;
        reply.log = ScopedBstrText(V_BSTR(&lock.elements()[0]));
      }
    }
    reply.error = errorForm == Form::VariantRef
                      ? (errVariant.type() == VT_BSTR ? ScopedBstrText(V_BSTR(errVariant.get())) : u"(no es un texto)")
                      : errText.text();
    return reply;
  }

 private:
  static fw::String ScopedBstrText(BSTR b) {
    return b ? fw::String(reinterpret_cast<const char16_t*>(b), SysStringLen(b)) : fw::String();
  }
  static void Pass(VARIANT& arg, ScopedVariant& holder, Form form) {
    if (form == Form::VariantRef) {
      V_VT(&arg) = VT_BYREF | VT_VARIANT;
      V_VARIANTREF(&arg) = holder.get();
    } else if (form == Form::TypedRef) {
      V_VT(&arg) = VT_BYREF | VT_ARRAY | VT_VARIANT;
      V_ARRAYREF(&arg) = &V_ARRAY(holder.get());
    } else {
      arg = *holder.get();  // borrowed: the holder frees it
    }
  }

  ComPtr<IDispatch> server_;
};

}  // namespace vouchersrv::tests
