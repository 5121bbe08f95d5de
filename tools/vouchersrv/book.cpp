#include "tools/vouchersrv/book.h"

#include <utility>

namespace vouchersrv {

namespace {

Answer Refused(std::int32_t result, const String& text) { return Answer{result, text, text}; }

String Of(std::uint64_t n) { return Decimal(static_cast<std::int64_t>(n)); }

}  // namespace

std::string KeyOf(std::span<const std::string> fields) {
  std::string key;
  for (const std::string& f : fields) key += f + '\t';
  return key;
}

void Book::Fail(State state, String problem) {
  store_.Close();
  state_ = state;
  if (problem != problem_) store_.Notice(problem);
  problem_ = std::move(problem);
}

void Book::Damaged(std::size_t record, std::size_t offset, const String& what) {
  Fail(State::Damaged, u"El diario del servidor está dañado en el registro " + Of(record) + u" (byte " + Of(offset) +
                           u"): " + what + u". No se registra ni se anula nada hasta repararlo: " +
                           store_.JournalPath());
}

void Book::Open() {
  store_.Close();
  services_ = {};
  read_ = {};
  String why;
  if (!store_.Open(why) || !store_.Lock(why))
    return Fail(State::Unreadable, u"No se puede leer el diario del servidor (" + store_.JournalPath() + u"): " + why +
                                       u". No se registra ni se anula nada hasta poder leerlo.");
  for (const String& left : store_.RemoveLeftovers())
    store_.Notice(u"Se borró " + left + u", que dejó un servidor que terminó sin acabar de escribirlo");
  const bool read = CatchUp(true);
  store_.Unlock();
  if (!read) return;
  state_ = State::Open;
  problem_.clear();
}

bool Book::CatchUp(bool atStart) {
  std::string bytes;
  std::uint64_t size = 0;
  String why;
  if (!store_.ReadFrom(read_.offset, bytes, size, why)) {
    Fail(State::Unreadable, u"No se puede leer el diario del servidor (" + store_.JournalPath() + u"): " + why +
                                u". No se registra ni se anula nada hasta poder leerlo.");
    return false;
  }
  if (size < read_.offset) {
    Fail(State::Damaged, u"El diario del servidor (" + store_.JournalPath() + u") tiene " + Of(size) +
                             u" bytes, menos de los " + Of(read_.offset) +
                             u" que ya se habían leído: se cortó o se reemplazó mientras el servidor lo usaba. No se "
                             u"registra ni se anula nada hasta repararlo.");
    return false;
  }
  const journal::Scan scan = journal::Read(bytes, read_);
  if (scan.ending == journal::Scan::Ending::Damaged) {
    Damaged(scan.problemRecord, scan.problemAt, scan.what);
    return false;
  }
  for (std::size_t i = 0; i < scan.records.size(); ++i) {
    String what;
    if (!Replay(scan.records[i], what)) {
      Damaged(read_.line + i + 1, scan.offsets[i], what);
      return false;
    }
  }
  const std::size_t from = read_.offset;
  read_ = scan.end;
  if (atStart && !HoldsItsFloor()) return false;
  if (scan.ending == journal::Scan::Ending::TornTail) {
    const std::string_view tail = std::string_view(bytes).substr(scan.problemAt - from);
    if (!store_.KeepAside(scan.problemAt, tail, why) || !store_.Truncate(scan.problemAt, why)) {
      Fail(State::Unreadable, u"No se pudo apartar el registro incompleto del final del diario del servidor (" +
                                  store_.JournalPath() + u"): " + why +
                                  u". No se registra ni se anula nada hasta poder hacerlo.");
      return false;
    }
    store_.Notice(u"Se apartó en " + store_.AsidePath() + u" el registro incompleto del final del diario: " +
                  Of(tail.size()) + u" bytes desde el byte " + Of(scan.problemAt) + u" (" + scan.what + u")");
  }
  return true;
}

// A journal shorter than its floor, or whose numbers stop below it, lost
// acknowledged records: taken as it is, it would issue their numbers again.
// Then the floor is brought up to every record read: made when there is
// none, converted when it is of the previous format, raised when it is
// behind. When that fails the book stays open, floorBehind_ says why, and
// nothing is journalled until it can be done.
bool Book::HoldsItsFloor() {
  std::string bytes;
  bool exists = false;
  String why;
  if (!store_.ReadFloor(bytes, exists, why)) {
    Fail(State::Unreadable, u"No se puede leer el mínimo del diario del servidor (" + store_.FloorPath() + u"): " +
                                why + u". No se registra ni se anula nada hasta poder leerlo.");
    return false;
  }
  const journal::Floor now = FloorNow();
  if (exists) {
    const journal::FloorFile file = journal::ReadFloorFile(bytes);
    if (file.format == journal::FloorFile::Format::Damaged) {
      Fail(State::Damaged, u"El mínimo del diario del servidor (" + store_.FloorPath() +
                               u") está dañado. No se registra ni se anula nada hasta repararlo.");
      return false;
    }
    if (read_.offset < file.floor.length) {
      Fail(State::Damaged, u"El diario del servidor (" + store_.JournalPath() + u") tiene " + Of(read_.offset) +
                               u" bytes de registros completos y debe tener al menos " + Of(file.floor.length) +
                               u" (" + store_.FloorPath() +
                               u"): se cortó, se vació, se borró o se reemplazó. No se registra ni se anula nada "
                               u"hasta repararlo.");
      return false;
    }
    for (const Method m : kMethods) {
      const std::int32_t last = services_[Index(m)].next - 1;
      if (last < file.floor.last[Index(m)]) {
        Fail(State::Damaged, u"El diario del servidor (" + store_.JournalPath() + u") llega al comprobante " +
                                 Of(last) + u" de " + String(ServiceName(m)) + u" y debe llegar al menos al " +
                                 Of(file.floor.last[Index(m)]) + u" (" + store_.FloorPath() +
                                 u"): se reemplazó. No se registra ni se anula nada hasta repararlo.");
        return false;
      }
    }
    if (file.format == journal::FloorFile::Format::Slots) {
      floorSequence_ = file.sequence;
      // After a write of this process failed, a floor that reads as raised
      // may be in no more than the system's cache: it is written again.
      if ((file.floor == now && floorBehind_.empty()) || RaiseFloor(why)) {
        FloorBehind(String());
      } else {
        FloorBehind(FloorNotRaisedText(why));
      }
      return true;
    }
  }
  // Made once at its full size, from then on only written over in place.
  if (!store_.MakeFloor(journal::NewFloorFile(now), why)) {
    FloorBehind(u"No se pudo " + String(exists ? u"convertir" : u"crear") + u" el mínimo del diario del servidor (" +
                store_.FloorPath() + u"): " + why);
    return true;
  }
  floorSequence_ = 1;
  FloorBehind(String());
  if (exists) {
    store_.Notice(u"Se convirtió el mínimo del diario (" + store_.FloorPath() +
                  u") del formato anterior al de dos ranuras que se escriben en su lugar");
  } else if (read_.offset > 0) {
    // A journal of the earlier server, or one whose floor the operator
    // deleted to accept it as it is.
    store_.Notice(u"El diario no tenía su mínimo; se toma el diario como está (" + Of(read_.offset) +
                  u" bytes) y se escribe en " + store_.FloorPath());
  }
  return true;
}

void Book::FloorBehind(String why) {
  if (!why.empty() && why != floorBehind_) store_.Notice(why);
  floorBehind_ = std::move(why);
}

// Before a record is written: the floor must hold every record before it,
// so that no record is acknowledged above a floor that is behind.
bool Book::FloorCoversJournal(Answer& refusal) {
  if (!HoldsItsFloor()) {
    refusal = RefusalOfState();
    return false;
  }
  if (floorBehind_.empty()) return true;
  refusal = Refused(kNotWritten, floorBehind_ + u"; no se hizo nada");
  return false;
}

String Book::FloorNotRaisedText(const String& why) const {
  return u"No se pudo elevar el mínimo del diario del servidor (" + store_.FloorPath() + u"): " + why;
}

journal::Floor Book::FloorNow() const {
  journal::Floor floor{read_.offset, {}};
  for (const Method m : kMethods) floor.last[Index(m)] = services_[Index(m)].next - 1;
  return floor;
}

// Into the slot that does not hold the newest floor: a write torn part way
// leaves that one whole.
bool Book::RaiseFloor(String& why) {
  const std::uint64_t next = floorSequence_ + 1;
  if (!store_.WriteFloorAt(journal::FloorSlotOffset(next), journal::EncodeFloorSlot(next, FloorNow()), why))
    return false;
  floorSequence_ = next;
  return true;
}

// The record is in the journal and counts: its number is never issued
// again. Until the floor is raised over it nothing more is journalled, so a
// journal cut back to the floor loses no acknowledged record.
Answer Book::FloorNotRaised(journal::Verb verb, Method method, std::int32_t number, const String& why) {
  const String behind = FloorNotRaisedText(why);
  const bool post = verb == journal::Verb::Post;
  const Answer answer = Refused(
      kFloorNotRaised, u"El comprobante " + Decimal(number) + u" de " + String(ServiceName(method)) +
                           (post ? u" quedó registrado" : u" quedó anulado") + u" en el diario, pero no se pudo elevar "
                           u"el mínimo del diario (" + store_.FloorPath() + u"): " + why +
                           (post ? u". El comprobante existe" : u". La anulación está hecha") +
                           u"; no se registra ni se anula nada más hasta poder elevar el mínimo.");
  store_.Notice(answer.log);
  floorBehind_ = behind;
  return answer;
}

Answer Book::RefusalOfState() const {
  return Refused(state_ == State::Damaged ? kJournalDamaged : kJournalUnreadable, problem_);
}

// A record must be one this server could have written at that point.
bool Book::Replay(const journal::Record& r, String& what) {
  Method method{};
  if (!MethodNamed(r.method, method)) {
    what = u"su método es desconocido";
    return false;
  }
  Service& s = services_[Index(method)];
  if (r.verb == journal::Verb::Post) {
    if (r.number != s.next) {
      what = u"su número " + Decimal(r.number) + u" no sigue al último comprobante de su método (se esperaba " +
             Decimal(s.next) + u")";
      return false;
    }
    std::string key = KeyOf(r.fields);
    if (auto it = s.active.find(key); it != s.active.end()) {
      what = u"repite la solicitud del comprobante " + Decimal(it->second) + u", que no está anulado";
      return false;
    }
    s.active.emplace(key, r.number);
    s.vouchers.push_back(Voucher{std::move(key), false});
    ++s.next;
    return true;
  }
  Voucher* v = Find(s, r.number);
  if (!v || v->cancelled) {
    what = u"anula el comprobante " + Decimal(r.number) + (!v ? u", que no existe" : u", que ya estaba anulado");
    return false;
  }
  v->cancelled = true;
  s.active.erase(v->key);
  return true;
}

Answer Book::Process(Method method, std::span<const Element> request) {
  CheckedRequest checked = Check(method, request);
  if (!checked.valid) return Refused(kInvalidRequest, checked.refusal);
  if (state_ != State::Open) Open();
  if (state_ != State::Open) return RefusalOfState();
  String why;
  if (!store_.Lock(why)) {
    Fail(State::Unreadable, u"No se puede reservar el diario del servidor (" + store_.JournalPath() + u"): " + why +
                                u". No se registra ni se anula nada hasta poder hacerlo.");
    return RefusalOfState();
  }
  // What other servers appended since this one last looked.
  const Answer answer = !CatchUp(false) ? RefusalOfState()
                        : checked.insert ? Post(method, std::move(checked.fields))
                                         : Cancel(method, checked.voucher);
  store_.Unlock();
  return answer;
}

bool Book::Write(const journal::Record& record, Answer& failure) {
  if (!FloorCoversJournal(failure)) return false;
  const std::string bytes = journal::Encode(record);
  String why;
  if (store_.Append(bytes, why)) {
    read_ = journal::Position{read_.offset + bytes.size(), read_.line + 1, true};
    return true;
  }
  // Part of the record may be on the disk: take the journal back to its last
  // whole record, or read it anew at the next call, which cuts the tail.
  String undo;
  if (!store_.Truncate(read_.offset, undo)) {
    store_.Close();
    state_ = State::Closed;
  }
  failure = Refused(kNotWritten, u"No se pudo escribir el diario del servidor (" + store_.JournalPath() + u"): " + why +
                                     u"; no se hizo nada");
  return false;
}

Answer Book::Post(Method method, std::vector<std::string> fields) {
  Service& s = services_[Index(method)];
  std::string key = KeyOf(fields);
  if (auto it = s.active.find(key); it != s.active.end())
    return Refused(kRepeated, u"La solicitud ya fue registrada en el comprobante " + Decimal(it->second) + u" de " +
                                  String(ServiceName(method)) + u"; no se registra de nuevo");
  const journal::Record record{journal::Verb::Post, std::string(MethodName(method)), s.next, std::move(fields)};
  Answer failure;
  if (!Write(record, failure)) return failure;
  s.active.emplace(key, record.number);
  s.vouchers.push_back(Voucher{std::move(key), false});
  ++s.next;
  String why;
  if (!RaiseFloor(why)) return FloorNotRaised(journal::Verb::Post, method, record.number, why);
  return Answer{kDone, u"Comprobante " + Decimal(record.number) + u" registrado en " + String(ServiceName(method)),
                String()};
}

Answer Book::Cancel(Method method, std::int32_t number) {
  Service& s = services_[Index(method)];
  Voucher* v = Find(s, number);
  if (!v)
    return Refused(kNoSuchVoucher,
                   u"El comprobante " + Decimal(number) + u" no existe en " + String(ServiceName(method)));
  if (v->cancelled)
    return Refused(kAlreadyCancelled, u"El comprobante " + Decimal(number) + u" de " + String(ServiceName(method)) +
                                          u" ya está anulado");
  Answer failure;
  if (!Write(journal::Record{journal::Verb::Cancel, std::string(MethodName(method)), number, {}}, failure))
    return failure;
  v->cancelled = true;
  s.active.erase(v->key);
  String why;
  if (!RaiseFloor(why)) return FloorNotRaised(journal::Verb::Cancel, method, number, why);
  return Answer{kDone, u"Comprobante " + Decimal(number) + u" anulado en " + String(ServiceName(method)), String()};
}

}  // namespace vouchersrv
