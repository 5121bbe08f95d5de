// The book over a journal in memory: what it refuses, what a cancel frees,
// and what it makes of a journal cut, damaged, held or failing to write.
#include "tools/vouchersrv/book.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "tools/vouchersrv/tests/memory_store.h"

namespace {

using namespace vouchersrv;
using vouchersrv::tests::MemoryStore;
using Request = std::vector<Element>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Answers are compared and printed as UTF-8, because the expected texts are plain char literals.
std::string U8(const String& s) { return ToUtf8(s); }

// D and R both take a double but make different elements, a date and a number. Swapping them in a
// request gets it refused by its layout, which one of the cases below relies on.
Element I(std::int32_t v) { return IntegerElement(v); }
Element D(double v) { return DateElement(v); }
Element R(double v) { return DoubleElement(v); }
Element T(String s) { return TextElement(std::move(s)); }

Request Accounting(String doc, String letter = u"N", double from = 45292, double to = 45322.75, std::int32_t code = 12) {
  return {I(0), D(from), D(to), I(code), T(std::move(doc)), T(std::move(letter))};
}
Request CxP(double date, String doc = u"F-1", String type = u"NC") {
  return {I(0), R(date), T(std::move(type)), T(std::move(doc))};
}
Request Budget(double date) { return {I(0), D(date)}; }
Request Cancel(std::int32_t number) { return {I(1), I(number)}; }

// The voucher number of "Comprobante N registrado/anulado en ...".
std::int32_t NumberIn(const String& log) {
  // Stays -1 when the text does not match, as with a refusal; no voucher has that number, so a
  // comparison made afterwards fails too.
  int n = -1;
  std::sscanf(U8(log).c_str(), "Comprobante %d", &n);
  return n;
}

// For posts that must succeed. A refusal is reported with its text but does not stop the test,
// which goes on with -1 as the number.
std::int32_t Post(Book& book, Method m, const Request& r) {
  const Answer a = book.Process(m, r);
  EXPECT_EQ(a.result, kDone) << U8(a.log);
  return NumberIn(a.log);
}

// Reads the journal from its first byte and also expects it to hold nothing but good records, so
// each count doubles as a check of the bytes written.
std::size_t RecordsIn(const std::string& bytes) {
  const journal::Scan scan = journal::Read(bytes);
  EXPECT_EQ(scan.ending, journal::Scan::Ending::Whole) << U8(scan.what);
  return scan.records.size();
}

// The floor a file of this server's format holds.
journal::Floor FloorIn(const std::optional<std::string>& file) {
  const journal::FloorFile read = journal::ReadFloorFile(file.value_or(std::string()));
  EXPECT_EQ(read.format, journal::FloorFile::Format::Slots);
  return read.floor;
}

TEST(BookRequests, RefusalsSayWhyAndJournalNothing) {
  struct Case {
    const char* what;
    Method method;
    Request request;
    const char* says;
  };
  const String big(10 * 1024 * 1024, u'x');
  const Case cases[] = {
      // The operation index.
      {"operation 5 with a cancel's layout",
       Method::Procesar,
       {I(5), I(16)},
       "debe ser 0, registrar, o 1, anular, y es 5"},
      {"operation -1", Method::ProcesarCXP, {I(-1), I(1)}, "y es -1"},
      {"operation 2 with an insert's layout", Method::ProcesarPresup, {I(2), D(45300)}, "y es 2"},
      {"no elements", Method::ProcesarPresup, {}, "el elemento 0 debe ser la operación, VT_I4"},
      {"operation as text", Method::ProcesarPresup, {T(u"0"), D(45300)}, "el elemento 0 debe ser la operación"},
      // The layout.
      {"one element short",
       Method::Procesar,
       {I(0), D(45292), D(45322), I(12), T(u"D")},
       "se esperaban 6 elementos y llegaron 5"},
      {"a cancel with three elements",
       Method::ProcesarCXP,
       {I(1), I(3), I(4)},
       "se esperaban 2 elementos y llegaron 3"},
      {"an insert's layout sent as a cancel",
       Method::ProcesarPresup,
       {I(1), D(45300)},
       "el elemento 1 debe ser VT_I4 y es VT_DATE"},
      {"a 16-bit code",
       Method::Procesar,
       {I(0), D(45292), D(45322), OtherElement(u"VT_I2"), T(u"D"), T(u"N")},
       "el elemento 3 debe ser VT_I4 y es VT_I2"},
      {"a nested array",
       Method::Procesar,
       {I(0), D(45292), D(45322), I(1), OtherElement(u"VT_ARRAY|VT_VARIANT"), T(u"N")},
       "el elemento 4 debe ser VT_BSTR y es VT_ARRAY|VT_VARIANT"},
      {"a double where a date goes",
       Method::Procesar,
       {I(0), R(45292), D(45322), I(1), T(u"D"), T(u"N")},
       "el elemento 1 debe ser VT_DATE y es VT_R8"},
      // Dates no ledger could post.
      {"NaN start date", Method::Procesar, Accounting(u"D", u"N", kNaN),
       "la fecha inicial (elemento 1) debe ser una fecha del 1900-01-01 al 9999-12-31 y es nan"},
      {"infinite end date", Method::Procesar, Accounting(u"D", u"N", 45292, kInf),
       "la fecha final (elemento 2) debe ser una fecha"},
      {"end date in the year 10000", Method::Procesar, Accounting(u"D", u"N", 45292, 2958466.0),
       "la fecha final (elemento 2) debe ser una fecha"},
      {"start date in 1899", Method::Procesar, Accounting(u"D", u"N", 1.5, 45292),
       "la fecha inicial (elemento 1) debe ser una fecha"},
      {"negative start date", Method::Procesar, Accounting(u"D", u"N", -700000, 45292), "debe ser una fecha"},
      {"start date after the end date", Method::Procesar, Accounting(u"D", u"N", 45301.1, 45300.9),
       "la fecha inicial (2024-01-10) es posterior a la final (2024-01-09)"},
      {"budget date with a time part", Method::ProcesarPresup, Budget(45292.5),
       "la fecha de proceso (elemento 1) no puede llevar hora"},
      {"budget date -infinity", Method::ProcesarPresup, Budget(-kInf), "debe ser una fecha"},
      {"budget date NaN", Method::ProcesarPresup, Budget(kNaN), "debe ser una fecha"},
      {"payables date negative", Method::ProcesarCXP, CxP(-20240131), "debe ser el número aaaammdd"},
      {"payables date month 13", Method::ProcesarCXP, CxP(20241301), "aaaammdd"},
      {"payables date 30 February", Method::ProcesarCXP, CxP(20240230), "aaaammdd"},
      {"payables date with a fraction", Method::ProcesarCXP, CxP(20240131.5), "aaaammdd"},
      {"payables date of 15 digits", Method::ProcesarCXP, CxP(1e15), "aaaammdd"},
      {"payables date in the year 1899", Method::ProcesarCXP, CxP(18991231), "aaaammdd"},
      {"payables date NaN", Method::ProcesarCXP, CxP(kNaN), "aaaammdd"},
      // Codes, letters and texts.
      {"negative operation code", Method::Procesar, Accounting(u"D", u"N", 45292, 45322, -1),
       "el código del tipo de operación (elemento 3) no puede ser negativo y es -1"},
      {"payroll letter X", Method::Procesar, Accounting(u"D", u"X"),
       "el tipo de nómina (elemento 5) debe ser N, A, P, S, O, T o vacío"},
      {"payroll letter in lower case", Method::Procesar, Accounting(u"D", u"n"), "debe ser N, A, P, S, O, T o vacío"},
      {"payroll letter doubled", Method::Procesar, Accounting(u"D", u"NN"), "debe ser N, A, P, S, O, T o vacío"},
      {"payroll letter with a blank", Method::Procesar, Accounting(u"D", u"N "), "debe ser N, A, P, S, O, T o vacío"},
      {"document number of 256 characters", Method::Procesar, Accounting(String(256, u'7')),
       "el número de documento (elemento 4) tiene 256 caracteres; se admiten hasta 255"},
      {"document number of 10 MB", Method::ProcesarCXP, CxP(20240131, big), "tiene 10485760 caracteres"},
      {"document number with a NUL", Method::Procesar, Accounting(String(u"D\0X", 3)),
       "el número de documento (elemento 4) contiene un carácter nulo"},
      {"operation type with a NUL", Method::ProcesarCXP, CxP(20240131, u"F", String(u"\0", 1)),
       "el tipo de operación (elemento 2) contiene un carácter nulo"},
  };
  MemoryStore store;
  Book book(store);
  book.Open();
  Post(book, Method::Procesar, Accounting(u"BEFORE"));
  const std::string before = store.bytes;
  const int appends = store.appends;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = book.Process(c.method, c.request);
    EXPECT_EQ(a.result, kInvalidRequest);
    EXPECT_EQ(a.log, a.error);
    EXPECT_EQ(U8(a.log).rfind("Solicitud inválida: ", 0), 0u) << U8(a.log);
    EXPECT_NE(U8(a.log).find(c.says), std::string::npos) << U8(a.log);
    EXPECT_LT(a.log.size(), 300u) << "a refusal does not echo what it refuses";
  }
  EXPECT_EQ(store.appends, appends);
  EXPECT_EQ(store.bytes, before);
}

