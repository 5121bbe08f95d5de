/*
 * Wraps a few Windows calls so that their results come back as String or bool, with buffers
 * released here and failures turned into a fallback text, an empty string or false.
 */
#include "tools/vouchersrv/win32/system.h"

#include <shlobj.h>

#include <cstdio>

namespace vouchersrv::win32 {

String HexCode(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return FromUtf8(text);
}

String ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  // System messages may hold inserts such as %1; no arguments are passed, so they must be left as
  // they are.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  String text = n ? FromWide(buffer) : String(u"error del sistema");
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  return text + u" (" + HexCode(code) + u")";
}

String LocalAppData() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return String();
  return FromWide(folder);
}

bool CreateFolders(const String& folder) {
  const DWORD attributes = GetFileAttributesW(W(folder));
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // For C:\a\b with neither folder present, the call recurses to C:\a, stops there because a colon
  // precedes the cut, then creates C:\a and C:\a\b.
  const std::size_t cut = folder.find_last_of(u"\\/");
  if (cut != String::npos && cut > 0 && folder[cut - 1] != u':' && !CreateFolders(folder.substr(0, cut)))
    return false;
  // Another process may create the folder after the check above, which counts as success.
  return CreateDirectoryW(W(folder), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace vouchersrv::win32
