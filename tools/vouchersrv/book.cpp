#include "tools/vouchersrv/book.h"

#include <utility>

namespace vouchersrv {

namespace {

Answer Refused(std::int32_t result, const String& text) { return Answer{result, text, text}; }

String Of(std::size_t n) { return fw::IntToStr(static_cast<std::int64_t>(n)); }

const Method* MethodNamed(std::string_view name) {
  for (const Method& m : kMethods)
    if (fw::FromUtf8(name) == MethodName(m)) return &m;
  return nullptr;
}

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

void Book::Open() {
  store_.Close();
  services_ = {};
  size_ = 0;
  std::string bytes;
  String why;
  switch (store_.Open(bytes, why)) {
    case JournalStore::Opened::Unavailable:
      return Fail(State::Unreadable, u"No se puede leer el diario del servidor (" + store_.JournalPath() + u"): " +
                                         why + u". No se registra ni se anula nada hasta poder leerlo.");
    case JournalStore::Opened::Created:
      state_ = State::Open;
      problem_.clear();
      return;
    case JournalStore::Opened::Existing: break;
  }

  const journal::Scan scan = journal::Read(bytes);
  auto damaged = [&](std::size_t record, std::size_t offset, const String& what) {
    Fail(State::Damaged, u"El diario del servidor está dañado en el registro " + Of(record) + u" (byte " + Of(offset) +
                             u"): " + what + u". No se registra ni se anula nada hasta repararlo: " +
                             store_.JournalPath());
  };
  if (scan.ending == journal::Scan::Ending::Damaged) return damaged(scan.problemRecord, scan.problemAt, scan.what);
  for (std::size_t i = 0; i < scan.records.size(); ++i) {
    String what;
    if (!Replay(scan.records[i], what)) return damaged(i + 1, scan.offsets[i], what);
  }
  if (scan.ending == journal::Scan::Ending::TornTail) {
    const std::string_view tail = std::string_view(bytes).substr(scan.problemAt);
    if (!store_.KeepAside(scan.problemAt, tail, why) || !store_.Truncate(scan.problemAt, why))
      return Fail(State::Unreadable, u"No se pudo apartar el registro incompleto del final del diario del servidor (" +
                                         store_.JournalPath() + u"): " + why +
                                         u". No se registra ni se anula nada hasta poder hacerlo.");
    store_.Notice(u"Se apartó en " + store_.AsidePath() + u" el registro incompleto del final del diario: " +
                  Of(tail.size()) + u" bytes desde el byte " + Of(scan.problemAt) + u" (" + scan.what + u")");
  }
  size_ = scan.wholeEnd;
  state_ = State::Open;
  problem_.clear();
}

// A record must be one this server could have written at that point.
bool Book::Replay(const journal::Record& r, String& what) {
  const Method* method = MethodNamed(r.method);
  if (!method) {
    what = u"su método es desconocido";
    return false;
  }
  Service& s = services_[Index(*method)];
  if (r.verb == journal::Verb::Alta) {
    if (r.number != s.next) {
      what = u"su número " + fw::IntToStr(r.number) + u" no sigue al último comprobante de su método (se esperaba " +
             fw::IntToStr(s.next) + u")";
      return false;
    }
    std::string key = KeyOf(r.fields);
    if (auto it = s.active.find(key); it != s.active.end()) {
      what = u"repite la solicitud del comprobante " + fw::IntToStr(it->second) + u", que no está anulado";
      return false;
    }
    s.active.emplace(key, r.number);
    s.vouchers[r.number] = Voucher{std::move(key), false};
    ++s.next;
    return true;
  }
  auto it = s.vouchers.find(r.number);
  if (it == s.vouchers.end() || it->second.cancelled) {
    what = u"anula el comprobante " + fw::IntToStr(r.number) +
           (it == s.vouchers.end() ? u", que no existe" : u", que ya estaba anulado");
    return false;
  }
  it->second.cancelled = true;
  s.active.erase(it->second.key);
  return true;
}

Answer Book::Process(Method method, std::span<const Element> request) {
  CheckedRequest checked = Check(method, request);
  if (!checked.valid) return Refused(kInvalidRequest, checked.refusal);
  if (state_ != State::Open) Open();
  if (state_ != State::Open) return Refused(state_ == State::Damaged ? kJournalDamaged : kJournalUnreadable, problem_);
  return checked.insert ? Post(method, std::move(checked.fields)) : Cancel(method, checked.voucher);
}

bool Book::Write(const journal::Record& record, Answer& failure) {
  const std::string bytes = journal::Encode(record);
  String why;
  if (store_.Append(bytes, why)) {
    size_ += bytes.size();
    return true;
  }
  // Part of the record may be on the disk: take the journal back to its last
  // whole record, or read it anew at the next call, which cuts the tail.
  String undo;
  if (!store_.Truncate(size_, undo)) {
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
    return Refused(kRepeated, u"La solicitud ya fue registrada en el comprobante " + fw::IntToStr(it->second) +
                                  u" de " + String(ServiceName(method)) + u"; no se registra de nuevo");
  const journal::Record record{journal::Verb::Alta, fw::ToUtf8(MethodName(method)), s.next, std::move(fields)};
  Answer failure;
  if (!Write(record, failure)) return failure;
  s.active.emplace(key, record.number);
  s.vouchers[record.number] = Voucher{std::move(key), false};
  ++s.next;
  return Answer{kDone, u"Comprobante " + fw::IntToStr(record.number) + u" registrado en " + String(ServiceName(method)),
                String()};
}

Answer Book::Cancel(Method method, std::int32_t number) {
  Service& s = services_[Index(method)];
  auto it = s.vouchers.find(number);
  if (it == s.vouchers.end())
    return Refused(kNoSuchVoucher,
                   u"El comprobante " + fw::IntToStr(number) + u" no existe en " + String(ServiceName(method)));
  if (it->second.cancelled)
    return Refused(kAlreadyCancelled, u"El comprobante " + fw::IntToStr(number) + u" de " +
                                          String(ServiceName(method)) + u" ya está anulado");
  Answer failure;
  if (!Write(journal::Record{journal::Verb::Anula, fw::ToUtf8(MethodName(method)), number, {}}, failure))
    return failure;
  it->second.cancelled = true;
  s.active.erase(it->second.key);
  return Answer{kDone, u"Comprobante " + fw::IntToStr(number) + u" anulado en " + String(ServiceName(method)),
                String()};
}

}  // namespace vouchersrv