TEST(BookRequests, ValuesAtTheLimitsArePosted) {
  struct Case {
    const char* what;
    Method method;
    Request request;
  };
  const Case cases[] = {
      {"1 January 1900 both dates", Method::Procesar, Accounting(u"A1", u"N", 2.0, 2.0)},
      {"31 December 9999, one second before midnight", Method::Procesar, Accounting(u"A2", u"A", 45292, 2958465.99998)},
      {"start later in the same day as the end", Method::Procesar, Accounting(u"A3", u"P", 45300.9, 45300.1)},
      {"no payroll letter", Method::Procesar, Accounting(u"A4", u"")},
      {"every letter: S", Method::Procesar, Accounting(u"A5", u"S")},
      {"every letter: O", Method::Procesar, Accounting(u"A6", u"O")},
      {"every letter: T", Method::Procesar, Accounting(u"A7", u"T")},
      {"operation code 0", Method::Procesar, Accounting(u"A8", u"N", 45292, 45322, 0)},
      {"operation code at the 32-bit limit", Method::Procesar, Accounting(u"A9", u"N", 45292, 45322, INT_MAX)},
      {"document number of 255 characters", Method::Procesar, Accounting(String(255, u'9'))},
      {"unpaired surrogates, tab and backslash", Method::Procesar, Accounting(u"\xD800\t\\\xDFFF")},
      {"empty document number", Method::Procesar, Accounting(u"")},
      {"payables date of 1 January 1900", Method::ProcesarCXP, CxP(19000101)},
      {"payables date of 31 December 9999", Method::ProcesarCXP, CxP(99991231)},
      {"payables date of 29 February", Method::ProcesarCXP, CxP(20240229)},
      {"budget date 1 January 1900", Method::ProcesarPresup, Budget(2.0)},
      {"budget date 31 December 9999", Method::ProcesarPresup, Budget(2958465.0)},
  };
  MemoryStore store;
  Book book(store);
  book.Open();
  std::size_t records = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = book.Process(c.method, c.request);
    EXPECT_EQ(a.result, kDone) << U8(a.log);
    EXPECT_EQ(RecordsIn(store.bytes), ++records);
  }
}

