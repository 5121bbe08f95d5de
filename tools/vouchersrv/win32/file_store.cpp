/*
 * Keeps the journal behind one handle that Open obtains and that Append and Truncate then use;
 * both refuse when none is held. That handle shares reading only, so a second server cannot open
 * the journal for writing while ReadShared can still read it. The files beside the journal go
 * through AppendLine instead, which opens, writes, flushes and closes on each call.
 */
#include "tools/vouchersrv/win32/file_store.h"

#include <cstdio>

#include "platform/os.h"
#include "platform/win32/wide.h"

namespace vouchersrv::win32 {

namespace {

using win::Wide;

// A server that is leaving may still hold the journal for a moment.
constexpr DWORD kWaitForOtherServerMs = 2000;

// C:\a\b.txt gives C:\a; a path with no backslash comes back whole, because substr takes npos as
// the full length.
String Folder(const String& path) { return path.substr(0, path.rfind(u'\\')); }

String ErrorText(DWORD code) {
  const String text = win::SystemText(code);
  return (text.empty() ? u"error del sistema" : text) + u" (" + win::HexCode(code) + u")";
}

// The result is false in every case, so a chain of calls can end in || Fail(why). It reads the
// thread's last error, so no other Windows call should come between the failure and this one.
bool Fail(String& why) {
  why = ErrorText(GetLastError());
  return false;
}

// WriteFile may take fewer bytes than asked, so the view shrinks by what was written until it is
// empty. A write of zero bytes counts as a failure, or the loop would never end.
bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool ReadAll(HANDLE file, std::string& bytes) {
  LARGE_INTEGER size{};
  // The limit is 1 GiB, which also keeps the size within the DWORD that ReadFile takes.
  if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x40000000) return false;
  bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read, nullptr)) return false;
    // The file became shorter after its size was read; the resize below drops the zeros left
    // unfilled.
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return true;
}

}  // namespace

String DefaultJournalPath() { return os::LocalAppDataFolder(true) + u"\\VoucherSrv\\diario.txt"; }

String AsidePathOf(const String& journal) { return Folder(journal) + u"\\diario.cola.txt"; }

String NoticesPathOf(const String& journal) { return Folder(journal) + u"\\servidor.log"; }

String CallsPathOf(const String& journal) { return Folder(journal) + u"\\llamadas.txt"; }

bool AppendLine(const String& path, std::string_view bytes) {
  // With FILE_APPEND_DATA alone, Windows puts each write at the current end of the file, so lines
  // from other processes are not overwritten.
  win::UniqueFile file(CreateFileW(Wide(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
}

bool ReadShared(const String& path, std::string& bytes) {
  // The server holds the journal with write access, so without FILE_SHARE_WRITE this open would
  // fail with a sharing violation.
  win::UniqueFile file(CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && ReadAll(file.get(), bytes);
}

JournalStore::Opened FileStore::Open(std::string& bytes, String& why) {
  // A handle kept from an earlier Open would block the new one, since it does not share writing.
  file_.reset();
  const DWORD attributes = GetFileAttributesW(Wide(path_));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    // Only an absent file or folder leads to creation; another error, such as access denied, must
    // not pass for a new journal.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      why = ErrorText(code);
      return Opened::Unavailable;
    }
    const String folder = Folder(path_);
    if (!os::FolderExists(folder) && !os::CreateFolders(folder)) {
      why = u"no se pudo crear la carpeta " + folder;
      return Opened::Unavailable;
    }
    // CREATE_NEW fails if the file has appeared since the check, so Created is answered only for a
    // file this call made.
    file_.reset(CreateFileW(Wide(path_), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) return Opened::Created;
    if (GetLastError() != ERROR_FILE_EXISTS) {
      Fail(why);
      return Opened::Unavailable;
    }
    // Another server created it meanwhile: read it as it is.
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = u"es una carpeta, no un archivo";
    return Opened::Unavailable;
  }
  const DWORD start = GetTickCount();
  for (;;) {
    file_.reset(CreateFileW(Wide(path_), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) break;
    const DWORD code = GetLastError();
    // Only a file in use is worth retrying, every 50 ms for about 2 s. The unsigned subtraction
    // stays right when the tick count wraps to 0.
    if ((code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) ||
        GetTickCount() - start > kWaitForOtherServerMs) {
      why = ErrorText(code);
      return Opened::Unavailable;
    }
    Sleep(50);
  }
  if (!ReadAll(file_.get(), bytes)) {
    Fail(why);
    file_.reset();
    return Opened::Unavailable;
  }
  return Opened::Existing;
}

bool FileStore::Append(std::string_view bytes, String& why) {
  if (!file_) {
    why = u"el diario no está abierto";
    return false;
  }
  // Reading and truncating move the file pointer, hence the seek. True means the bytes were
  // flushed; after a failure, part of them may already be in the file.
  LARGE_INTEGER end{};
  return (SetFilePointerEx(file_.get(), end, nullptr, FILE_END) && WriteAll(file_.get(), bytes) &&
          FlushFileBuffers(file_.get())) ||
         Fail(why);
}

bool FileStore::Truncate(std::uint64_t size, String& why) {
  if (!file_) {
    why = u"el diario no está abierto";
    return false;
  }
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts wherever the file pointer stands, so the seek must come first.
  return (SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) && SetEndOfFile(file_.get()) &&
          FlushFileBuffers(file_.get())) ||
         Fail(why);
}

// Each cut: a line "CORTE <offset> <length>", the bytes as they were, CR LF.
bool FileStore::KeepAside(std::uint64_t offset, std::string_view tail, String& why) {
  // The longest head takes 39 characters, with 20 digits of offset and 10 of length, plus the
  // final null.
  char head[64];
  std::snprintf(head, sizeof head, "CORTE\t%llu\t%lu\r\n", static_cast<unsigned long long>(offset),
                static_cast<unsigned long>(tail.size()));
  std::string text = head;
  // The tail may itself contain CR LF, so a reader must skip it by the length in the head, not by
  // searching for the line end.
  text.append(tail).append("\r\n");
  return AppendLine(AsidePath(), text) || Fail(why);
}

void FileStore::Notice(const String& line) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  AppendLine(NoticesPathOf(path_), stamp + fw::ToUtf8(line) + "\r\n");
  OutputDebugStringW(Wide(u"vouchersrv: " + line + u"\n"));
}

}  // namespace vouchersrv::win32
