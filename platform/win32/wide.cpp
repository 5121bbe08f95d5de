// Windows only: system texts for error codes.
#include "platform/win32/wide.h"

#include <cstdio>

#include "platform/win32/owners.h"

namespace os::win32 {

fw::String SystemText(DWORD code) {
  UniqueLocal<wchar_t*> text;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER takes the address of the pointer, cast.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(text.receive()), 0, nullptr);
  return n ? fw::TrimRight(FromWide(text.get(), n)) : fw::String();
}

fw::String HexCode(DWORD code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(code));
  return fw::String(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace os::win32