// A cancel frees its request for a new post; the journal keeps both
// histories and a restart reads the same book back.
TEST(BookRequests, ACancelFreesItsRequest) {
  struct Case {
    Method method;
    Request request;
  };
  const Case cases[] = {
      {Method::Procesar, Accounting(u"DOC-7")},
      {Method::ProcesarCXP, CxP(20240131, u"F-7")},
      {Method::ProcesarPresup, Budget(45300)},  // the key is the date alone
  };
  MemoryStore store;
  Book book(store);
  book.Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(MethodName(c.method)));
    const std::int32_t first = Post(book, c.method, c.request);
    const std::string afterPost = store.bytes;
    const Answer repeat = book.Process(c.method, c.request);
    EXPECT_EQ(repeat.result, kRepeated);
    EXPECT_EQ(U8(repeat.log), "La solicitud ya fue registrada en el comprobante " + std::to_string(first) + " de " +
                                  U8(String(ServiceName(c.method))) + "; no se registra de nuevo");
    EXPECT_EQ(store.bytes, afterPost);

    EXPECT_EQ(book.Process(c.method, Cancel(first)).result, kDone);
    const std::int32_t second = Post(book, c.method, c.request);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(book.Process(c.method, c.request).result, kRepeated);
    const Answer twice = book.Process(c.method, Cancel(first));
    EXPECT_EQ(twice.result, kAlreadyCancelled);
    EXPECT_NE(U8(twice.log).find("ya está anulado"), std::string::npos);
    const Answer unknown = book.Process(c.method, Cancel(999));
    EXPECT_EQ(unknown.result, kNoSuchVoucher);
    EXPECT_NE(U8(unknown.log).find("El comprobante 999 no existe en"), std::string::npos);
  }
  // Per method: ALTA, ANULA, ALTA.
  EXPECT_EQ(RecordsIn(store.bytes), 9u);

  MemoryStore again(store.bytes);
  Book reread(again);
  reread.Open();
  ASSERT_TRUE(reread.IsOpen()) << U8(reread.Problem());
  for (const Case& c : cases) {
    const Answer repeat = reread.Process(c.method, c.request);
    EXPECT_EQ(repeat.result, kRepeated);
    EXPECT_NE(U8(repeat.log).find("comprobante 2 "), std::string::npos) << U8(repeat.log);
    EXPECT_EQ(reread.Process(c.method, Cancel(1)).result, kAlreadyCancelled);
    EXPECT_EQ(reread.NextNumber(c.method), 3);
  }
}

TEST(BookRequests, TextsThatDifferOnlyInUnpairedSurrogatesAreDifferentRequests) {
  const String docs[] = {u"D\xD800", u"D\xDC00", u"D\xFFFD", u"D", u"D\xDC00\xD800"};
  MemoryStore store;
  Book book(store);
  book.Open();
  for (const String& doc : docs) Post(book, Method::Procesar, Accounting(doc));
  MemoryStore again(store.bytes);
  Book reread(again);
  reread.Open();
  std::int32_t number = 0;
  for (const String& doc : docs) {
    const Answer a = reread.Process(Method::Procesar, Accounting(doc));
    EXPECT_EQ(a.result, kRepeated);
    EXPECT_NE(U8(a.log).find("comprobante " + std::to_string(++number) + " "), std::string::npos) << U8(a.log);
  }
}

// Builds a book of posts and cancels over every method, the last record of
// the given verb; returns the journal, its floor before and after the last
// record, and where that record starts.
struct History {
  std::string bytes;
  // Two moments of the same journal: floorBefore goes with a last record that was never
  // acknowledged, floor with one that was. The tests below choose between a torn tail and damage
  // by which of the two they put in the store.
  std::string floor, floorBefore;
  std::size_t lastStart = 0;
  std::vector<std::pair<Method, Request>> active;  // posted and not cancelled, without the last record
};

History MakeHistory(bool lastIsCancel) {
  MemoryStore store;
  Book book(store);
  book.Open();
  History h;
  for (int i = 0; i < 3; ++i) {
    const String doc = u"H-" + Decimal(i);
    const std::pair<Method, Request> posts[] = {{Method::Procesar, Accounting(doc)},
                                                {Method::ProcesarCXP, CxP(20240101 + i, doc)},
                                                {Method::ProcesarPresup, Budget(45300 + i)}};
    for (const auto& p : posts) {
      const std::int32_t n = Post(book, p.first, p.second);
      if (i == 1) {
        EXPECT_EQ(book.Process(p.first, Cancel(n)).result, kDone);
      } else {
        h.active.push_back(p);
      }
    }
  }
  h.lastStart = store.bytes.size();
  h.floorBefore = store.floor.value_or("");
  if (lastIsCancel) {
    EXPECT_EQ(book.Process(Method::ProcesarCXP, Cancel(3)).result, kDone);  // H-2 of payables
  } else {
    Post(book, Method::Procesar, Accounting(u"LAST"));
  }
  h.bytes = store.bytes;
  h.floor = store.floor.value_or("");
  return h;
}

