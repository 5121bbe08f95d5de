// Windows only: move-only owners of the COM resources a late-bound call uses
// (BSTR, VARIANT, SAFEARRAY, an interface pointer), and the thread's
// apartment. BSTR, SAFEARRAY and interface pointers are handles of
// os::win32::Unique (platform/win32/owners.h); a VARIANT is held by value.
// Owners take the standard library's casing. Same verbs on each:
//   get()      the raw value, still owned here;
//   reset(x)   frees what is held and adopts x;
//   release()  gives up ownership and returns the raw value;
//   receive()  the address for an out-parameter; the owner must be empty.
// adopt(x) takes ownership of x; copy(x) leaves x with the caller and owns a
// duplicate. Do not hand a borrowed BSTR or VARIANT to adopt. Beside them,
// the check after a COM call (RaiseIfFailed).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cassert>
#include <concepts>
#include <span>
#include <string_view>
#include <utility>

#include "framework/exception.h"
#include "framework/text.h"
#include "platform/win32/owners.h"
#include "platform/win32/wide.h"

namespace os::win32 {

// The check after a COM call: nothing when hr is a success code; otherwise
// raises fw::Exception with the text, or what failure(hr) makes (an
// exception object, built only then).
inline void RaiseIfFailed(HRESULT hr, fw::StringView text) {
  if (FAILED(hr)) throw fw::Exception(fw::String(text));
}
template <class Failure>
  requires std::invocable<Failure&, HRESULT>
void RaiseIfFailed(HRESULT hr, Failure&& failure) {
  if (FAILED(hr)) throw failure(hr);
}

class ScopedBstr : public os::win32::Unique<BSTR, &SysFreeString> {
 public:
  using Unique::Unique;
  static ScopedBstr adopt(BSTR b) { return ScopedBstr(b); }
  // Raises fw::Exception when out of memory.
  static ScopedBstr copy(fw::StringView text) {
    ScopedBstr s(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size())));
    if (!s && !text.empty()) throw fw::Exception(u"Memoria insuficiente para un texto de automatización");
    return s;
  }

  // The address of the held BSTR for a VT_BYREF|VT_BSTR argument: the callee
  // may free it and store another, which this owner then owns.
  BSTR* ref() { return inout(); }
  // A null BSTR is the empty text.
  fw::String text() const { return get() ? FromWide(get(), SysStringLen(get())) : fw::String(); }
};

class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&v_); }
  ~ScopedVariant() { reset(); }
  ScopedVariant(ScopedVariant&& o) noexcept : v_(o.release()) {}
  ScopedVariant& operator=(ScopedVariant&& o) noexcept {
    if (this != &o) {
      reset();
      v_ = o.release();
    }
    return *this;
  }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;

  // Takes the contents of v; v is left VT_EMPTY.
  static ScopedVariant adopt(VARIANT& v) {
    ScopedVariant s;
    s.v_ = v;
    VariantInit(&v);
    return s;
  }
  // Deep copy (VariantCopy: a BSTR or SAFEARRAY is duplicated).
  static ScopedVariant copy(const VARIANT& v) {
    ScopedVariant s;
    RaiseIfFailed(VariantCopy(&s.v_, const_cast<VARIANT*>(&v)),
                  u"No se puede copiar una variante de automatización");
    return s;
  }

  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }
  VARTYPE type() const { return V_VT(&v_); }
  // Frees what is held and adopts v (v is left VT_EMPTY).
  void reset() { VariantClear(&v_); }
  void reset(VARIANT& v) {
    reset();
    v_ = v;
    VariantInit(&v);
  }
  [[nodiscard]] VARIANT release() {
    VARIANT v = v_;
    VariantInit(&v_);
    return v;
  }
  VARIANT* receive() {
    assert(V_VT(&v_) == VT_EMPTY);
    return &v_;
  }

 private:
  VARIANT v_;
};
// An array of owners passes as an array of VARIANT.
static_assert(sizeof(ScopedVariant) == sizeof(VARIANT));

class ScopedSafeArray : public os::win32::Unique<SAFEARRAY*, &SafeArrayDestroy> {
 public:
  using Unique::Unique;
  static ScopedSafeArray adopt(SAFEARRAY* a) { return ScopedSafeArray(a); }
  static ScopedSafeArray copy(SAFEARRAY* a) {
    ScopedSafeArray s;
    if (a) RaiseIfFailed(SafeArrayCopy(a, s.receive()), u"No se puede copiar un arreglo de automatización");
    return s;
  }
  // A one-dimensional, zero-based array of n empty VARIANTs.
  static ScopedSafeArray of_variants(ULONG n) {
    ScopedSafeArray s(SafeArrayCreateVector(VT_VARIANT, 0, n));
    if (!s) throw fw::Exception(u"Memoria insuficiente para un arreglo de automatización");
    return s;
  }
};

// The elements of a one-dimensional array of VARIANT, locked while this
// lives. Raises fw::Exception when the array has another shape or type.
class VariantArrayLock {
 public:
  explicit VariantArrayLock(SAFEARRAY* a) : a_(a) {
    VARTYPE vt = VT_EMPTY;
    if (!a_ || SafeArrayGetDim(a_) != 1 || FAILED(SafeArrayGetVartype(a_, &vt)) || vt != VT_VARIANT)
      throw fw::Exception(u"El arreglo de automatización no es un arreglo de variantes de una dimensión");
    RaiseIfFailed(SafeArrayAccessData(a_, reinterpret_cast<void**>(&data_)),
                  u"No se puede leer el arreglo de automatización");
    count_ = a_->rgsabound[0].cElements;
  }
  ~VariantArrayLock() { SafeArrayUnaccessData(a_); }
  VariantArrayLock(const VariantArrayLock&) = delete;
  VariantArrayLock& operator=(const VariantArrayLock&) = delete;

  std::span<VARIANT> elements() const { return {data_, count_}; }

 private:
  SAFEARRAY* a_;
  VARIANT* data_ = nullptr;
  std::size_t count_ = 0;
};

template <class T>
void ReleaseInterface(T* p) {
  p->Release();
}

template <class T>
class ComPtr : public os::win32::Unique<T*, &ReleaseInterface<T>> {
  using Base = os::win32::Unique<T*, &ReleaseInterface<T>>;

 public:
  using Base::Base;
  // Takes over the caller's reference.
  static ComPtr adopt(T* p) { return ComPtr(p); }
  // Adds a reference of its own.
  static ComPtr copy(T* p) {
    if (p) p->AddRef();
    return ComPtr(p);
  }
  T* operator->() const { return this->get(); }
};

// The calling thread in a COM apartment for the owner's life. It leaves only
// what it entered: a thread already in an apartment of the other kind
// (RPC_E_CHANGED_MODE) keeps it, and the host's own stays as the host made it.
class Apartment {
 public:
  explicit Apartment(DWORD kind) noexcept : entered_(CoInitializeEx(nullptr, kind)) {}
  ~Apartment() {
    if (SUCCEEDED(entered_)) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  HRESULT result() const noexcept { return entered_; }

 private:
  HRESULT entered_;
};

}  // namespace os::win32
