// The journal's record format: exact texts, the check on each record, and
// what a read makes of a journal cut or changed at any byte.
#include "tools/vouchersrv/journal.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace vouchersrv::journal;
using vouchersrv::String;
using vouchersrv::ToUtf8;

Record Alta(const char* method, std::int32_t number, std::vector<std::string> fields) {
  return Record{Verb::Post, method, number, std::move(fields)};
}
Record Anula(const char* method, std::int32_t number) { return Record{Verb::Cancel, method, number, {}}; }

std::string Accounting(const char* doc) {
  return "I4:0\tDATE:45292\tDATE:45322.75\tI4:12\tBSTR:" + std::string(doc) + "\tBSTR:N";
}

// Three records of three methods; the last an accounting post.
std::vector<Record> Sample() {
  return {Alta("ProcesarCXP", 1, {"I4:0", "R8:20240131", "BSTR:NC", "BSTR:F-77"}), Anula("ProcesarCXP", 1),
          Alta("ProcesarPresup", 1, {"I4:0", "DATE:45300"}),
          Alta("Procesar", 1, {"I4:0", "DATE:45292", "DATE:45322.75", "I4:12", "BSTR:DOC-1", "BSTR:N"})};
}

std::string Encoded(const std::vector<Record>& records) {
  std::string bytes;
  for (const Record& r : records) bytes += Encode(r);
  return bytes;
}

void ExpectSameRecords(const std::vector<Record>& got, const std::vector<Record>& want, std::size_t n) {
  ASSERT_EQ(got.size(), n);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(got[i].verb, want[i].verb) << "record " << i;
    EXPECT_EQ(got[i].method, want[i].method) << "record " << i;
    EXPECT_EQ(got[i].number, want[i].number) << "record " << i;
    EXPECT_EQ(got[i].fields, want[i].fields) << "record " << i;
  }
}

TEST(JournalFormat, LinesCarryTheirCrcAndReadBack) {
  // Known answers from an independent CRC-32 (Python's zlib.crc32).
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Encode(Anula("Procesar", 7)), "ANULA\tProcesar\t7\t#903eb810\r\n");
  EXPECT_EQ(Encode(Alta("Procesar", 1, {"I4:0", "DATE:45292", "DATE:45322.75", "I4:12", "BSTR:DOC-1", "BSTR:N"})),
            "ALTA\tProcesar\t1\t" + Accounting("DOC-1") + "\t#5b63c25a\r\n");

  const std::vector<Record> records = Sample();
  const std::string bytes = Encoded(records);
  const Scan scan = Read(bytes);
  EXPECT_EQ(scan.ending, Scan::Ending::Whole);
  ExpectSameRecords(scan.records, records, records.size());
  EXPECT_EQ(scan.end.offset, bytes.size());
  EXPECT_EQ(scan.end.line, records.size());
  EXPECT_EQ(scan.offsets[1], Encode(records[0]).size());
  EXPECT_EQ(Read("").ending, Scan::Ending::Whole);
}

TEST(JournalFormat, TextsAreKeptExactlyAndDistinct) {
  struct Case {
    String text;
    std::string field;
  };
  const Case cases[] = {
      {u"DOC-1", "BSTR:DOC-1"},
      {u"", "BSTR:"},
      {u"Ñandú",
       "BSTR:\xC3\x91"
       "and\xC3\xBA"},
      {u"a\tb\nc\rd\\e", "BSTR:a\\tb\\nc\\rd\\\\e"},
      {String(u"a\0b", 3), "BSTR:a\\u0000b"},
      {u"\x01\x1f ", "BSTR:\\u0001\\u001F "},
      // DEL and the C1 controls are control characters too.
      {u"~\x7F\x80\x9F\xA0", "BSTR:~\\u007F\\u0080\\u009F\xC2\xA0"},
      {u"\\u0041", "BSTR:\\\\u0041"},
      {u"A", "BSTR:A"},
      {u"x\xD800", "BSTR:x\\uD800"},
      {u"x\xDC00", "BSTR:x\\uDC00"},
      {u"\xDC00\xD800", "BSTR:\\uDC00\\uD800"},
      {u"x\xFFFD", "BSTR:x\xEF\xBF\xBD"},
      {u"\xD83D\xDE00!", "BSTR:\xF0\x9F\x98\x80!"},
  };
  std::set<std::string> seen;
  for (const Case& c : cases) {
    const std::string field = TextField(c.text);
    EXPECT_EQ(field, c.field);
    EXPECT_TRUE(seen.insert(field).second) << field;
    // Each reads back inside a record.
    const Scan scan = Read(Encode(Alta("ProcesarCXP", 1, {"I4:0", "R8:20240131", "BSTR:NC", field})));
    EXPECT_EQ(scan.ending, Scan::Ending::Whole) << field << ": " << ToUtf8(scan.what);
  }
  EXPECT_EQ(DoubleField(0.1), "R8:0.10000000000000001");
  EXPECT_EQ(DateField(45322.75), "DATE:45322.75");
  EXPECT_EQ(IntegerField(-2147483647 - 1), "I4:-2147483648");
}