// The fault test: a record torn mid-write, as a crash or a full disk leaves
// it, then the server starts again. The record was never acknowledged, so
// the floor was written before it.
TEST(BookRestart, ATornWriteIsCutOffAndKeptAside) {
  int cuts = 0;
  for (const bool lastIsCancel : {false, true}) {
    const History h = MakeHistory(lastIsCancel);
    for (std::size_t n = h.lastStart; n < h.bytes.size(); ++n) {
      SCOPED_TRACE((lastIsCancel ? "cancel torn at byte " : "post torn at byte ") + std::to_string(n));
      ++cuts;
      MemoryStore store(h.bytes.substr(0, n));
      store.floor = h.floorBefore;
      Book book(store);
      book.Open();
      ASSERT_TRUE(book.IsOpen()) << U8(book.Problem());
      // The tail is cut off and kept aside, never glued onto.
      EXPECT_EQ(store.bytes, h.bytes.substr(0, h.lastStart));
      if (n > h.lastStart) {
        ASSERT_EQ(store.asides.size(), 1u);
        EXPECT_EQ(store.asides[0].offset, h.lastStart);
        EXPECT_EQ(store.asides[0].tail, h.bytes.substr(h.lastStart, n - h.lastStart));
        ASSERT_EQ(store.notices.size(), 1u);
        EXPECT_NE(U8(store.notices[0]).find("registro incompleto del final"), std::string::npos);
      } else {
        EXPECT_TRUE(store.asides.empty());
      }
      // Every acknowledged post is there, under its number.
      for (const auto& [method, request] : h.active) EXPECT_EQ(book.Process(method, request).result, kRepeated);
      // The torn cancel never happened: the voucher can still be cancelled.
      if (lastIsCancel) {
        EXPECT_EQ(book.Process(Method::ProcesarCXP, Cancel(3)).result, kDone);
      }
      // No number of the book is issued again.
      EXPECT_EQ(book.NextNumber(Method::Procesar), 4);
      EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"AFTER")), 4);
      EXPECT_EQ(RecordsIn(store.bytes), 13u + (lastIsCancel ? 1 : 0));
    }
  }
  std::printf("%d torn writes, every acknowledged voucher kept\n", cuts);
}

// A journal that lost acknowledged records, at a record boundary or inside
// one, emptied or deleted, is damage: taken as it is, it would give their
// numbers to other vouchers, or undo a cancel.
TEST(BookRestart, AJournalShorterThanItsFloorIsDamage) {
  int cuts = 0;
  for (const bool lastIsCancel : {false, true}) {
    const History h = MakeHistory(lastIsCancel);
    const journal::Scan whole = journal::Read(h.bytes);
    for (std::size_t n = 0; n < h.bytes.size(); ++n) {
      SCOPED_TRACE("cut at byte " + std::to_string(n));
      ++cuts;
      MemoryStore store(h.bytes.substr(0, n));
      store.floor = h.floor;
      Book book(store);
      book.Open();
      EXPECT_FALSE(book.IsOpen());
      std::size_t wholeEnd = 0;
      for (std::size_t i = 0; i < whole.offsets.size() && whole.offsets[i] <= n; ++i) wholeEnd = whole.offsets[i];
      const Answer a = book.Process(Method::Procesar, Accounting(u"NEW"));
      EXPECT_EQ(a.result, kJournalDamaged);
      EXPECT_NE(U8(a.log).find("El diario del servidor (C:\\diario.txt) tiene " + std::to_string(wholeEnd) +
                               " bytes de registros completos y debe tener al menos " +
                               std::to_string(h.bytes.size()) + " (C:\\diario.minimo.txt)"),
                std::string::npos)
          << U8(a.log);
      EXPECT_EQ(book.Process(Method::ProcesarCXP, Cancel(3)).result, kJournalDamaged);
      EXPECT_EQ(store.bytes, h.bytes.substr(0, n)) << "nothing cut, nothing written";
      EXPECT_TRUE(store.asides.empty());
      EXPECT_EQ(store.floor, h.floor);
    }
  }
  std::printf("%d cuts into acknowledged records, each refused\n", cuts);

  const History h = MakeHistory(false);
  MemoryStore deleted(std::string(), false);
  deleted.floor = h.floor;
  Book none(deleted);
  none.Open();
  EXPECT_FALSE(none.IsOpen());
  EXPECT_NE(U8(none.Problem()).find("tiene 0 bytes de registros completos"), std::string::npos) << U8(none.Problem());

  // The operator accepts a cut journal as it is by deleting the floor: the
  // server takes it, says so, and writes the floor anew. The numbers of the
  // records cut off are issued again: that is what accepting means.
  const journal::Scan whole = journal::Read(h.bytes);
  MemoryStore cut(h.bytes.substr(0, whole.offsets[6]));  // up to the second payables post
  cut.floor = h.floor;
  Book book(cut);
  book.Open();
  EXPECT_FALSE(book.IsOpen());
  cut.floor.reset();
  EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"NEW")), 3);
  EXPECT_EQ(U8(book.Problem()), "");
  ASSERT_EQ(cut.notices.size(), 2u);
  EXPECT_NE(U8(cut.notices[1]).find("El diario no tenía su mínimo; se toma el diario como está"), std::string::npos)
      << U8(cut.notices[1]);
  EXPECT_EQ(FloorIn(cut.floor), (journal::Floor{cut.bytes.size(), {3, 2, 1}}));
}

