// The reference server's book: the vouchers of its three services, kept in
// the journal (journal.h) and read back from it. A record reaches the disk,
// and the floor is raised over it, before its answer leaves; a torn tail is
// cut off and kept aside, damage stops every answer but a clear refusal.
// Any number of server processes may share the journal: each call holds it
// alone while it reads what the others appended and writes its own record.
// Portable: the journal's files come through JournalStore.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/vouchersrv/journal.h"
#include "tools/vouchersrv/request.h"
#include "tools/vouchersrv/text.h"

namespace vouchersrv {

// Results of a call: 0 done, anything else refused.
inline constexpr std::int32_t kDone = 0;
inline constexpr std::int32_t kInvalidRequest = 1;
inline constexpr std::int32_t kRepeated = 2;
inline constexpr std::int32_t kNoSuchVoucher = 3;
inline constexpr std::int32_t kAlreadyCancelled = 4;
inline constexpr std::int32_t kNotWritten = 5;
inline constexpr std::int32_t kJournalUnreadable = 6;
inline constexpr std::int32_t kJournalDamaged = 7;
// The record is journalled (the voucher posted or cancelled) but the floor
// could not be raised over it.
inline constexpr std::int32_t kFloorNotRaised = 8;

struct Answer {
  std::int32_t result = kDone;
  String log;    // element 0 of the response
  String error;  // the error text; empty when done
};

// The journal's file, shared by every server process, and the files beside
// it.
class JournalStore {
 public:
  virtual ~JournalStore() = default;

  // Opens the journal, shared with other servers. Only a missing journal is
  // created (empty); one that exists but cannot be opened is false, with the
  // reason in `why`.
  virtual bool Open(String& why) = 0;
  virtual void Close() = 0;
  // Holds the journal for this process alone until Unlock; other servers
  // wait. A process that ends lets go of it.
  virtual bool Lock(String& why) = 0;
  virtual void Unlock() = 0;
  // The journal's bytes from `offset` to its end, and its size; the size
  // alone when it is below `offset`.
  virtual bool ReadFrom(std::uint64_t offset, std::string& bytes, std::uint64_t& size, String& why) = 0;
  // Each of these is on the disk when it returns true.
  virtual bool Append(std::string_view bytes, String& why) = 0;
  virtual bool Truncate(std::uint64_t size, String& why) = 0;
  // Adds a torn tail, cut at `offset`, to the file kept beside the journal.
  virtual bool KeepAside(std::uint64_t offset, std::string_view tail, String& why) = 0;
  // The floor's file (journal.h) beside the journal; `exists` false when
  // there is none.
  virtual bool ReadFloor(std::string& bytes, bool& exists, String& why) = 0;
  // Puts a whole new floor's file in place of none, or of one of the
  // previous format: never half made.
  virtual bool MakeFloor(std::string_view file, String& why) = 0;
  // Writes over the floor's file at `offset`, in place, and flushes it: it
  // allocates, renames and creates nothing, so a full disk does not stop it.
  // False when the file is missing or would have to grow.
  virtual bool WriteFloorAt(std::uint64_t offset, std::string_view bytes, String& why) = 0;
  // Removes what server processes that ended mid-way left beside the
  // journal (the floor's temporary files); under the lock. What it removed.
  virtual std::vector<String> RemoveLeftovers() = 0;
  // A line for whoever looks after the server.
  virtual void Notice(const String& line) = 0;
  virtual String JournalPath() const = 0;
  virtual String AsidePath() const = 0;
  virtual String FloorPath() const = 0;
};

class Book {
 public:
  explicit Book(JournalStore& store) : store_(store) {}
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  // Reads the journal back. Called at start, and by Process while the
  // journal could not be read or was damaged.
  void Open();
  bool IsOpen() const { return state_ == State::Open; }
  // Why the book is not open; empty when it is.
  const String& Problem() const { return problem_; }

  // Checks the request, reads what other servers appended, then posts or
  // cancels. Nothing is journalled for a refused request.
  Answer Process(Method method, std::span<const Element> request);

  // The number the next post of the method gets, as far as this process
  // has read the journal.
  std::int32_t NextNumber(Method method) const { return services_[Index(method)].next; }

 private:
  enum class State { Closed, Open, Unreadable, Damaged };
  struct Voucher {
    std::string key;  // the request's fields as journalled
    bool cancelled = false;
  };
  struct Service {
    std::int32_t next = 1;
    std::vector<Voucher> vouchers;  // voucher n at n - 1: numbers run from 1 without a gap
    std::unordered_map<std::string, std::int32_t> active;  // key -> voucher not cancelled
  };

  static std::size_t Index(Method m) { return static_cast<std::size_t>(m); }
  static Voucher* Find(Service& s, std::int32_t number) {
    return number >= 1 && number < s.next ? &s.vouchers[static_cast<std::size_t>(number) - 1] : nullptr;
  }
  // Reads and replays the records after read_, cutting a torn tail off;
  // under the lock. At start it also holds the journal to its floor.
  bool CatchUp(bool atStart);
  bool HoldsItsFloor();
  void FloorBehind(String why);
  bool FloorCoversJournal(Answer& refusal);
  bool Replay(const journal::Record& record, String& what);
  void Fail(State state, String problem);
  void Damaged(std::size_t record, std::size_t offset, const String& what);
  Answer Post(Method method, std::vector<std::string> fields);
  Answer Cancel(Method method, std::int32_t number);
  // Journals the record, once the floor covers the journal.
  bool Write(const journal::Record& record, Answer& failure);
  String FloorNotRaisedText(const String& why) const;
  journal::Floor FloorNow() const;
  bool RaiseFloor(String& why);
  Answer FloorNotRaised(journal::Verb verb, Method method, std::int32_t number, const String& why);
  Answer RefusalOfState() const;

  JournalStore& store_;
  State state_ = State::Closed;
  String problem_;
  journal::Position read_;  // how far the journal has been read: the end of its last record
  std::uint64_t floorSequence_ = 0;  // of the floor's newest slot, as last read or written under the lock
  String floorBehind_;  // why the floor could not be raised over every record read; empty when it is
  std::array<Service, 3> services_;
};

// The key the repeat check compares: the fields, exactly as journalled.
std::string KeyOf(std::span<const std::string> fields);

}  // namespace vouchersrv