TEST(JournalFormat, CutAtEveryByteLeavesTheWholeRecordsAndOneTornTail) {
  const std::vector<Record> records = Sample();
  const std::string bytes = Encoded(records);
  std::vector<std::size_t> starts{0};
  for (const Record& r : records) starts.push_back(starts.back() + Encode(r).size());
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    SCOPED_TRACE("cut at byte " + std::to_string(n));
    const Scan scan = Read(std::string_view(bytes).substr(0, n));
    std::size_t whole = 0;
    while (whole + 1 < starts.size() && starts[whole + 1] <= n) ++whole;
    ExpectSameRecords(scan.records, records, whole);
    EXPECT_EQ(scan.end.offset, starts[whole]);
    if (n == starts[whole]) {
      EXPECT_EQ(scan.ending, Scan::Ending::Whole);
    } else {
      EXPECT_EQ(scan.ending, Scan::Ending::TornTail);
      EXPECT_EQ(scan.problemAt, starts[whole]);
    }
  }
}

// A changed byte is never read as a record, nor taken for a torn tail, in
// the last record too: a write cut short leaves a prefix of a record, and
// no prefix has a changed CR or LF, or a check that fails before its CR LF.
TEST(JournalFormat, EveryChangedByteIsDamage) {
  const std::vector<Record> records = Sample();
  const std::string bytes = Encoded(records);
  std::vector<std::size_t> starts{0};
  for (const Record& r : records) starts.push_back(starts.back() + Encode(r).size());
  int changes = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::size_t owner = 0;
    while (starts[owner + 1] <= at) ++owner;
    for (const char replacement : {'\r', '\n', '\0', '\t', '#', '0'}) {
      for (const int mask : {0x01, 0x20, 0x80, -1}) {
        std::string changed = bytes;
        changed[at] = mask < 0 ? replacement : static_cast<char>(changed[at] ^ mask);
        if (changed == bytes) continue;
        ++changes;
        const Scan scan = Read(changed);
        SCOPED_TRACE("byte " + std::to_string(at) + " of record " + std::to_string(owner));
        EXPECT_EQ(scan.ending, Scan::Ending::Damaged);
        EXPECT_EQ(scan.problemAt, starts[owner]);
        EXPECT_EQ(scan.records.size(), owner);
      }
    }
  }
  std::printf("%d changed journals, each found as damage\n", changes);
}

// Several servers read the journal a piece at a time: whatever the pieces,
// the records, their offsets and their line numbers are those of one read.
TEST(JournalFormat, AReadGoesOnWhereTheLastOneEnded) {
  const std::vector<Record> records = Sample();
  const std::string bytes = Encoded(records);
  const Scan whole = Read(bytes);
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    SCOPED_TRACE("first read up to byte " + std::to_string(split));
    const Scan first = Read(std::string_view(bytes).substr(0, split));
    const Scan rest = Read(std::string_view(bytes).substr(first.end.offset), first.end);
    ASSERT_EQ(rest.ending, Scan::Ending::Whole) << ToUtf8(rest.what);
    std::vector<Record> got = first.records;
    got.insert(got.end(), rest.records.begin(), rest.records.end());
    std::vector<std::size_t> offsets = first.offsets;
    offsets.insert(offsets.end(), rest.offsets.begin(), rest.offsets.end());
    ExpectSameRecords(got, records, records.size());
    EXPECT_EQ(offsets, whole.offsets);
    EXPECT_EQ(rest.end.offset, bytes.size());
    EXPECT_EQ(rest.end.line, records.size());
  }
  // A damaged record found by a later read is named by its line and offset
  // in the whole journal.
  std::string damaged = bytes;
  damaged[whole.offsets[3] + 2] ^= 0x01;
  const Scan first = Read(std::string_view(damaged).substr(0, whole.offsets[2]));
  const Scan rest = Read(std::string_view(damaged).substr(first.end.offset), first.end);
  EXPECT_EQ(rest.ending, Scan::Ending::Damaged);
  EXPECT_EQ(rest.problemAt, whole.offsets[3]);
  EXPECT_EQ(rest.problemRecord, 4u);
}

