// Windows only: the server's own owners of what COM hands over and back:
// BSTR, SAFEARRAY and interface pointers, and a checked view of an array of
// variants. Copying is deleted; adopt takes ownership, copy makes a new one.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <new>
#include <span>
#include <utility>

#include "tools/vouchersrv/text.h"

namespace vouchersrv::win32 {

// The text of a BSTR; a null BSTR is the empty text.
inline String TextOf(BSTR b) {
  return b ? String(reinterpret_cast<const char16_t*>(b), SysStringLen(b)) : String();
}

class Bstr {
 public:
  ~Bstr() { SysFreeString(b_); }
  Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  // A new BSTR holding the text; std::bad_alloc when there is no memory.
  static Bstr copy(StringView text) {
    BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
    if (!b) throw std::bad_alloc();
    return Bstr(b);
  }
  static Bstr adopt(BSTR b) { return Bstr(b); }
  BSTR release() { return std::exchange(b_, nullptr); }

 private:
  explicit Bstr(BSTR b) : b_(b) {}
  BSTR b_;
};

class SafeArray {
 public:
  ~SafeArray() {
    if (a_) SafeArrayDestroy(a_);
  }
  SafeArray(SafeArray&& other) noexcept : a_(std::exchange(other.a_, nullptr)) {}
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;

  // A one-dimensional, zero-based array of n empty variants.
  static SafeArray of_variants(ULONG n) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, n);
    if (!a) throw std::bad_alloc();
    return SafeArray(a);
  }
  static SafeArray adopt(SAFEARRAY* a) { return SafeArray(a); }
  SAFEARRAY* get() const { return a_; }
  SAFEARRAY* release() { return std::exchange(a_, nullptr); }

 private:
  explicit SafeArray(SAFEARRAY* a) : a_(a) {}
  SAFEARRAY* a_;
};

// The elements of a one-dimensional array of variants, locked while the view
// lives; empty and not locked when the array is no such array.
class VariantElements {
 public:
  explicit VariantElements(SAFEARRAY* a) {
    VARTYPE vt = VT_EMPTY;
    LONG lower = 0, upper = -1;
    void* data = nullptr;
    if (!a || SafeArrayGetDim(a) != 1 || FAILED(SafeArrayGetVartype(a, &vt)) || vt != VT_VARIANT ||
        FAILED(SafeArrayGetLBound(a, 1, &lower)) || FAILED(SafeArrayGetUBound(a, 1, &upper)) ||
        FAILED(SafeArrayAccessData(a, &data)))
      return;
    a_ = a;
    elements_ = {static_cast<VARIANT*>(data), static_cast<std::size_t>(upper - lower + 1)};
  }
  ~VariantElements() {
    if (a_) SafeArrayUnaccessData(a_);
  }
  VariantElements(const VariantElements&) = delete;
  VariantElements& operator=(const VariantElements&) = delete;

  bool ok() const { return a_ != nullptr; }
  std::span<VARIANT> get() const { return elements_; }

 private:
  SAFEARRAY* a_ = nullptr;
  std::span<VARIANT> elements_;
};

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* p) : p_(p) {}  // adopts
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  // For an out-parameter; the owner must be empty.
  T** receive() { return &p_; }

 private:
  T* p_ = nullptr;
};

}  // namespace vouchersrv::win32
