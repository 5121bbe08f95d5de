// The record of doubts as a file: what one screen notes another reads back
// exactly; the same voucher whatever else changed; two writers at once lose
// nothing; a damaged record is kept aside untouched and asked about; a
// record that cannot be written says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "framework/convert.h"
#include "platform/os.h"
#include "screen/doubts.h"
#include "testkit/headless_face.h"
#include "testkit/scratch.h"

namespace screen::tests {
namespace {

using fw::AutomationDate;
using fw::Variant;
using remote::RequestKind;
using remote::Sent;
namespace fs = std::filesystem;

std::string U8(const String& s) { return fw::ToUtf8(s); }

Sent Post(const char16_t* doc, double final = 45322.0) {
  return {RequestKind::InsertarContable,
          {Variant(0), Variant(AutomationDate{45292.0}), Variant(AutomationDate{final}), Variant(42), Variant(doc),
           Variant(u"N")},
          45400.5};
}
Sent Cancel(RequestKind kind, std::int32_t voucher, double at = 45400.25) {
  return {kind, {Variant(1), Variant(voucher)}, at};
}

std::size_t DoubtsAbout(Doubts& doubts, const Sent& sent) {
  const auto q = doubts.Before(sent);
  return static_cast<std::size_t>(std::count_if(q.begin(), q.end(), [](const Question& x) { return x.doubt.has_value(); }));
}
std::size_t DoubtsAbout(Doubts&& doubts, const Sent& sent) { return DoubtsAbout(doubts, sent); }
std::vector<DamagedRecord> DamageFor(Doubts& doubts, const Sent& sent) {
  std::vector<DamagedRecord> out;
  for (const Question& q : doubts.Before(sent))
    if (q.damaged) out.push_back(*q.damaged);
  return out;
}

std::vector<DamagedRecord> DamageFor(Doubts&& doubts, const Sent& sent) { return DamageFor(doubts, sent); }

class DoubtRecord : public ::testing::Test {
 protected:
  testkit::FixedClock clock{testkit::At(2024, 3, 5, 14, 7, 9)};
  testkit::ScratchFolder folder;
  const String file = folder(u"QNmWsinc.dudas.txt");
  fs::path Native(const char* name) const { return folder.NativePath(fw::FromUtf8(name)); }
  std::vector<String> Aside() const { return os::FilesIn(folder(u""), u"QNmWsinc.dudas.ilegible."); }
  std::vector<String> Seen() const { return os::FilesIn(folder(u""), u"QNmWsinc.dudas.revisado."); }
  void ClearFolder() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder.NativePath(u""))) fs::remove(e.path(), ec);
  }
};

// What one screen notes, another started later reads back exactly: every
// element type, texts that the file's own separators and escapes could
// break, doubles to the last bit.
TEST_F(DoubtRecord, ANewScreenReadsBackEveryDoubtExactly) {
  const std::vector<Doubt> noted = {
      {{RequestKind::InsertarContable,
        {Variant(0), Variant(AutomationDate{45292.123456789012}), Variant(AutomationDate{45322.0}),
         Variant(-2147483647 - 1), Variant(u"a\tb\r\nc\\d\u0001\"; e"), Variant(u"")},
        45400.5},
       u"Error al invocar Procesar: la llamada remota falló (0x800706BE)\r\nsegunda línea"},
      {{RequestKind::InsertarCxP, {Variant(0), Variant(20240131.0), Variant(u"\xD800solo"), Variant(u"\U0001F600 ñ \\u0041")},
        0.1},
       u""},
      {{RequestKind::AnularPresup, {Variant(1), Variant(2147483647)}, 1e-300}, u"\\"},
  };
  {
    Doubts first(file);
    for (const Doubt& d : noted) EXPECT_TRUE(first.Note(d).ok);
  }
  Doubts second(file);
  for (const Doubt& d : noted) {
    SCOPED_TRACE(U8(d.reason));
    const auto q = second.Before(d.sent);
    ASSERT_EQ(q.size(), 1u);
    ASSERT_TRUE(q[0].doubt);
    EXPECT_EQ(q[0].doubt->sent.request, d.sent.request);
    EXPECT_EQ(q[0].doubt->sent.at, d.sent.at);
    EXPECT_EQ(q[0].doubt->reason, d.reason);
  }
}

