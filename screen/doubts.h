// The requests whose outcome is unknown: sent to the server, and no answer
// came back (its process ended during the call, or the person stopped
// waiting). The same request is not sent again without asking. They are kept
// in a small file of the user's own, so that a start after a crash still
// knows them.
#pragma once

#include <optional>
#include <vector>

#include "framework/variant.h"
#include "remote/voucher_service.h"

namespace screen {

using fw::String;

struct Doubt {
  remote::RequestKind kind = remote::RequestKind::InsertarContable;
  fw::VariantArray elements;  // the request as it was sent
  fw::DateTime sentAt = 0;
  String reason;  // why its outcome is unknown
};

// The file is read again at every question and written whole (replaced
// only once complete) at every change, so two screens of the user share it.
// A file that cannot be read or written never stops a press: what this
// screen knows then stays in memory.
class Doubts {
 public:
  // Empty: memory only.
  explicit Doubts(String file) : file_(std::move(file)) {}

  const String& Archivo() const { return file_; }
  // The doubt about exactly this request (kind, and every element of the
  // same type and value), if there is one.
  std::optional<Doubt> Find(remote::RequestKind kind, const fw::VariantArray& elements);
  // Notes the doubt, in place of one about the same request.
  void Note(Doubt doubt);
  // The request's outcome is known: its doubt goes.
  void Forget(remote::RequestKind kind, const fw::VariantArray& elements);

 private:
  void Reload();
  void Save();

  String file_;
  std::vector<Doubt> doubts_;
  bool unsaved_ = false;  // doubts_ holds a change the file lacks
};

// %LOCALAPPDATA%\Quorvane\Brelca\QNmWsinc.doubts.txt, beside the work folder
// of the developer log; empty when that folder is unknown.
String DoubtsFile();
// Tests: the file every screen started from now on uses; empty restores.
void SetDoubtsFileForTesting(String file);

}  // namespace screen