TEST(BookRestart, AFloorThatDoesNotFitItsJournalIsDamage) {
  const History h = MakeHistory(false);
  const journal::Floor floor = FloorIn(h.floor);
  journal::Floor moreVouchers = floor;
  ++moreVouchers.last[1];
  journal::Floor longer = floor;
  ++longer.length;
  std::string bothChanged = h.floor;
  bothChanged[30] ^= 0x01;
  bothChanged[journal::kFloorSlotBytes + 30] ^= 0x01;
  std::string lineChanged = journal::EncodeFloorLine(floor);
  lineChanged[8] ^= 0x01;
  struct Case {
    const char* what;
    std::string floor;
    const char* says;
  };
  const Case cases[] = {
      {"a journal whose numbers stop below the floor's", journal::NewFloorFile(moreVouchers),
       "llega al comprobante 3 de Cuentas por Pagar y debe llegar al menos al 4"},
      {"the same under a floor of the previous format", journal::EncodeFloorLine(moreVouchers),
       "llega al comprobante 3 de Cuentas por Pagar y debe llegar al menos al 4"},
      {"a journal shorter than a floor of the previous format", journal::EncodeFloorLine(longer),
       "debe tener al menos"},
      {"both slots with a changed byte", bothChanged,
       "El mínimo del diario del servidor (C:\\diario.minimo.txt) está dañado"},
      {"a floor of the previous format with a changed byte", lineChanged, "está dañado"},
      {"an empty floor", "", "está dañado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store(h.bytes);
    store.floor = c.floor;
    Book book(store);
    book.Open();
    EXPECT_FALSE(book.IsOpen());
    EXPECT_NE(U8(book.Problem()).find(c.says), std::string::npos) << U8(book.Problem());
    EXPECT_EQ(book.Process(Method::Procesar, Accounting(u"NEW")).result, kJournalDamaged);
    EXPECT_EQ(store.floor, c.floor);
  }
}

// Every changed byte of every record, the last one too: the book refuses
// everything, names the record and its offset, and renumbers nothing.
TEST(BookRestart, AChangedByteAnywhereStopsEveryAnswer) {
  for (const bool lastIsCancel : {false, true}) {
    const History h = MakeHistory(lastIsCancel);
    const journal::Scan whole = journal::Read(h.bytes);
    for (std::size_t at = 0; at < h.bytes.size(); ++at) {
      std::size_t record = 0;
      while (record + 1 < whole.offsets.size() && whole.offsets[record + 1] <= at) ++record;
      SCOPED_TRACE("byte " + std::to_string(at) + " of record " + std::to_string(record + 1));
      std::string bytes = h.bytes;
      bytes[at] ^= 0x04;
      MemoryStore store(bytes);
      store.floor = h.floor;
      Book book(store);
      book.Open();
      EXPECT_FALSE(book.IsOpen());
      for (const Request& r : {Accounting(u"NEW"), Cancel(1)}) {
        const Answer a = book.Process(Method::Procesar, r);
        EXPECT_EQ(a.result, kJournalDamaged);
        EXPECT_NE(U8(a.log).find("El diario del servidor está dañado en el registro " + std::to_string(record + 1) +
                                 " (byte " + std::to_string(whole.offsets[record]) + ")"),
                  std::string::npos)
            << U8(a.log);
        EXPECT_NE(U8(a.log).find("C:\\diario.txt"), std::string::npos);
      }
      EXPECT_EQ(store.bytes, bytes) << "nothing cut, nothing written";
      EXPECT_EQ(store.appends, 0);
      EXPECT_TRUE(store.asides.empty());
    }
  }
}

TEST(BookRestart, RecordsNoServerCouldHaveWrittenAreDamage) {
  auto alta = [](const char* method, std::int32_t n, std::vector<std::string> fields) {
    return journal::Encode({journal::Verb::Post, method, n, std::move(fields)});
  };
  auto cancels = [](const char* method, std::int32_t n) {
    return journal::Encode({journal::Verb::Cancel, method, n, {}});
  };
  const std::string p1 = alta("ProcesarPresup", 1, {"I4:0", "DATE:45300"});
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"a number skipped", p1 + alta("ProcesarPresup", 3, {"I4:0", "DATE:45301"}), "no sigue al último comprobante"},
      {"a number issued twice", p1 + alta("ProcesarPresup", 1, {"I4:0", "DATE:45301"}),
       "no sigue al último comprobante"},
      {"a repeat of a voucher not cancelled", p1 + alta("ProcesarPresup", 2, {"I4:0", "DATE:45300"}),
       "repite la solicitud"},
      {"a cancel of a voucher that does not exist", p1 + cancels("ProcesarPresup", 2), "que no existe"},
      {"a cancel twice", p1 + cancels("ProcesarPresup", 1) + cancels("ProcesarPresup", 1), "que ya estaba anulado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store(c.bytes);
    Book book(store);
    book.Open();
    EXPECT_FALSE(book.IsOpen());
    EXPECT_NE(U8(book.Problem()).find(c.says), std::string::npos) << U8(book.Problem());
    EXPECT_EQ(book.Process(Method::ProcesarPresup, Budget(46000)).result, kJournalDamaged);
    EXPECT_EQ(store.bytes, c.bytes);
  }
}

// The floor's file is made once, at the first start, and from then on each
// raise writes one slot in place, the one that does not hold the newest
// floor; another server goes on from the newest sequence.
TEST(BookFloor, ARaiseWritesOverTheOlderSlotInPlace) {
  MemoryStore store;
  Book book(store);
  book.Open();
  EXPECT_EQ(store.floorMakes, 1);
  for (std::int32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE("post " + std::to_string(n));
    const std::string before = store.floor.value_or("");
    EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"R-" + Decimal(n))), n);
    ASSERT_EQ(store.floor->size(), journal::kFloorFileBytes);
    const journal::FloorFile file = journal::ReadFloorFile(*store.floor);
    EXPECT_EQ(file.sequence, 1u + n);
    EXPECT_EQ(file.floor, (journal::Floor{store.bytes.size(), {n, 0, 0}}));
    const std::size_t kept = journal::FloorSlotOffset(n);  // the slot the raise did not write
    EXPECT_EQ(store.floor->substr(kept, journal::kFloorSlotBytes), before.substr(kept, journal::kFloorSlotBytes));
  }
  EXPECT_EQ(book.Process(Method::Procesar, Accounting(u"R-1")).result, kRepeated);
  EXPECT_EQ(store.floorWrites, 4) << "a refusal writes nothing";
  EXPECT_EQ(store.floorMakes, 1) << "never made again";

  MemoryStore other(store);
  Book second(other);
  second.Open();
  EXPECT_EQ(other.floorWrites + other.floorMakes, 0) << "a floor that holds the journal is left as it is";
  EXPECT_EQ(Post(second, Method::ProcesarPresup, Budget(45300)), 1);
  EXPECT_EQ(journal::ReadFloorFile(*store.floor).sequence, 6u);
  EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"R-5")), 5);
  EXPECT_EQ(FloorIn(store.floor), (journal::Floor{store.bytes.size(), {5, 0, 1}}));
}

