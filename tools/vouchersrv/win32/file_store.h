// Windows only: the journal's file, written by one server at a time (others
// may read it meanwhile), and the two files beside it: the torn tails kept
// aside and the server's notices.
#pragma once

#include <string>

#include "platform/win32/owners.h"
#include "tools/vouchersrv/book.h"

namespace vouchersrv::win32 {

// %LOCALAPPDATA%\VoucherSrv\diario.txt
String DefaultJournalPath();
// diario.cola.txt, servidor.log and llamadas.txt beside the journal.
String AsidePathOf(const String& journal);
String NoticesPathOf(const String& journal);
String CallsPathOf(const String& journal);

// Appends to a file, creating it when missing; several processes may append
// at once.
bool AppendLine(const String& path, std::string_view bytes);

// The whole of a file that others may hold open; false when it cannot be read.
bool ReadShared(const String& path, std::string& bytes);

class FileStore final : public JournalStore {
 public:
  explicit FileStore(String journalPath) : path_(std::move(journalPath)) {}

  Opened Open(std::string& bytes, String& why) override;
  void Close() override { file_.reset(); }
  bool Append(std::string_view bytes, String& why) override;
  bool Truncate(std::uint64_t size, String& why) override;
  bool KeepAside(std::uint64_t offset, std::string_view tail, String& why) override;
  void Notice(const String& line) override;
  String JournalPath() const override { return path_; }
  String AsidePath() const override { return AsidePathOf(path_); }

 private:
  String path_;
  win::UniqueFile file_;
};

}  // namespace vouchersrv::win32
