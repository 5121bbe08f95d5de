// Windows only: move-only owners of the COM resources a late-bound call uses
// (BSTR, VARIANT, SAFEARRAY, an interface pointer). Same verbs on each:
//   get()      the raw value, still owned here;
//   reset(x)   frees what is held and adopts x;
//   release()  gives up ownership and returns the raw value;
//   receive()  the address for an out-parameter; the owner must be empty.
// Adopt(x) takes ownership of x; Copy(x) leaves x with the caller and owns a
// duplicate. Do not hand a borrowed BSTR or VARIANT to Adopt.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cassert>
#include <span>
#include <string_view>
#include <utility>

#include "framework/exception.h"
#include "framework/text.h"

namespace remote::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* Wide(fw::StringView s) { return reinterpret_cast<const wchar_t*>(s.data()); }
inline fw::String FromWide(const wchar_t* s, std::size_t n) {
  return fw::String(reinterpret_cast<const char16_t*>(s), n);
}

class ScopedBstr {
 public:
  ScopedBstr() = default;
  ~ScopedBstr() { reset(); }
  ScopedBstr(ScopedBstr&& o) noexcept : b_(o.release()) {}
  ScopedBstr& operator=(ScopedBstr&& o) noexcept {
    reset(o.release());
    return *this;
  }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;

  static ScopedBstr Adopt(BSTR b) {
    ScopedBstr s;
    s.b_ = b;
    return s;
  }
  // Raises fw::Exception when out of memory.
  static ScopedBstr Copy(fw::StringView text) {
    ScopedBstr s;
    s.b_ = SysAllocStringLen(Wide(text), static_cast<UINT>(text.size()));
    if (!s.b_ && !text.empty()) throw fw::Exception(u"Memoria insuficiente para un texto de automatización");
    return s;
  }

  BSTR get() const { return b_; }
  void reset(BSTR b = nullptr) {
    if (b_ && b_ != b) SysFreeString(b_);
    b_ = b;
  }
  [[nodiscard]] BSTR release() { return std::exchange(b_, nullptr); }
  BSTR* receive() {
    assert(!b_);
    return &b_;
  }
  // The address of the held BSTR for a VT_BYREF|VT_BSTR argument: the callee
  // may free it and store another, which this owner then owns.
  BSTR* ref() { return &b_; }
  // A null BSTR is the empty text.
  fw::String Text() const { return b_ ? FromWide(b_, SysStringLen(b_)) : fw::String(); }

 private:
  BSTR b_ = nullptr;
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
  static ScopedVariant Adopt(VARIANT& v) {
    ScopedVariant s;
    s.v_ = v;
    VariantInit(&v);
    return s;
  }
  // Deep copy (VariantCopy: a BSTR or SAFEARRAY is duplicated).
  static ScopedVariant Copy(const VARIANT& v) {
    ScopedVariant s;
    const HRESULT hr = VariantCopy(&s.v_, const_cast<VARIANT*>(&v));
    if (FAILED(hr)) throw fw::Exception(u"No se puede copiar una variante de automatización");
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

class ScopedSafeArray {
 public:
  ScopedSafeArray() = default;
  ~ScopedSafeArray() { reset(); }
  ScopedSafeArray(ScopedSafeArray&& o) noexcept : a_(o.release()) {}
  ScopedSafeArray& operator=(ScopedSafeArray&& o) noexcept {
    reset(o.release());
    return *this;
  }
  ScopedSafeArray(const ScopedSafeArray&) = delete;
  ScopedSafeArray& operator=(const ScopedSafeArray&) = delete;

  static ScopedSafeArray Adopt(SAFEARRAY* a) {
    ScopedSafeArray s;
    s.a_ = a;
    return s;
  }
  static ScopedSafeArray Copy(SAFEARRAY* a) {
    ScopedSafeArray s;
    if (a && FAILED(SafeArrayCopy(a, &s.a_))) throw fw::Exception(u"No se puede copiar un arreglo de automatización");
    return s;
  }
  // A one-dimensional, zero-based array of n empty VARIANTs.
  static ScopedSafeArray OfVariants(ULONG n) {
    ScopedSafeArray s;
    s.a_ = SafeArrayCreateVector(VT_VARIANT, 0, n);
    if (!s.a_) throw fw::Exception(u"Memoria insuficiente para un arreglo de automatización");
    return s;
  }

  SAFEARRAY* get() const { return a_; }
  void reset(SAFEARRAY* a = nullptr) {
    if (a_ && a_ != a) SafeArrayDestroy(a_);
    a_ = a;
  }
  [[nodiscard]] SAFEARRAY* release() { return std::exchange(a_, nullptr); }
  SAFEARRAY** receive() {
    assert(!a_);
    return &a_;
  }

 private:
  SAFEARRAY* a_ = nullptr;
};

// The elements of a one-dimensional array of VARIANT, locked while this
// lives. Raises fw::Exception when the array has another shape or type.
class VariantArrayLock {
 public:
  explicit VariantArrayLock(SAFEARRAY* a) : a_(a) {
    VARTYPE vt = VT_EMPTY;
    if (!a_ || SafeArrayGetDim(a_) != 1 || FAILED(SafeArrayGetVartype(a_, &vt)) || vt != VT_VARIANT)
      throw fw::Exception(u"El arreglo de automatización no es un arreglo de variantes de una dimensión");
    if (FAILED(SafeArrayAccessData(a_, reinterpret_cast<void**>(&data_))))
      throw fw::Exception(u"No se puede leer el arreglo de automatización");
    count_ = a_->rgsabound[0].cElements;
  }
  ~VariantArrayLock() { SafeArrayUnaccessData(a_); }
  VariantArrayLock(const VariantArrayLock&) = delete;
  VariantArrayLock& operator=(const VariantArrayLock&) = delete;

  std::span<VARIANT> Elements() const { return {data_, count_}; }

 private:
  SAFEARRAY* a_;
  VARIANT* data_ = nullptr;
  std::size_t count_ = 0;
};

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(ComPtr&& o) noexcept : p_(o.release()) {}
  ComPtr& operator=(ComPtr&& o) noexcept {
    reset(o.release());
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  // Takes over the caller's reference.
  static ComPtr Adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  // Adds a reference of its own.
  static ComPtr Copy(T* p) {
    if (p) p->AddRef();
    return Adopt(p);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset(T* p = nullptr) {
    T* old = std::exchange(p_, p);
    if (old) old->Release();
  }
  [[nodiscard]] T* release() { return std::exchange(p_, nullptr); }
  T** receive() {
    assert(!p_);
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace remote::win32