// A record whose floor cannot be raised is in the journal and keeps its
// number; the answer says so and so does the log. Nothing more is
// journalled until the floor is raised, and no number is issued twice, in
// this process or after a restart.
TEST(BookFloor, AFloorThatCannotBeRaisedIsSaidAndNoNumberIsIssuedTwice) {
  struct Case {
    const char* what;
    bool cancel;
    std::size_t written;  // of the slot's bytes, before the failure
  };
  const Case cases[] = {
      {"a post, the file cannot be opened", false, 0},
      {"a post, the slot torn part way", false, 40},
      {"a post, the slot written but its flush fails", false, std::string::npos},
      {"a cancel, the slot torn part way", true, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store;
    Book book(store);
    book.Open();
    Post(book, Method::Procesar, Accounting(u"F-1"));
    Post(book, Method::Procesar, Accounting(u"F-2"));
    store.floorWriteFails = c.written;
    const Answer a = book.Process(Method::Procesar, c.cancel ? Cancel(2) : Accounting(u"F-3"));
    EXPECT_EQ(a.result, kFloorNotRaised);
    const std::string outcome = c.cancel ? "El comprobante 2 de Contabilidad quedó anulado en el diario"
                                         : "El comprobante 3 de Contabilidad quedó registrado en el diario";
    EXPECT_EQ(U8(a.log), outcome +
                             ", pero no se pudo elevar el mínimo del diario (C:\\diario.minimo.txt): error de E/S. " +
                             (c.cancel ? "La anulación está hecha" : "El comprobante existe") +
                             "; no se registra ni se anula nada más hasta poder elevar el mínimo.");
    EXPECT_EQ(a.error, a.log);
    ASSERT_FALSE(store.notices.empty());
    EXPECT_EQ(store.notices.back(), a.log) << "logged";
    const std::string journalled = store.bytes;
    EXPECT_EQ(RecordsIn(journalled), 3u);

    // What would journal is refused while the floor cannot be raised; a
    // repeat is still named.
    for (const Request& r : {Accounting(u"F-4"), Cancel(1)}) {
      const Answer later = book.Process(Method::Procesar, r);
      EXPECT_EQ(later.result, kNotWritten);
      EXPECT_EQ(U8(later.log),
                "No se pudo elevar el mínimo del diario del servidor (C:\\diario.minimo.txt): error de E/S; no se "
                "hizo nada");
    }
    EXPECT_EQ(book.Process(Method::Procesar, Accounting(u"F-1")).result, kRepeated);
    if (!c.cancel) {
      EXPECT_EQ(book.Process(Method::Procesar, Accounting(u"F-3")).result, kRepeated);
    }
    EXPECT_EQ(store.bytes, journalled);

    // Once it can be raised, in this process or after a restart, numbering
    // goes on after the record.
    const std::int32_t next = c.cancel ? 3 : 4;
    MemoryStore restarted(store);
    Book again(restarted);
    again.Open();
    EXPECT_EQ(Post(again, Method::Procesar, Accounting(u"F-4")), next);
    store.floorWriteFails.reset();
    EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"F-5")), next + 1);
    EXPECT_EQ(FloorIn(store.floor), (journal::Floor{store.bytes.size(), {next + 1, 0, 0}}));
    EXPECT_EQ(RecordsIn(store.bytes), 5u);
  }
}

TEST(BookFloor, ARestartWhileTheFloorStillFailsJournalsNothing) {
  MemoryStore store;
  Book book(store);
  book.Open();
  Post(book, Method::ProcesarCXP, CxP(20240131));
  store.floorWriteFails = 0;
  EXPECT_EQ(book.Process(Method::ProcesarCXP, CxP(20240201)).result, kFloorNotRaised);
  const std::string journalled = store.bytes;

  MemoryStore restarted(store);
  restarted.floorWriteFails = 0;
  Book again(restarted);
  again.Open();
  EXPECT_TRUE(again.IsOpen()) << U8(again.Problem());
  EXPECT_EQ(again.Process(Method::ProcesarCXP, CxP(20240301)).result, kNotWritten);
  EXPECT_EQ(again.Process(Method::ProcesarCXP, CxP(20240201)).result, kRepeated) << "the record was read back";
  EXPECT_EQ(store.bytes, journalled);
  ASSERT_EQ(restarted.notices.size(), 1u) << "said once";
  EXPECT_NE(U8(restarted.notices[0]).find("No se pudo elevar el mínimo del diario"), std::string::npos);
  restarted.floorWriteFails.reset();
  EXPECT_EQ(Post(again, Method::ProcesarCXP, CxP(20240301)), 3);
}

// A raise torn at any byte, and the process gone: the next start finds the
// other slot whole, raises the floor over the record into the torn slot,
// and leaves the whole one as it was.
TEST(BookFloor, ARaiseTornAtAnyByteIsTakenUpAtTheNextStart) {
  const std::size_t slot = journal::EncodeFloorSlot(0, {}).size();
  for (std::size_t n = 0; n < slot; ++n) {
    SCOPED_TRACE("torn after " + std::to_string(n) + " bytes");
    MemoryStore store;
    Book book(store);
    book.Open();
    Post(book, Method::Procesar, Accounting(u"T-1"));
    Post(book, Method::Procesar, Accounting(u"T-2"));
    const std::uint64_t whole = journal::ReadFloorFile(*store.floor).sequence;
    const std::size_t kept = journal::FloorSlotOffset(whole);
    const std::string wholeSlot = store.floor->substr(kept, journal::kFloorSlotBytes);
    store.floorWriteFails = n;
    EXPECT_EQ(book.Process(Method::Procesar, Accounting(u"T-3")).result, kFloorNotRaised);

    MemoryStore restarted(store);
    Book again(restarted);
    again.Open();
    ASSERT_TRUE(again.IsOpen()) << U8(again.Problem());
    EXPECT_EQ(FloorIn(store.floor), (journal::Floor{store.bytes.size(), {3, 0, 0}}));
    EXPECT_EQ(store.floor->substr(kept, journal::kFloorSlotBytes), wholeSlot);
    EXPECT_EQ(Post(again, Method::Procesar, Accounting(u"T-4")), 4);
  }
}

