// The requests whose outcome is unknown: a call is noted before it goes and
// forgotten once its outcome is known, so a call left unanswered (the
// server's process ended, the person stopped waiting, or this one ended
// during the call) stays noted. Before a request goes, every noted one that
// may post or cancel the same voucher is asked about, whatever else
// changed. They are kept in a small file of the user's own, which every
// host process of the user reads and changes under one lock; a record of it
// that does not read is kept aside, untouched, and asked about until the
// person has answered.
#pragma once

#include <optional>
#include <vector>

#include "screen/doubt_record.h"

namespace screen {

// What of the file could not be read.
struct DamagedRecord {
  String path;     // where it is kept aside; the file itself when it cannot be read or moved
  String scope;    // the service it may concern (a row's scope); empty: any
  String reason;   // why it is damaged, when known
  String excerpt;  // the start of what could not be read
};

// What must be asked before a request goes.
struct Question {
  std::optional<Doubt> doubt;  // a request for the same voucher
  std::optional<DamagedRecord> damaged;
};

// Whether a change reached the file, and why not.
struct Written {
  bool ok = true;
  String reason;
};

class Doubts {
 public:
  // Empty: memory only.
  explicit Doubts(String file) : file_(std::move(file)) {}

  const String& File() const { return file_; }
  // The noted requests that may post or cancel the same voucher as sent,
  // and the damaged records of its service.
  std::vector<Question> Before(const remote::Sent& sent);
  // The person answered Yes to each: the damaged records are kept aside as
  // seen, and ask no more; the doubts go when the request is noted anew.
  void Answered(const std::vector<Question>& questions);
  // Notes the doubt in place of those about the same voucher.
  Written Note(const Doubt& doubt);
  // The very request's outcome is known: its doubt goes (a later request
  // for the same voucher keeps its own).
  Written Forget(const remote::Sent& sent);

  // Tests: the lock's file and the prefix of the files kept aside.
  String LockPath() const;
  String AsidePrefix() const;

 private:
  // A change this screen made, kept until the file has it.
  struct Change {
    std::optional<Doubt> note;         // noted, in place of those about its voucher
    std::optional<remote::Sent> gone;  // forgotten
  };
  // Under the lock: the file read (its damage moved aside) into fileDoubts_;
  // false when it cannot be read (unreadable_ says why).
  bool Reload();
  // What this screen knows: the file as last read, with the changes it lacks.
  void Rebuild();
  bool WriteFile(const std::vector<Doubt>& doubts, String& reason);
  Written Update(Change change);

  String file_;
  std::vector<Doubt> fileDoubts_;  // the file as last read
  std::vector<Change> pending_;    // changes the file lacks, in order
  std::vector<Doubt> doubts_;      // fileDoubts_ with pending_
  // The file itself when it can be neither read nor moved aside.
  std::optional<DamagedRecord> unreadable_;
  // Answered Yes to in this screen: the record's damage by its reason, the
  // files kept aside that could not be marked as seen by their path.
  std::vector<String> answeredReasons_;
  std::vector<String> answeredPaths_;
};

// Two requests may post or cancel the same voucher: the same kind, and the
// element that names the voucher equal by the kind's rule.
bool SameVoucher(const remote::Sent& a, const remote::Sent& b);

// %LOCALAPPDATA%\Quorvane\Brelca\QNmWsinc.dudas.txt, beside the work folder
// of the developer log; empty when that folder is unknown.
String DoubtsFile();
// Tests: the file every screen started from now on uses; empty restores.
void SetDoubtsFileForTesting(String file);

}  // namespace screen