// The voucher a request may touch, by kind: its document, its date or its
// voucher number, whatever else changed.
TEST_F(DoubtRecord, TheSameVoucherWhateverElseChanged) {
  const Sent cxp{RequestKind::InsertarCxP, {Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(u" 987")}, 1};
  const Sent budget{RequestKind::InsertarPresup, {Variant(0), Variant(AutomationDate{45300.0})}, 1};
  struct Case {
    const char* what;
    Sent noted, now;
    bool same;
  } cases[] = {
      {"another final date", Post(u"D-77"), Post(u"D-77", 45350.0), true},
      {"blanks around the document", Post(u"D-77"), Post(u" D-77 "), true},
      {"another document", Post(u"D-77"), Post(u"D-78"), false},
      {"another type letter", Post(u"D-77"),
       {RequestKind::InsertarContable,
        {Variant(0), Variant(AutomationDate{45292.0}), Variant(AutomationDate{45322.0}), Variant(43), Variant(u"D-77"),
         Variant(u"")},
        2},
       true},
      {"the payables document as a number", cxp,
       {RequestKind::InsertarCxP, {Variant(0), Variant(1.0), Variant(u"NC"), Variant(u"0987")}, 2}, true},
      {"another payables document", cxp,
       {RequestKind::InsertarCxP, {Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(u"988")}, 2}, false},
      {"the budget date", budget, {RequestKind::InsertarPresup, {Variant(0), Variant(AutomationDate{45300.0})}, 2}, true},
      {"another budget date", budget,
       {RequestKind::InsertarPresup, {Variant(0), Variant(AutomationDate{45301.0})}, 2}, false},
      {"the voucher to cancel", Cancel(RequestKind::AnularContable, 8), Cancel(RequestKind::AnularContable, 8, 9), true},
      {"another voucher", Cancel(RequestKind::AnularContable, 8), Cancel(RequestKind::AnularContable, 9), false},
      {"another service's voucher", Cancel(RequestKind::AnularContable, 8), Cancel(RequestKind::AnularCxP, 8), false},
      {"a cancel of a document posted", Post(u"8"), Cancel(RequestKind::AnularContable, 8), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SameVoucher(c.noted, c.now), c.same);
    EXPECT_EQ(SameVoucher(c.now, c.noted), c.same);
    Doubts doubts(file);
    ASSERT_TRUE(doubts.Note({c.noted, u"x"}).ok);
    EXPECT_EQ(DoubtsAbout(doubts, c.now), c.same ? 1u : 0u);
    EXPECT_TRUE(doubts.Forget(c.noted).ok);
  }
}

// A doubt noted again for its voucher replaces the earlier one; only the
// very request is forgotten; the last one forgotten takes the file with it.
TEST_F(DoubtRecord, NotedAgainReplacesOnlyTheVeryRequestIsForgotten) {
  Doubts doubts(file);
  const Sent first = Post(u"D-1"), again = Post(u"D-1", 45350.0), other = Post(u"D-2");
  doubts.Note({first, u"primera"});
  doubts.Note({again, u"segunda"});
  doubts.Note({other, u"otra"});
  const auto q = Doubts(file).Before(first);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].doubt->reason, u"segunda");

  doubts.Forget(first);  // its answer came late: the later request keeps its doubt
  EXPECT_EQ(DoubtsAbout(doubts, first), 1u);
  doubts.Forget(again);
  EXPECT_EQ(DoubtsAbout(doubts, first), 0u);
  EXPECT_TRUE(fs::exists(Native("QNmWsinc.dudas.txt")));
  doubts.Forget(other);
  EXPECT_FALSE(fs::exists(Native("QNmWsinc.dudas.txt"))) << "nothing in doubt, no file";
}