// What was seen: on a full disk the floor could not be made anew beside the
// old one, the posts were acknowledged, and once the disk was freed and the
// journal cut back, number 5 was issued again. Written in place, the floor
// needs no room: the record that fills the disk is under it.
TEST(BookFloor, AFullDiskLeavesNoAcknowledgedRecordAboveTheFloor) {
  MemoryStore store;
  Book book(store);
  book.Open();
  for (std::int32_t n = 1; n <= 4; ++n) Post(book, Method::Procesar, Accounting(u"L-" + Decimal(n)));
  const std::string fifth = journal::Encode(
      {journal::Verb::Post, "Procesar", 5, {"I4:0", "DATE:45292", "DATE:45322.75", "I4:12", "BSTR:L-5", "BSTR:N"}});
  store.room = fifth.size();
  EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"L-5")), 5);
  EXPECT_EQ(FloorIn(store.floor), (journal::Floor{store.bytes.size(), {5, 0, 0}}));
  const std::string five = store.bytes;
  const Answer full = book.Process(Method::Procesar, Accounting(u"L-6"));
  EXPECT_EQ(full.result, kNotWritten);
  EXPECT_NE(U8(full.log).find("disco lleno"), std::string::npos) << U8(full.log);
  EXPECT_EQ(store.bytes, five);

  // The disk freed, the journal cut back to four records.
  MemoryStore restarted(store);
  restarted.room.reset();
  restarted.bytes.resize(five.size() - fifth.size());
  Book again(restarted);
  again.Open();
  const Answer a = again.Process(Method::Procesar, Accounting(u"L-6"));
  EXPECT_EQ(a.result, kJournalDamaged);
  EXPECT_NE(U8(a.log).find("debe tener al menos " + std::to_string(five.size())), std::string::npos) << U8(a.log);
}

// A floor's file is made once: when there is none, and in place of one of
// the previous format (which it converts). On a full disk that waits: the
// old floor stays as it was and nothing is journalled until there is room.
TEST(BookFloor, AFloorToBeMadeWaitsForRoomAndIsMadeOnce) {
  const History h = MakeHistory(false);
  struct Case {
    const char* what;
    std::optional<std::string> floor;
    const char* refusal;
    const char* notice;
  };
  const Case cases[] = {
      {"a journal without its floor", std::nullopt, "No se pudo crear el mínimo",
       "El diario no tenía su mínimo; se toma el diario como está"},
      {"a floor of the previous format", journal::EncodeFloorLine(FloorIn(h.floor)), "No se pudo convertir el mínimo",
       "Se convirtió el mínimo del diario (C:\\diario.minimo.txt) del formato anterior"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store(h.bytes);
    store.floor = c.floor;
    store.room = 100;
    Book book(store);
    book.Open();
    EXPECT_TRUE(book.IsOpen()) << U8(book.Problem());
    const Answer a = book.Process(Method::Procesar, Accounting(u"NEW"));
    EXPECT_EQ(a.result, kNotWritten);
    EXPECT_EQ(U8(a.log), std::string(c.refusal) + " del diario del servidor (C:\\diario.minimo.txt): disco lleno; no se hizo nada");
    EXPECT_EQ(store.bytes, h.bytes);
    EXPECT_EQ(store.floor, c.floor) << "the old floor is left as it was";

    store.room.reset();
    EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"NEW")), 5);
    EXPECT_EQ(FloorIn(store.floor), (journal::Floor{store.bytes.size(), {5, 3, 3}}));
    ASSERT_FALSE(store.notices.empty());
    EXPECT_NE(U8(store.notices.back()).find(c.notice), std::string::npos) << U8(store.notices.back());

    MemoryStore later(store);
    Book next(later);
    next.Open();
    EXPECT_EQ(Post(next, Method::Procesar, Accounting(u"NEXT")), 6);
    EXPECT_EQ(later.floorMakes, 0);
    EXPECT_EQ(later.floorWrites, 1);
  }
}

// What killed servers left beside the journal is removed at start, while
// the journal is held: no server writes such a file without holding it.
TEST(BookFloor, LeftoversAreRemovedAtStartUnderTheLock) {
  MemoryStore store;
  store.leftovers = {u"C:\\diario.minimo.txt.4242.tmp"};
  Book book(store);
  book.Open();
  EXPECT_TRUE(store.leftovers.empty());
  EXPECT_TRUE(store.leftoversRemovedLocked);
  ASSERT_FALSE(store.notices.empty());
  EXPECT_EQ(U8(store.notices[0]),
            "Se borró C:\\diario.minimo.txt.4242.tmp, que dejó un servidor que terminó sin acabar de escribirlo");
}

