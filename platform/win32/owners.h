// Windows only: one move-only owner for every handle kind the Windows code
// frees by hand, one alias per kind naming the function that frees it.
// The verbs are the same on each owner:
//   get()      the raw handle, still owned here;
//   reset(h)   frees what is held and adopts h;
//   release()  gives up ownership and returns the raw handle;
//   receive()  the address for an out-parameter; the owner must be empty.
// Constructing from a handle adopts it: the owner will free it.
#pragma once

#include <windows.h>

#include <cassert>
#include <utility>

namespace os::win32 {

template <class T>
constexpr T NullHandle() {
  return T{};
}
inline HANDLE InvalidHandle() { return INVALID_HANDLE_VALUE; }

// T: the handle type; Close: what frees it; Invalid: the value that means
// "no handle" for this kind (null, or INVALID_HANDLE_VALUE for files).
template <class T, auto Close, T (*Invalid)() = &NullHandle<T>>
class Unique {
 public:
  Unique() : h_(Invalid()) {}
  explicit Unique(T h) : h_(h) {}
  ~Unique() { reset(); }
  Unique(Unique&& o) noexcept : h_(o.release()) {}
  Unique& operator=(Unique&& o) noexcept {
    reset(o.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  T get() const { return h_; }
  explicit operator bool() const { return h_ != Invalid(); }
  void reset(T h = Invalid()) {
    T old = std::exchange(h_, h);
    if (old != Invalid() && old != h) Close(old);
  }
  [[nodiscard]] T release() { return std::exchange(h_, Invalid()); }
  T* receive() {
    assert(h_ == Invalid());
    return &h_;
  }
  // The address of what is held, for an in-out argument: the callee may
  // free it and store another, which the owner then owns.
  T* inout() { return &h_; }

 private:
  T h_;
};

// GDI objects: fonts, brushes, pens, bitmaps.
using UniqueFont = Unique<HFONT, &DeleteObject>;
using UniqueBrush = Unique<HBRUSH, &DeleteObject>;
using UniquePen = Unique<HPEN, &DeleteObject>;
using UniqueGdiObject = Unique<HGDIOBJ, &DeleteObject>;
using UniqueMenu = Unique<HMENU, &DestroyMenu>;
using UniqueHook = Unique<HHOOK, &UnhookWindowsHookEx>;
using UniqueWindow = Unique<HWND, &DestroyWindow>;
// A memory device context (CreateCompatibleDC).
using UniqueDc = Unique<HDC, &DeleteDC>;
// CreateActCtx fails with INVALID_HANDLE_VALUE.
using UniqueActCtx = Unique<HANDLE, &ReleaseActCtx, &InvalidHandle>;
// CreateFile fails with INVALID_HANDLE_VALUE; processes, threads and events
// with null.
using UniqueFile = Unique<HANDLE, &CloseHandle, &InvalidHandle>;
using UniqueKernelHandle = Unique<HANDLE, &CloseHandle>;
// Memory the system allocated for the caller (FormatMessage,
// CommandLineToArgvW).
template <class T>
using UniqueLocal = Unique<T, &LocalFree>;

// Selects an object into a device context for the length of a scope.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~ScopedSelect() { SelectObject(dc_, old_); }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A window's device context (GetDC) for the length of a scope; a null
// window is the screen's. get() is null when the system gave none.
class ScopedWindowDc {
 public:
  explicit ScopedWindowDc(HWND h) : h_(h), dc_(GetDC(h)) {}
  ~ScopedWindowDc() {
    if (dc_) ReleaseDC(h_, dc_);
  }
  ScopedWindowDc(const ScopedWindowDc&) = delete;
  ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND h_;
  HDC dc_;
};

// WM_PAINT's BeginPaint and EndPaint for the length of a scope.
class ScopedPaint {
 public:
  explicit ScopedPaint(HWND h) : h_(h), dc_(BeginPaint(h, &ps_)) {}
  ~ScopedPaint() { EndPaint(h_, &ps_); }
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND h_;
  PAINTSTRUCT ps_;
  HDC dc_;
};

}  // namespace os::win32
