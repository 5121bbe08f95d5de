// Windows only: the journal's file, shared by every server process (each
// call holds a lock of it while it reads and writes), and the files beside
// it: the floor, the torn tails kept aside, the server's notices and the
// calls noted for tests.
#pragma once

#include <string>
#include <vector>

#include "tools/vouchersrv/book.h"
#include "tools/vouchersrv/win32/system.h"

namespace vouchersrv::win32 {

// %LOCALAPPDATA%\VoucherSrv\diario.txt
String DefaultJournalPath();
// diario.cola.txt, diario.minimo.txt, servidor.log and llamadas.txt beside
// the journal.
String AsidePathOf(const String& journal);
String FloorPathOf(const String& journal);
String NoticesPathOf(const String& journal);
String CallsPathOf(const String& journal);

// Appends to a file, creating it when missing; several processes may append
// at once.
bool AppendLine(const String& path, std::string_view bytes);

// The whole of a file that others may hold open; false when it cannot be read.
bool ReadShared(const String& path, std::string& bytes);

// The most the server reads of a journal: a 32-bit process keeps it whole.
inline constexpr std::uint64_t kMaxJournalBytes = 1u << 30;

class FileStore final : public JournalStore {
 public:
  explicit FileStore(String journalPath) : path_(std::move(journalPath)) {}

  bool Open(String& why) override;
  void Close() override { file_.reset(); }
  bool Lock(String& why) override;
  void Unlock() override;
  bool ReadFrom(std::uint64_t offset, std::string& bytes, std::uint64_t& size, String& why) override;
  bool Append(std::string_view bytes, String& why) override;
  bool Truncate(std::uint64_t size, String& why) override;
  bool KeepAside(std::uint64_t offset, std::string_view tail, String& why) override;
  bool ReadFloor(std::string& bytes, bool& exists, String& why) override;
  bool MakeFloor(std::string_view file, String& why) override;
  bool WriteFloorAt(std::uint64_t offset, std::string_view bytes, String& why) override;
  std::vector<String> RemoveLeftovers() override;
  void Notice(const String& line) override;
  String JournalPath() const override { return path_; }
  String AsidePath() const override { return AsidePathOf(path_); }
  String FloorPath() const override { return FloorPathOf(path_); }

 private:
  String path_;
  Handle file_;
};

}  // namespace vouchersrv::win32