// Two server processes over one journal, taking turns call by call: each
// reads what the other appended before it answers.
TEST(BookShared, ServersThatShareTheJournalNeverIssueANumberTwice) {
  MemoryStore first;
  MemoryStore second(first);
  Book a(first), b(second);
  a.Open();
  b.Open();
  ASSERT_TRUE(a.IsOpen() && b.IsOpen());
  EXPECT_EQ(Post(a, Method::Procesar, Accounting(u"S-1")), 1);
  EXPECT_EQ(Post(b, Method::Procesar, Accounting(u"S-2")), 2);
  EXPECT_EQ(b.Process(Method::Procesar, Accounting(u"S-1")).result, kRepeated);
  EXPECT_EQ(b.Process(Method::Procesar, Cancel(1)).result, kDone);
  EXPECT_EQ(a.Process(Method::Procesar, Cancel(1)).result, kAlreadyCancelled);
  EXPECT_EQ(Post(a, Method::Procesar, Accounting(u"S-1")), 3);
  EXPECT_EQ(Post(b, Method::ProcesarPresup, Budget(45300)), 1);
  EXPECT_EQ(a.Process(Method::ProcesarPresup, Budget(45300)).result, kRepeated);
  EXPECT_EQ(RecordsIn(first.bytes), 5u);
  EXPECT_EQ(FloorIn(first.floor), (journal::Floor{first.bytes.size(), {3, 0, 1}}));

  // One of them dies mid-write: the other cuts the torn record off at its
  // next call and goes on.
  const std::string whole = first.bytes;
  first.bytes += journal::Encode({journal::Verb::Post, "Procesar", 4, {"I4:0"}}).substr(0, 9);
  EXPECT_EQ(Post(b, Method::Procesar, Accounting(u"S-4")), 4);
  ASSERT_EQ(second.asides.size(), 1u);
  EXPECT_EQ(second.asides[0].offset, whole.size());
  EXPECT_EQ(Post(a, Method::Procesar, Accounting(u"S-5")), 5);

  // A journal cut under a running server is damage to it too.
  first.bytes.resize(whole.size());
  EXPECT_EQ(a.Process(Method::Procesar, Accounting(u"S-6")).result, kJournalDamaged);
  EXPECT_NE(U8(a.Problem()).find("que ya se habían leído"), std::string::npos) << U8(a.Problem());
}

TEST(BookRestart, AJournalThatCannotBeReadIsNotAnEmptyBook) {
  const History h = MakeHistory(false);
  MemoryStore store(h.bytes);
  store.unavailable = u"otro proceso tiene abierto el archivo";
  Book book(store);
  book.Open();
  EXPECT_FALSE(book.IsOpen());
  for (const Request& r : {Accounting(u"NEW"), Cancel(1)}) {
    const Answer a = book.Process(Method::Procesar, r);
    EXPECT_EQ(a.result, kJournalUnreadable);
    EXPECT_EQ(U8(a.log),
              "No se puede leer el diario del servidor (C:\\diario.txt): otro proceso tiene abierto el "
              "archivo. No se registra ni se anula nada hasta poder leerlo.");
  }
  EXPECT_EQ(store.appends, 0);
  EXPECT_EQ(store.notices.size(), 1u) << "said once, not at every call";

  // Once it can be read, numbering goes on from it.
  store.unavailable.clear();
  EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"NEW")), 5);

  MemoryStore missing(std::string(), false);
  Book fresh(missing);
  fresh.Open();
  EXPECT_TRUE(fresh.IsOpen());
  EXPECT_EQ(Post(fresh, Method::Procesar, Accounting(u"NEW")), 1);
}

TEST(BookRestart, AWriteThatFailsIsUndone) {
  MemoryStore store;
  Book book(store);
  book.Open();
  const std::int32_t posted = Post(book, Method::ProcesarCXP, CxP(20240131));
  const std::string before = store.bytes;

  // The disk fills mid-record: the partial record is taken back.
  store.failAppendAfter = 12;
  const Answer full = book.Process(Method::Procesar, Accounting(u"X"));
  EXPECT_EQ(full.result, kNotWritten);
  EXPECT_NE(U8(full.log).find("No se pudo escribir el diario del servidor (C:\\diario.txt): disco lleno"),
            std::string::npos);
  EXPECT_EQ(book.Process(Method::ProcesarCXP, Cancel(posted)).result, kNotWritten);
  EXPECT_EQ(store.bytes, before);
  store.failAppendAfter.reset();
  EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"X")), 1) << "a refused post uses no number";
  EXPECT_EQ(book.Process(Method::ProcesarCXP, Cancel(posted)).result, kDone) << "a failed cancel changed nothing";

  // And when the partial record cannot be taken back, the journal is read
  // anew before the next answer: the tail is cut and kept aside.
  const std::string whole = store.bytes;
  store.failAppendAfter = 12;
  store.failTruncate = true;
  EXPECT_EQ(book.Process(Method::Procesar, Accounting(u"Y")).result, kNotWritten);
  EXPECT_EQ(store.bytes.size(), whole.size() + 12);
  store.failAppendAfter.reset();
  store.failTruncate = false;
  EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"Y")), 2);
  ASSERT_EQ(store.asides.size(), 1u);
  EXPECT_EQ(store.asides[0].offset, whole.size());
  EXPECT_EQ(RecordsIn(store.bytes), 4u);
}

TEST(BookRestart, TheEarlierServersJournalGoesOn) {
  const std::string legacy =
      "ALTA\tProcesar\t1\tI4:0\tDATE:45292\tDATE:45322.75\tI4:12\tBSTR:DOC\tBSTR:\xC3\x91\r\n"
      "ALTA\tProcesar\t2\tI4:0\tDATE:45292\tDATE:45322.75\tI4:12\tBSTR:DOC2\tBSTR:N\r\n"
      "ANULA\tProcesar\t2\r\n";
  MemoryStore store(legacy);
  Book book(store);
  book.Open();
  ASSERT_TRUE(book.IsOpen()) << U8(book.Problem());
  EXPECT_EQ(book.Process(Method::Procesar, Accounting(u"DOC", u"Ñ")).result, kInvalidRequest);
  EXPECT_EQ(Post(book, Method::Procesar, Accounting(u"DOC2")), 3);
  EXPECT_EQ(book.Process(Method::Procesar, Cancel(1)).result, kDone);
  const journal::Scan scan = journal::Read(store.bytes);
  ASSERT_EQ(scan.records.size(), 5u);
  EXPECT_FALSE(scan.records[2].checked);
  EXPECT_TRUE(scan.records[3].checked);
  EXPECT_TRUE(scan.records[4].checked);
  // It had no floor: the server took it as it was, said so, and keeps one.
  ASSERT_FALSE(store.notices.empty());
  EXPECT_NE(U8(store.notices[0]).find("El diario no tenía su mínimo"), std::string::npos);
  EXPECT_EQ(FloorIn(store.floor).length, store.bytes.size());
}

}  // namespace
