// POSIX: the operating system for the native build and its tests. The local
// application-data folder is the LOCALAPPDATA setting of the environment,
// and Windows paths map onto the file system the way Windows reads them.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/strings.h"
#include "platform/os.h"
#include "platform/posix/paths.h"
#include "platform/posix/testing.h"

namespace os {

namespace {

std::vector<std::pair<String, String>> gTestWindows;
std::optional<std::vector<String>> gTestCommandLine;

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

fw::DateTime LocalNow() {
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
  return fw::MakeDateTime(p);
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

bool IsFolder(StringView path) {
  struct stat st{};
  return stat(PosixPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(StringView path) {
  struct stat st{};
  return stat(PosixPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(StringView path) { return unlink(PosixPath(path).c_str()) == 0; }

void OpenWithAssociatedProgram(std::uintptr_t, StringView path) { posix::OpenedFiles().emplace_back(path); }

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

namespace {
// The test's arguments, or the process's.
std::vector<String> Arguments() {
  if (gTestCommandLine) return *gTestCommandLine;
  std::vector<String> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(fw::FromUtf8(arg));
  return args;
}
}  // namespace

String CommandLineText() {
  // Quoted where a blank would split it, as a host builds its line.
  String line;
  for (const String& a : Arguments()) {
    if (!line.empty()) line += u' ';
    line += a.find_first_of(u" \t") == String::npos && !a.empty() ? a : u"\"" + a + u"\"";
  }
  return line;
}

String CommandLineArgument(int n) {
  const std::vector<String> args = Arguments();
  return n >= 0 && n < static_cast<int>(args.size()) ? args[static_cast<std::size_t>(n)] : String();
}

namespace posix {
void SetTopLevelWindows(std::vector<std::pair<String, String>> windows) { gTestWindows = std::move(windows); }
void SetCommandLine(std::optional<std::vector<String>> args) { gTestCommandLine = std::move(args); }
std::vector<String>& OpenedFiles() {
  static std::vector<String> files;
  return files;
}
}  // namespace posix

}  // namespace os
