// Windows: the operating system through the real calls.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
// windows.h maps DeleteFile onto DeleteFileW, which would rename ours.
#undef DeleteFile

#include <string>

#include "framework/strings.h"
#include "platform/os.h"
#include "platform/win32/wide.h"

namespace os {

namespace {

using os::win32::FromWide;
using os::win32::WideCopy;

String LocaleInfo(LCTYPE type, const char16_t* fallback) {
  wchar_t buffer[128];
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
  if (n <= 1) return fallback;
  return FromWide(buffer, static_cast<std::size_t>(n - 1));
}

}  // namespace

fw::DateTime LocalNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  fw::DateTimeParts p;
  p.year = st.wYear;
  p.month = st.wMonth;
  p.day = st.wDay;
  p.hour = st.wHour;
  p.minute = st.wMinute;
  p.second = st.wSecond;
  p.millisecond = st.wMilliseconds;
  return fw::MakeDateTime(p);
}

fw::FormatSettings UserFormatSettings() {
  fw::FormatSettings fs;
  fs.shortDateFormat = LocaleInfo(LOCALE_SSHORTDATE, u"dd/MM/yyyy");
  fs.dateSeparator = LocaleInfo(LOCALE_SDATE, u"/")[0];
  fs.longTimeFormat = LocaleInfo(LOCALE_STIMEFORMAT, u"HH:mm:ss");
  fs.timeSeparator = LocaleInfo(LOCALE_STIME, u":")[0];
  fs.timeAm = LocaleInfo(LOCALE_S1159, u"AM");
  fs.timePm = LocaleInfo(LOCALE_S2359, u"PM");
  fs.decimalSeparator = LocaleInfo(LOCALE_SDECIMAL, u".")[0];
  fs.thousandSeparator = LocaleInfo(LOCALE_STHOUSAND, u",")[0];
  return fs;
}

String LocalAppDataFolder(bool create) {
  // The shell wants a buffer of at least MAX_PATH characters.
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_LOCAL_APPDATA, create ? TRUE : FALSE)) return String();
  buffer[MAX_PATH] = L'\0';
  return FromWide(buffer);
}

bool IsFolder(StringView path) {
  DWORD a = GetFileAttributesW(WideCopy(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(StringView path) {
  DWORD a = GetFileAttributesW(WideCopy(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(StringView path) { return DeleteFileW(WideCopy(path).c_str()) != 0; }

void OpenWithAssociatedProgram(std::uintptr_t ownerWindow, StringView path) {
  ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), nullptr, WideCopy(path).c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

bool DebuggerAttached() { return IsDebuggerPresent() != 0; }

bool TopLevelWindowExists(StringView className, const String* title) {
  return FindWindowW(WideCopy(className).c_str(), title ? os::win32::Wide(*title) : nullptr) != nullptr;
}

String CommandLineText() { return FromWide(GetCommandLineW()); }

// Split as the host's framework splits it, not by CommandLineToArgvW: there
// a backslash before a quote escapes it, so "C:\Program Files\Host\" would
// swallow the arguments after it.
String CommandLineArgument(int n) {
  const std::vector<String> args = fw::SplitCommandLine(CommandLineText());
  return n >= 0 && n < static_cast<int>(args.size()) ? args[static_cast<std::size_t>(n)] : String();
}

}  // namespace os
