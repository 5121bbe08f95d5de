// The operating system as the core sees it, cut at task level. One file per
// platform implements it (platform/posix, platform/win32), chosen by the build;
// the text files and the folder levels are written once, in
// platform/files.cpp, over the small per-platform part in platform/file_io.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/convert.h"
#include "framework/text.h"

namespace os {

using fw::String;
using fw::StringView;

// --- Clock and locale -------------------------------------------------------
fw::DateTime LocalNow();
fw::FormatSettings UserFormatSettings();

// --- Folders and files ------------------------------------------------------
// Paths are Windows paths (backslashes; a doubled separator reads as one) on
// every platform.

// The user's local (non-roaming) application-data folder, without a trailing
// separator; empty when the platform cannot tell.
String LocalAppDataFolder(bool create);
bool IsFolder(StringView path);
// Creates the folder and every missing folder above it, from the first level
// below the root (a drive or "\\server\share"); false when it could not.
bool CreateFolders(StringView path);
bool IsFile(StringView path);
bool DeleteFile(StringView path);

enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct TextFile {
  std::vector<String> lines;
  Encoding encoding = Encoding::Ansi;
};

// Reads a whole text file, its encoding recognised by its byte-order mark
// (none: the ANSI code page). Lines split at CR LF, lone CR and lone LF; a
// break at the very end makes no extra line. Raises fw::Exception on failure.
TextFile ReadTextFile(StringView path);

// Writes the lines, each followed by CR LF, into a temporary file beside the
// target and then replaces the target, so a failed write leaves the old file
// as it was. A target that cannot be replaced (another program holds it open,
// as a log viewer does, or the rights forbid it) is written over in place
// instead, so the save fails only where a plain rewrite would. No temporary
// file stays behind. Utf8/Utf16 start with their byte-order mark; Ansi has
// none. Raises fw::Exception with the platform's message on failure.
void WriteTextFile(StringView path, const std::vector<String>& lines, Encoding encoding);

// The bytes as they are, saved the same way.
void WriteFileBytes(StringView path, std::string_view bytes);

// True when every character of the text has a form in the ANSI code page.
bool FitsAnsiCodePage(StringView text);

// --- A file that processes of the user share -------------------------------
// (the reads in platform/files.cpp; the rest in
// platform/posix/shared_file_posix.cpp, platform/win32/shared_file_win32.cpp)

// The file's bytes, when it holds at most `limit` of them; of a longer file
// no more than the limit and one byte is read, and none is kept.
struct FileBytes {
  bool read = false;     // false: missing, or it could not be read (failure says why)
  bool tooLong = false;  // read is false then, and no bytes are kept
  std::string bytes;
  String failure;
};
FileBytes ReadFileBytes(StringView path, std::size_t limit);
// Its first bytes, at most n of them, however long it is.
FileBytes ReadFileStart(StringView path, std::size_t n);

// Renames the file, never over another one; the platform's text for why it
// could not, empty when it did.
String RenameFile(StringView from, StringView to);

// The names of the files in the folder whose names begin with prefix (letter
// case as the file system compares it), in no particular order.
std::vector<String> FilesIn(StringView folder, StringView prefix);

// An exclusive lock on a file (made when missing) that every process of the
// user honours, held while the object lives and released by the system when
// the process ends.
class FileLock {
 public:
  virtual ~FileLock() = default;
};
struct Locked {
  std::unique_ptr<FileLock> lock;  // empty: not taken
  String failure;                  // why, when not taken
};
// Waits at most timeoutMs for the lock.
Locked LockFile(StringView path, unsigned timeoutMs);

// --- Shell and environment --------------------------------------------------
// Opens the file with the program associated with its type, maximised. The
// outcome is not reported.
void OpenWithAssociatedProgram(std::uintptr_t ownerWindow, StringView path);
bool DebuggerAttached();
// A top-level window of this class exists (and of this title, when given).
bool TopLevelWindowExists(StringView className, const String* title);
// Argument n of the host program's command line as the framework reads it
// (0 is the program); empty when the command line has fewer.
String CommandLineArgument(int n);
// The host program's command line, whole, as the system gave it.
String CommandLineText();

}  // namespace os