// The previous server's floor, one line rewritten whole: still read.
TEST(FloorFile, ThePreviousLineReadsBackAndEveryChangedByteIsFound) {
  const Floor floor{1234567, {7, 0, 2147483647}};
  const std::string bytes = EncodeFloorLine(floor);
  EXPECT_EQ(WithoutChecks(bytes), "MINIMO\t1234567\t7\t0\t2147483647\r\n");
  Floor read;
  ASSERT_TRUE(DecodeFloorLine(bytes, read));
  EXPECT_EQ(read, floor);
  const FloorFile file = ReadFloorFile(bytes);
  EXPECT_EQ(file.format, FloorFile::Format::OneLine);
  EXPECT_EQ(file.floor, floor);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] ^= 0x01;
    EXPECT_FALSE(DecodeFloorLine(changed, read)) << "byte " << at;
    EXPECT_EQ(ReadFloorFile(changed).format, FloorFile::Format::Damaged) << "byte " << at;
  }
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeFloorLine(bytes.substr(0, n), read)) << "cut " << n;
}

// The file with one slot written over, as a raise writes it.
std::string WithSlot(std::string file, std::uint64_t sequence, const Floor& floor) {
  const std::string slot = EncodeFloorSlot(sequence, floor);
  file.replace(FloorSlotOffset(sequence), slot.size(), slot);
  return file;
}