// Two host processes at once each note their doubts under the lock: none is
// lost, and each finds its own right after noting it.
TEST_F(DoubtRecord, TwoWritersAtOnceLoseNothing) {
  constexpr int kEach = 200;
  auto writer = [&](RequestKind kind, bool& allFound) {
    Doubts doubts(file);
    allFound = true;
    for (int i = 0; i < kEach; ++i) {
      const Sent s = Cancel(kind, i);
      allFound = doubts.Note({s, u"murió"}).ok && DoubtsAbout(doubts, s) == 1 && allFound;
    }
  };
  bool a = false, b = false;
  std::thread one(writer, RequestKind::AnularContable, std::ref(a));
  std::thread two(writer, RequestKind::AnularCxP, std::ref(b));
  one.join();
  two.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  Doubts reader(file);
  int found = 0;
  for (int i = 0; i < kEach; ++i)
    for (RequestKind kind : {RequestKind::AnularContable, RequestKind::AnularCxP})
      found += static_cast<int>(DoubtsAbout(reader, Cancel(kind, i)));
  EXPECT_EQ(found, 2 * kEach);
}

// Each kind of damage, in one line of a record that also holds a sound
// one: the sound doubt is still asked about; the damaged line goes aside
// exactly as its bytes were and asks before every press of its service (of
// any, when even its kind does not read) until answered; then it is kept as
// seen, and asks no more.
TEST_F(DoubtRecord, ADamagedLineIsKeptAsideUntouchedAndAskedAboutUntilAnswered) {
  const Sent sound = Cancel(RequestKind::AnularCxP, 5);
  const Sent damaged = Cancel(RequestKind::AnularContable, 8);
  struct Case {
    const char* what;
    std::string (*damage)(std::string line);
    bool anyService;
  } cases[] = {
      {"a type tag", [](std::string l) { return l.replace(l.find("I4:8"), 2, "R8"); }, false},
      {"a digit", [](std::string l) { return l.replace(l.find("I4:8"), 4, "I4:9"); }, false},
      {"an escape", [](std::string l) { return l.replace(l.find("\\r"), 2, "\\q"); }, false},
      {"the kind's name", [](std::string l) { return l.replace(0, 6, "Anulad"); }, true},
      {"a tab turned into a space", [](std::string l) { return l.replace(l.find('\t'), 1, " "); }, true},
      {"the line cut short", [](std::string l) { return l.substr(0, l.size() - 5); }, false},
      {"a byte that is no UTF-8", [](std::string l) { return l.replace(l.find("murió") + 4, 1, "\xFF"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFolder();
    {
      Doubts writer(file);
      writer.Note({damaged, u"murió\r\n"});
      writer.Note({sound, u"x"});
    }
    std::string bytes = testkit::ReadBytes(Native("QNmWsinc.dudas.txt"));
    const auto start = bytes.find("AnularContable");
    const auto end = bytes.find("\r\n", start);
    const std::string line = c.damage(bytes.substr(start, end - start));
    bytes.replace(start, end - start, line);
    testkit::WriteBytes(Native("QNmWsinc.dudas.txt"), bytes);

    Doubts doubts(file);
    EXPECT_EQ(DoubtsAbout(doubts, sound), 1u) << "the sound doubt went with the damaged one";
    const auto damage = DamageFor(doubts, damaged);
    ASSERT_EQ(damage.size(), 1u);
    ASSERT_EQ(Aside().size(), 1u);
    EXPECT_EQ(testkit::ReadBytes(folder.NativePath(Aside()[0])), line + "\r\n") << "not kept as it was";
    EXPECT_EQ(damage[0].path, folder(Aside()[0]));
    EXPECT_EQ(DamageFor(doubts, sound).size(), c.anyService ? 1u : 0u) << "asks another service";
    EXPECT_EQ(DamageFor(doubts, Post(u"D-1")).size(), 1u) << "the same service's post";
    EXPECT_EQ(DamageFor(Doubts(file), damaged).size(), 1u) << "a new screen must ask too";
    EXPECT_EQ(testkit::ReadBytes(Native("QNmWsinc.dudas.txt")).find("AnularContable"), std::string::npos)
        << "the damaged line stays in the record";

    doubts.Answered(doubts.Before(damaged));
    EXPECT_TRUE(DamageFor(doubts, damaged).empty());
    EXPECT_TRUE(DamageFor(Doubts(file), damaged).empty());
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(testkit::ReadBytes(folder.NativePath(Seen()[0])), line + "\r\n");
  }
}

// A file that is no record at all, or far too large, goes aside whole,
// untouched, without being read; every service asks; new doubts go into a
// new file.
TEST_F(DoubtRecord, AFileThatIsNoRecordGoesAsideWhole) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"garbage", std::string(1 << 20, '\x9C')},
      {"larger than a record grows", "\xEF\xBB\xBF# Solicitudes enviadas al servidor de aplicaciones cuyo resultado no "
                                     "se conoce (VUzEdida)\r\n" + std::string((1 << 20) + 1, 'x')},
      {"without its header", "AnularContable\t1\tx\tI4:1\tI4:8\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFolder();
    testkit::WriteBytes(Native("QNmWsinc.dudas.txt"), c.bytes);
    Doubts doubts(file);
    for (const Sent& s : {Post(u"D-1"), Cancel(RequestKind::AnularPresup, 3)}) {
      const auto damage = DamageFor(doubts, s);
      ASSERT_EQ(damage.size(), 1u);
      EXPECT_FALSE(damage[0].excerpt.empty()) << "the question shows nothing of it";
    }
    ASSERT_EQ(Aside().size(), 1u);
    EXPECT_TRUE(testkit::ReadBytes(folder.NativePath(Aside()[0])) == c.bytes) << "moved, not kept as it was";
    EXPECT_TRUE(doubts.Note({Post(u"D-9"), u"x"}).ok);
    EXPECT_EQ(DoubtsAbout(Doubts(file), Post(u"D-9")), 1u);
  }
}

// A record that cannot be written (a folder stands in its place, another
// process holds its lock) says so and why; the screen that noted the doubt
// still knows it, and asks about the file it cannot read.
TEST_F(DoubtRecord, ARecordThatCannotBeWrittenSaysSo) {
  {
    fs::create_directories(Native("QNmWsinc.dudas.txt"));
    Doubts doubts(file);
    const Written w = doubts.Note({Post(u"D-1"), u"x"});
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(w.reason.empty());
    EXPECT_EQ(DoubtsAbout(doubts, Post(u"D-1")), 1u);
    const auto damage = DamageFor(doubts, Post(u"D-2"));
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].path, file);
    doubts.Answered(doubts.Before(Post(u"D-2")));
    EXPECT_TRUE(DamageFor(doubts, Post(u"D-2")).empty()) << "asked again after a Yes";
    fs::remove(Native("QNmWsinc.dudas.txt"));
  }
  Doubts doubts(file);
  const os::Locked held = os::LockFile(doubts.LockPath(), 0);
  ASSERT_TRUE(held.lock);
  const Written w = doubts.Note({Post(u"D-3"), u"x"});
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.reason.find(u"bloquear"), String::npos) << U8(w.reason);
  EXPECT_EQ(DoubtsAbout(doubts, Post(u"D-3")), 1u);
}

// A line of the first version, without its check, still reads.
TEST_F(DoubtRecord, ALineOfTheFirstVersionStillReads) {
  testkit::WriteBytes(Native("QNmWsinc.dudas.txt"),
                      "\xEF\xBB\xBF# Solicitudes enviadas al servidor de aplicaciones cuyo resultado no se conoce "
                      "(VUzEdida)\r\nAnularContable\t45400.25\tmurió\tI4:1\tI4:8\r\n");
  Doubts doubts(file);
  const auto q = doubts.Before(Cancel(RequestKind::AnularContable, 8));
  ASSERT_EQ(q.size(), 1u);
  ASSERT_TRUE(q[0].doubt);
  EXPECT_EQ(q[0].doubt->reason, u"murió");
  EXPECT_TRUE(Aside().empty());
}

}  // namespace
}  // namespace screen::tests
