// POSIX: the operating system for the native build and its tests. The local
// application-data folder is the LOCALAPPDATA setting of the environment,
// the ANSI code page is Windows-1252, and Windows paths map onto the file
// system the way Windows reads them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/exception.h"
#include "framework/strings.h"
#include "platform/line_encoding.h"
#include "platform/os.h"
#include "platform/posix/paths.h"
#include "platform/posix/testing.h"

namespace os {

namespace {

// Windows-1252 at 0x80..0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFF, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFF, 0x017D, 0xFFFF, 0xFFFF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFF, 0x017E, 0x0178};

int AnsiByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  // The five bytes the page leaves undefined read as the same code points,
  // as on Windows; they go back the same way.
  if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] == 0xFFFF) return c;
  return -1;
}

std::vector<std::pair<String, String>> gTestWindows;
std::optional<std::vector<String>> gTestCommandLine;

String FromAnsi(const std::string& bytes) {
  String out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    char16_t c = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
    out += c == 0xFFFF ? static_cast<char16_t>(b) : c;
  }
  return out;
}

std::string ToAnsi(StringView text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    int b = AnsiByte(c);
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

std::string Utf16Bytes(StringView text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    if (bigEndian) { out += hi; out += lo; } else { out += lo; out += hi; }
  }
  return out;
}

String FromUtf16Bytes(const std::string& b, std::size_t start, bool bigEndian) {
  String out;
  for (std::size_t i = start; i + 1 < b.size(); i += 2) {
    unsigned char x = static_cast<unsigned char>(b[i]), y = static_cast<unsigned char>(b[i + 1]);
    out += static_cast<char16_t>(bigEndian ? (x << 8 | y) : (y << 8 | x));
  }
  return out;
}

[[noreturn]] void FileError(StringView path, int err) {
  throw fw::Exception(u"No se puede crear el archivo \"" + String(path) + u"\". " + fw::FromUtf8(std::strerror(err)));
}

}  // namespace

std::string PosixPath(StringView windowsPath) {
  std::string p = fw::ToUtf8(windowsPath);
  std::string out;
  out.reserve(p.size());
  for (char c : p) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

fw::TDateTime LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  fw::DateTimeParts p;
  p.year = tm.tm_year + 1900;
  p.month = tm.tm_mon + 1;
  p.day = tm.tm_mday;
  p.hour = tm.tm_hour;
  p.minute = tm.tm_min;
  p.second = tm.tm_sec;
  p.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return fw::EncodeDateTime(p);
}

fw::FormatSettings UserFormatSettings() { return fw::FormatSettings{}; }

String LocalAppDataFolder(bool create) {
  const char* value = std::getenv("LOCALAPPDATA");
  if (!value || !*value) return String();
  String folder = fw::FromUtf8(value);
  while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
  if (create) CreateFolders(folder);
  return folder;
}

bool FolderExists(StringView path) {
  struct stat st{};
  return stat(PosixPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolders(StringView path) {
  std::string p = PosixPath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return false;
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string level = p.substr(0, i);
      struct stat st{};
      if (stat(level.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return false;
        continue;
      }
      if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

bool FileExists(StringView path) {
  struct stat st{};
  return stat(PosixPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(StringView path) { return unlink(PosixPath(path).c_str()) == 0; }

TextFile ReadTextFile(StringView path) {
  std::ifstream in(PosixPath(path), std::ios::binary);
  if (!in) throw fw::Exception(u"No se puede abrir el archivo \"" + String(path) + u"\"");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TextFile file;
  String text;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    file.encoding = Encoding::Utf8;
    text = fw::FromUtf8(std::string_view(bytes).substr(3));
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
    file.encoding = Encoding::Utf16LE;
    text = FromUtf16Bytes(bytes, 2, false);
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
    file.encoding = Encoding::Utf16BE;
    text = FromUtf16Bytes(bytes, 2, true);
  } else {
    text = FromAnsi(bytes);
  }
  file.lines = fw::SplitLines(text);
  return file;
}

void WriteTextFile(StringView path, const std::vector<String>& lines, Encoding encoding) {
  const std::string target = PosixPath(path);
  const std::string temp = target + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) FileError(path, errno);
  auto put = [f](const char* data, std::size_t size) { return std::fwrite(data, 1, size, f) == size; };
  bool written;
  if (encoding == Encoding::Utf8) {
    written = detail::EncodeUtf8Lines(lines, true, put);
  } else {
    std::string bytes;
    if (encoding == Encoding::Utf16LE) bytes = "\xFF\xFE";
    if (encoding == Encoding::Utf16BE) bytes = "\xFE\xFF";
    for (const String& line : lines) {
      const String l = line + u"\r\n";
      if (encoding == Encoding::Ansi) bytes += ToAnsi(l);
      else bytes += Utf16Bytes(l, encoding == Encoding::Utf16BE);
    }
    written = put(bytes.data(), bytes.size());
  }
  const int writeErr = errno;
  if (std::fclose(f) != 0 || !written) {
    std::remove(temp.c_str());
    FileError(path, written ? errno : writeErr);
  }
  // Only a complete file replaces the target.
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    std::remove(temp.c_str());
    FileError(path, err);
  }
}

bool FitsAnsiCodePage(StringView text) {
  for (char16_t c : text)
    if (AnsiByte(c) < 0) return false;
  return true;
}

void OpenWithAssociatedProgram(std::uintptr_t, StringView path) { testing::OpenedFiles().emplace_back(path); }

bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  return false;
}

bool TopLevelWindowExists(StringView className, const String* title) {
  for (const auto& [cls, text] : gTestWindows)
    if (cls == className && (!title || text == *title)) return true;
  return false;
}

String CommandLineArgument(int n) {
  if (gTestCommandLine) {
    const auto& args = *gTestCommandLine;
    return n >= 0 && n < static_cast<int>(args.size()) ? args[static_cast<std::size_t>(n)] : String();
  }
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  for (int i = 0; std::getline(in, arg, '\0'); ++i)
    if (i == n) return fw::FromUtf8(arg);
  return String();
}

namespace testing {
void SetTopLevelWindows(std::vector<std::pair<String, String>> windows) { gTestWindows = std::move(windows); }
void SetCommandLine(std::optional<std::vector<String>> args) { gTestCommandLine = std::move(args); }
std::vector<String>& OpenedFiles() {
  static std::vector<String> files;
  return files;
}
}  // namespace testing

}  // namespace os
