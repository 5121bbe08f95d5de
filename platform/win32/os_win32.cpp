// Windows: the operating system through the real calls.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
// windows.h maps DeleteFile onto DeleteFileW, which would rename ours.
#undef DeleteFile

#include <string>

#include "framework/exception.h"
#include "framework/strings.h"
#include "platform/line_encoding.h"
#include "platform/os.h"

namespace os {

namespace {

std::wstring W(StringView s) { return std::wstring(s.begin(), s.end()); }
String S(const wchar_t* s, std::size_t n) { return String(reinterpret_cast<const char16_t*>(s), n); }
String S(const std::wstring& s) { return S(s.data(), s.size()); }

String LocaleInfo(LCTYPE type, const char16_t* fallback) {
  wchar_t buffer[128];
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
  if (n <= 1) return fallback;
  return S(buffer, static_cast<std::size_t>(n - 1));
}

String SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  String message = n ? fw::TrimRight(S(text, n)) : u"Error " + fw::IntToStr(code);
  if (text) LocalFree(text);
  return message;
}

[[noreturn]] void FileError(StringView path, DWORD code) {
  throw fw::Exception(u"No se puede crear el archivo \"" + String(path) + u"\". " + SystemMessage(code));
}

std::string ToCodePage(UINT cp, StringView text) {
  if (text.empty()) return std::string();
  const auto* w = reinterpret_cast<const wchar_t*>(text.data());
  int n = WideCharToMultiByte(cp, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, w, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

String FromCodePage(UINT cp, const char* bytes, std::size_t size) {
  if (size == 0) return String();
  int n = MultiByteToWideChar(cp, 0, bytes, static_cast<int>(size), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, bytes, static_cast<int>(size), out.data(), n);
  return S(out);
}

}  // namespace

fw::TDateTime LocalNow() {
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
  return fw::EncodeDateTime(p);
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
  return S(buffer, wcslen(buffer));
}

bool FolderExists(StringView path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolders(StringView path) {
  std::wstring p = W(path);
  while (!p.empty() && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  if (p.empty()) return false;
  // Each level in turn, from the first one below the root.
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != L'\\' && p[i] != L'/') continue;
    if (p[i - 1] == L':' || p[i - 1] == L'\\' || p[i - 1] == L'/') continue;
    std::wstring level = p.substr(0, i);
    DWORD a = GetFileAttributesW(level.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
      if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
      continue;
    }
    if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

bool FileExists(StringView path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(StringView path) { return DeleteFileW(W(path).c_str()) != 0; }

TextFile ReadTextFile(StringView path) {
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    throw fw::Exception(u"No se puede abrir el archivo \"" + String(path) + u"\". " + SystemMessage(code));
  }
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(h);

  TextFile file;
  String text;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    file.encoding = Encoding::Utf8;
    text = FromCodePage(CP_UTF8, bytes.data() + 3, bytes.size() - 3);
  } else if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    const bool big = bytes[0] == '\xFE';
    file.encoding = big ? Encoding::Utf16BE : Encoding::Utf16LE;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      auto x = static_cast<unsigned char>(bytes[i]), y = static_cast<unsigned char>(bytes[i + 1]);
      text += static_cast<char16_t>(big ? (x << 8 | y) : (y << 8 | x));
    }
  } else {
    text = FromCodePage(CP_ACP, bytes.data(), bytes.size());
  }
  file.lines = fw::SplitLines(text);
  return file;
}

void WriteTextFile(StringView path, const std::vector<String>& lines, Encoding encoding) {
  // Written whole into a temporary file beside the target, which then
  // replaces the target: a failed write leaves the old file as it was.
  const std::wstring target = W(path);
  const std::wstring temp = target + L".tmp" + std::to_wstring(GetCurrentProcessId());
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) FileError(path, GetLastError());
  DWORD code = 0;
  auto put = [h, &code](const char* data, std::size_t size) {
    DWORD written = 0;
    if (size == 0) return true;
    if (WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size) return true;
    code = GetLastError();
    if (code == 0) code = ERROR_DISK_FULL;  // a short write without an error
    return false;
  };
  bool ok;
  if (encoding == Encoding::Utf8) {
    ok = detail::EncodeUtf8Lines(lines, true, put);
  } else {
    std::string bytes;
    if (encoding == Encoding::Utf16LE) bytes = "\xFF\xFE";
    if (encoding == Encoding::Utf16BE) bytes = "\xFE\xFF";
    String all;
    for (const String& line : lines) {
      all += line;
      all += u"\r\n";
    }
    if (encoding == Encoding::Ansi) {
      bytes += ToCodePage(CP_ACP, all);
    } else {
      for (char16_t c : all) {
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        if (encoding == Encoding::Utf16BE) std::swap(lo, hi);
        bytes += lo;
        bytes += hi;
      }
    }
    ok = put(bytes.data(), bytes.size());
  }
  CloseHandle(h);
  if (!ok) {
    DeleteFileW(temp.c_str());
    FileError(path, code);
  }
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    code = GetLastError();
    DeleteFileW(temp.c_str());
    FileError(path, code);
  }
}

bool FitsAnsiCodePage(StringView text) {
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  const auto* w = reinterpret_cast<const wchar_t*>(text.data());
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w, static_cast<int>(text.size()), nullptr, 0, nullptr,
                              &usedDefault);
  return n > 0 && !usedDefault;
}

void OpenWithAssociatedProgram(std::uintptr_t ownerWindow, StringView path) {
  ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), nullptr, W(path).c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

bool DebuggerAttached() { return IsDebuggerPresent() != 0; }

bool TopLevelWindowExists(StringView className, const String* title) {
  std::wstring cls = W(className);
  std::wstring t = title ? W(*title) : std::wstring();
  return FindWindowW(cls.c_str(), title ? t.c_str() : nullptr) != nullptr;
}

String CommandLineArgument(int n) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  String arg;
  if (args && n >= 0 && n < count) arg = S(args[n], wcslen(args[n]));
  if (args) LocalFree(args);
  return arg;
}

}  // namespace os
