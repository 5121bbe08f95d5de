#include "tools/vouchersrv/win32/file_store.h"

#include <cstdio>

namespace vouchersrv::win32 {

namespace {

// A server that is leaving, or a reader, may hold the journal for a moment.
constexpr DWORD kWaitForOtherProcessMs = 2000;
// The lock is one byte far past any journal's end: it keeps other servers
// out of a call without keeping readers (/Journal, tests) out of the bytes.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// C:\a\b.txt gives C:\a; a path with no backslash comes back whole, because substr takes npos as
// the full length.
String Folder(const String& path) { return path.substr(0, path.rfind(u'\\')); }

// The result is false in every case, so a chain of calls can end in || Fail(why). It reads the
// thread's last error, so no other Windows call should come between the failure and this one.
bool Fail(String& why) {
  why = ErrorText(GetLastError());
  return false;
}

// Opens the file, waiting out a process that holds it without sharing for a
// moment; empty, with why, on any other failure or once the wait is over.
Handle OpenWaitingForOthers(const String& path, DWORD access, DWORD share, DWORD disposition, String& why) {
  const DWORD start = GetTickCount();
  for (;;) {
    Handle file(CreateFileW(W(path), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    const DWORD code = GetLastError();
    if ((code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) ||
        GetTickCount() - start > kWaitForOtherProcessMs) {
      why = ErrorText(code);
      return Handle();
    }
    Sleep(50);
  }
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

bool ReadAt(HANDLE file, std::uint64_t offset, std::size_t count, std::string& bytes) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  bytes.assign(count, '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read, nullptr)) return false;
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return true;
}

OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.OffsetHigh = kLockOffsetHigh;
  return place;
}

// "diario.minimo.txt.<id>.tmp": the floor's temporary file of process <id>.
String FloorTemporaryOf(const String& floor, DWORD pid) { return floor + u"." + Decimal(pid) + u".tmp"; }

// The id in "diario.minimo.txt.<id>.tmp"; false for any other name.
bool TemporaryOwner(const String& name, const String& floorName, DWORD& pid) {
  const String head = floorName + u".", tail = u".tmp";
  if (name.size() <= head.size() + tail.size() || name.size() > head.size() + tail.size() + 10) return false;
  if (CompareStringOrdinal(W(name), static_cast<int>(head.size()), W(head), static_cast<int>(head.size()), TRUE) !=
          CSTR_EQUAL ||
      CompareStringOrdinal(W(name) + name.size() - tail.size(), static_cast<int>(tail.size()), W(tail),
                           static_cast<int>(tail.size()), TRUE) != CSTR_EQUAL)
    return false;
  std::uint64_t id = 0;
  for (std::size_t i = head.size(); i < name.size() - tail.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return false;
    id = id * 10 + static_cast<std::uint64_t>(name[i] - u'0');
  }
  if (id > 0xFFFFFFFFu) return false;
  pid = static_cast<DWORD>(id);
  return true;
}

String FileNameOf(const String& path) { return path.substr(path.find_last_of(u"\\/") + 1); }

// File times on some file systems are coarse (FAT's: 2 s).
constexpr ULONGLONG kFileTimeSlack = 2ULL * 10000000ULL;

ULONGLONG Ticks(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Could the process the name gives be writing the file? Only if it still
// runs, started before the file was last written (a later process given
// the same id cannot have written it) and is this server's program (as
// another server sharing the journal would be). When it cannot be told,
// it could.
bool CouldBeItsWriter(DWORD pid, const FILETIME& written) {
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return false;
  FILETIME created{}, unused{};
  if (GetProcessTimes(process.get(), &created, &unused, &unused, &unused) &&
      Ticks(created) > Ticks(written) + kFileTimeSlack)
    return false;
  wchar_t image[MAX_PATH], own[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process.get(), 0, image, &size) || !GetModuleFileNameW(nullptr, own, MAX_PATH))
    return true;
  const String theirs = FileNameOf(FromWide(image)), ours = FileNameOf(FromWide(own));
  return CompareStringOrdinal(W(theirs), -1, W(ours), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

String DefaultJournalPath() { return LocalAppData() + u"\\VoucherSrv\\diario.txt"; }
String AsidePathOf(const String& journal) { return Folder(journal) + u"\\diario.cola.txt"; }
String FloorPathOf(const String& journal) { return Folder(journal) + u"\\diario.minimo.txt"; }
String NoticesPathOf(const String& journal) { return Folder(journal) + u"\\servidor.log"; }
String CallsPathOf(const String& journal) { return Folder(journal) + u"\\llamadas.txt"; }

bool AppendLine(const String& path, std::string_view bytes) {
  Handle file(CreateFileW(W(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
}

bool ReadShared(const String& path, std::string& bytes) {
  Handle file(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  return file && GetFileSizeEx(file.get(), &size) && static_cast<std::uint64_t>(size.QuadPart) <= kMaxJournalBytes &&
         ReadAt(file.get(), 0, static_cast<std::size_t>(size.QuadPart), bytes);
}

bool FileStore::Open(String& why) {
  file_.reset();
  const DWORD attributes = GetFileAttributesW(W(path_));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      why = ErrorText(code);
      return false;
    }
    if (!CreateFolders(Folder(path_))) {
      why = u"no se pudo crear la carpeta " + Folder(path_);
      return false;
    }
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = u"es una carpeta, no un archivo";
    return false;
  }
  // Other servers share it; a process that holds it without sharing (an
  // editor, a copy) keeps every server out until it lets go.
  file_ = OpenWaitingForOthers(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                               why);
  return static_cast<bool>(file_);
}

// Waits for the server that holds it; a process that ends lets go of its
// locks.
bool FileStore::Lock(String& why) {
  if (!file_) {
    why = u"el diario no está abierto";
    return false;
  }
  OVERLAPPED place = LockPlace();
  return LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place) || Fail(why);
}

void FileStore::Unlock() {
  if (!file_) return;
  OVERLAPPED place = LockPlace();
  UnlockFileEx(file_.get(), 0, 1, 0, &place);
}

bool FileStore::ReadFrom(std::uint64_t offset, std::string& bytes, std::uint64_t& size, String& why) {
  bytes.clear();
  LARGE_INTEGER length{};
  if (!file_) {
    why = u"el diario no está abierto";
    return false;
  }
  if (!GetFileSizeEx(file_.get(), &length)) return Fail(why);
  size = static_cast<std::uint64_t>(length.QuadPart);
  if (size > kMaxJournalBytes) {
    why = u"tiene " + Decimal(static_cast<std::int64_t>(size)) + u" bytes, más de los " +
          Decimal(static_cast<std::int64_t>(kMaxJournalBytes)) + u" que el servidor puede leer";
    return false;
  }
  if (size <= offset) return true;
  return ReadAt(file_.get(), offset, static_cast<std::size_t>(size - offset), bytes) || Fail(why);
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

bool FileStore::ReadFloor(std::string& bytes, bool& exists, String& why) {
  exists = GetFileAttributesW(W(FloorPath())) != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    why = ErrorText(code);
    return false;
  }
  return ReadShared(FloorPath(), bytes) || Fail(why);
}

// Into a file of this process's own, then renamed over the floor: a floor is
// never half made. Only its first making, and the conversion of one of the
// previous format, come here; raises write in place.
bool FileStore::MakeFloor(std::string_view bytes, String& why) {
  const String temporary = FloorTemporaryOf(FloorPath(), GetCurrentProcessId());
  {
    Handle file(CreateFileW(W(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) {
      Fail(why);
      file.reset();
      DeleteFileW(W(temporary));
      return false;
    }
  }
  if (MoveFileExW(W(temporary), W(FloorPath()), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  Fail(why);
  DeleteFileW(W(temporary));
  return false;
}

// Opened by name at each raise, so that the operator can delete or replace
// the floor while the server runs; a process that holds it for a moment (a
// backup, a copy) is waited for, as for the journal.
bool FileStore::WriteFloorAt(std::uint64_t offset, std::string_view bytes, String& why) {
  const Handle file = OpenWaitingForOthers(FloorPath(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, why);
  if (!file) return false;
  LARGE_INTEGER size{}, at{};
  if (!GetFileSizeEx(file.get(), &size)) return Fail(why);
  if (offset + bytes.size() > static_cast<std::uint64_t>(size.QuadPart)) {
    why = u"tiene " + Decimal(size.QuadPart) + u" bytes y no se alarga en su lugar";
    return false;
  }
  at.QuadPart = static_cast<LONGLONG>(offset);
  return (SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) && WriteAll(file.get(), bytes) &&
          FlushFileBuffers(file.get())) ||
         Fail(why);
}

// A floor's temporary file is written only while its writer holds the
// journal, and removed by it when it fails: one found now was left by a
// process that ended mid-way. One whose process could still be its writer
// is left, to be removed once that process has ended.
std::vector<String> FileStore::RemoveLeftovers() {
  std::vector<String> removed;
  const String folder = Folder(path_), floorName = FileNameOf(FloorPath());
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(W(FloorPath() + u".*.tmp"), &found);
  if (search == INVALID_HANDLE_VALUE) return removed;
  do {
    const String name = FromWide(found.cFileName);
    DWORD pid = 0;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !TemporaryOwner(name, floorName, pid) ||
        CouldBeItsWriter(pid, found.ftLastWriteTime))
      continue;
    if (DeleteFileW(W(folder + u"\\" + name))) removed.push_back(folder + u"\\" + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

void FileStore::Notice(const String& line) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  AppendLine(NoticesPathOf(path_), stamp + ToUtf8(line) + "\r\n");
  OutputDebugStringW(W(u"vouchersrv: " + line + u"\n"));
}

}  // namespace vouchersrv::win32
