// Windows only: the framework's UTF-16 text as the wide-character API sees
// it, and the system's text for an error code.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>

#include "framework/text.h"

namespace os::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The same code units, reinterpreted. Only a view: a NUL follows the data
// only when it comes from a fw::String (c_str()) or a literal.
inline const wchar_t* Wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline const wchar_t* Wide(const fw::String& s) { return Wide(s.c_str()); }
// A NUL-terminated copy, for a view that may not end in one.
inline std::wstring WideCopy(fw::StringView s) { return std::wstring(s.begin(), s.end()); }

inline fw::String FromWide(const wchar_t* s, std::size_t n) {
  return fw::String(reinterpret_cast<const char16_t*>(s), n);
}
// A null pointer is the empty text.
inline fw::String FromWide(const wchar_t* s) { return s ? FromWide(s, std::wcslen(s)) : fw::String(); }
inline fw::String FromWide(const std::wstring& s) { return FromWide(s.data(), s.size()); }

// The system's text for a Win32 error or an HRESULT, without its trailing
// line break; empty when the system has none (Wine lacks texts for several
// RPC and COM codes).
fw::String SystemText(DWORD code);

// "0x8007000E".
fw::String HexCode(DWORD code);

}  // namespace os::win32