TEST(FloorFile, TheWholeSlotWithTheHigherSequenceIsTheFloor) {
  const Floor older{1000, {6, 0, 2}}, newer{1234567, {7, 0, 2147483647}};
  EXPECT_EQ(WithoutChecks(EncodeFloorSlot(12, newer)),
            "MINIMO\t00000000000000000012\t00000000000001234567\t0000000007\t0000000000\t2147483647\r\n");
  const std::string made = NewFloorFile(older);
  ASSERT_EQ(made.size(), kFloorFileBytes);
  EXPECT_EQ(made.substr(kFloorSlotBytes - 3, 11), " \r\nMINIMO\t0") << "each slot padded to its end";
  EXPECT_TRUE(made.ends_with(" \r\n"));

  const std::string raised = WithSlot(made, 2, newer);
  std::string newerChanged = raised;
  newerChanged[30] ^= 0x01;
  std::string bothChanged = newerChanged;
  bothChanged[kFloorSlotBytes + 30] ^= 0x01;
  std::string oddInSlot0 = made;
  const std::string odd = EncodeFloorSlot(3, newer);
  oddInSlot0.replace(0, odd.size(), odd);
  using Format = FloorFile::Format;
  struct Case {
    const char* what;
    std::string file;
    Format format;
    Floor floor;
    std::uint64_t sequence;
  };
  const Case cases[] = {
      {"as first made: both slots hold it", made, Format::Slots, older, 1},
      {"raised once, into slot 0", raised, Format::Slots, newer, 2},
      {"raised twice, into slot 1", WithSlot(raised, 3, older), Format::Slots, older, 3},
      {"the newer slot changed: the other one counts", newerChanged, Format::Slots, older, 1},
      {"both slots changed", bothChanged, Format::Damaged, {}, 0},
      {"an odd sequence in slot 0 is no slot of its own", oddInSlot0, Format::Slots, older, 1},
      {"a byte short", made.substr(0, made.size() - 1), Format::Damaged, {}, 0},
      {"a byte more", made + " ", Format::Damaged, {}, 0},
      {"empty", "", Format::Damaged, {}, 0},
      {"a slot's record alone", EncodeFloorSlot(2, newer), Format::Damaged, {}, 0},
      {"the previous server's line", EncodeFloorLine(newer), Format::OneLine, newer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FloorFile file = ReadFloorFile(c.file);
    EXPECT_EQ(file.format, c.format);
    if (c.format == Format::Damaged) continue;
    EXPECT_EQ(file.floor, c.floor);
    EXPECT_EQ(file.sequence, c.sequence);
  }

  // A changed byte anywhere in the newer slot's record leaves the older one.
  const std::size_t record = EncodeFloorSlot(2, newer).size();
  for (std::size_t at = 0; at < record; ++at) {
    std::string changed = raised;
    changed[at] ^= 0x04;
    const FloorFile file = ReadFloorFile(changed);
    EXPECT_EQ(file.format, Format::Slots) << "byte " << at;
    EXPECT_EQ(file.sequence, 1u) << "byte " << at;
    EXPECT_EQ(file.floor, older) << "byte " << at;
  }
}

// A raise torn at any byte, by a crash or a failing disk: the floor is the
// other slot's, or the new one when every byte that differs got there.
TEST(FloorFile, ARaiseTornAtAnyByteLeavesTheOtherSlot) {
  const Floor older{1000, {6, 0, 2}}, newer{1090, {7, 0, 2}};
  const std::string before = WithSlot(NewFloorFile(older), 2, older);  // slot 0 holds 2, slot 1 holds 1
  const std::string slot = EncodeFloorSlot(3, newer);
  for (std::size_t n = 0; n <= slot.size(); ++n) {
    SCOPED_TRACE("torn after " + std::to_string(n) + " bytes");
    std::string torn = before;
    torn.replace(FloorSlotOffset(3), n, slot.substr(0, n));
    const bool whole = torn.compare(FloorSlotOffset(3), slot.size(), slot) == 0;
    const FloorFile file = ReadFloorFile(torn);
    ASSERT_EQ(file.format, FloorFile::Format::Slots);
    EXPECT_EQ(file.sequence, whole ? 3u : 2u);
    EXPECT_EQ(file.floor, whole ? newer : older);
  }
}

TEST(JournalFormat, LinesOfTheEarlierServer) {
  Record old = Alta("Procesar", 1, {"I4:0", "DATE:45292", "DATE:45322", "I4:12", "BSTR:D", "BSTR:\xC3\x91"});
  old.checked = false;
  Record oldCancel = Anula("Procesar", 1);
  oldCancel.checked = false;
  const std::string legacy = Encode(old) + Encode(oldCancel);
  EXPECT_EQ(legacy,
            "ALTA\tProcesar\t1\tI4:0\tDATE:45292\tDATE:45322\tI4:12\tBSTR:D\tBSTR:\xC3\x91\r\nANULA\tProcesar\t1\r\n");
  const std::string checked = Encode(Alta("Procesar", 2, {"I4:0", "DATE:1", "DATE:2", "I4:1", "BSTR:E", "BSTR:"}));

  struct Case {
    const char* what;
    std::string bytes;
    Scan::Ending ending;
    std::size_t records;
  };
  const Case cases[] = {
      {"earlier lines alone", legacy, Scan::Ending::Whole, 2},
      {"earlier lines, then checked ones", legacy + checked, Scan::Ending::Whole, 3},
      {"an unchecked line after a checked one", checked + Encode(old) + checked, Scan::Ending::Damaged, 1},
      {"a torn earlier line at the end", legacy + "ALTA\tProcesar\t2\tI4:0\tDA", Scan::Ending::TornTail, 2},
      // The earlier server appended its next record onto a torn one.
      {"an earlier line glued onto a torn one", legacy + "ALTA\tProcesar\t2\tI4:0\tDAALTA\tProcesar\t2\tI4:0\r\n",
       Scan::Ending::Damaged, 2},
      {"an earlier line with a number read by atoi", legacy + "ALTA\tProcesar\t786x\r\n" + Encode(oldCancel),
       Scan::Ending::Damaged, 2},
      {"a date the earlier server journalled as nan", "ALTA\tProcesarPresup\t1\tI4:0\tDATE:nan\r\n",
       Scan::Ending::Whole, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Scan scan = Read(c.bytes);
    EXPECT_EQ(scan.ending, c.ending) << ToUtf8(scan.what);
    EXPECT_EQ(scan.records.size(), c.records);
  }

  // Tests that compare the server's lines read them through this.
  EXPECT_EQ(WithoutChecks(Encode(Alta("Procesar", 1, old.fields)) + Encode(oldCancel) + "ALTA\tPro"),
            legacy + "ALTA\tPro");
}

// The server reads a client's texts and its own journal with nothing of the
// plug-in's: its UTF-8 check and conversions on the edges.
TEST(ServerText, Utf8IsCheckedAndConvertedOnTheEdges) {
  struct Case {
    const char* what;
    std::string bytes;
    bool wellFormed;
  };
  const Case cases[] = {
      {"ASCII", "abc", true},
      {"two, three and four bytes", "\xC3\x91\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"the last code point", "\xF4\x8F\xBF\xBF", true},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"an overlong NUL", "\xC0\x80", false},
      {"an overlong slash in three bytes", "\xE0\x80\xAF", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"a stray continuation byte", "a\x80", false},
      {"a sequence cut short", "\xE2\x82", false},
      {"a lead byte and ASCII", "\xC3" "A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vouchersrv::IsUtf8(c.bytes), c.wellFormed) << c.what;
    if (c.wellFormed) {
      EXPECT_EQ(ToUtf8(vouchersrv::FromUtf8(c.bytes)), c.bytes) << c.what;
    } else {
      EXPECT_NE(vouchersrv::FromUtf8(c.bytes).find(u'\xFFFD'), String::npos) << c.what;
    }
  }
  EXPECT_EQ(ToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b") << "an unpaired surrogate";
  EXPECT_EQ(vouchersrv::Decimal(-2147483648LL), u"-2147483648");
}

}  // namespace
