// The reference server's journal: one record a line, in UTF-8, each ending in
// CR LF and carrying a CRC-32 of its text, so that a record cut short by a
// crash or a full disk, or damaged later, is found when the journal is read
// back. Portable: no system header.
//
//   ALTA<TAB>Procesar<TAB>7<TAB>I4:0<TAB>DATE:45292<TAB>...<TAB>#1c291ca3<CR><LF>
//   ANULA<TAB>Procesar<TAB>7<TAB>#0a3f5e21<CR><LF>
//
// The check is "#" and eight lower-case hex digits: the CRC-32 (the one of
// zip and PNG) of every byte before its tab. Lines without it were written by
// the earlier server; they are read as long as no checked line came before.
//
// A record is acknowledged only once it is written and flushed, so a write
// cut short leaves a prefix of a record without its CR LF: only that is a
// torn tail. A whole line that fails its check is damage wherever it is.
//
// Beside the journal, its floor: what the journal must at least hold (its
// length and each method's last number), raised after each record, so that
// a journal cut at a record boundary or emptied is not taken as it is. The
// floor's file is made once at its full size and then only written over in
// place, so that raising the floor needs no new space: two slots a page
// apart, each a fixed-size record with a sequence number and a check; a
// raise writes the slot that does not hold the newest floor, so a write torn
// by a crash leaves the other one whole.
//
//   MINIMO<TAB><sequence><TAB><length><TAB><last Procesar><TAB><last ProcesarCXP>
//         <TAB><last ProcesarPresup><TAB>#89abcdef<CR><LF>
//
// with the numbers in fixed widths, zeros in front: 20 digits for the
// sequence and the length, 10 for each last number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vouchersrv/contract.h"
#include "tools/vouchersrv/text.h"

namespace vouchersrv::journal {

enum class Verb { Post, Cancel };  // journalled as ALTA and ANULA

struct Record {
  Verb verb = Verb::Post;
  std::string method;               // Procesar, ProcesarCXP or ProcesarPresup
  std::int32_t number = 0;          // the voucher's number within its method
  std::vector<std::string> fields;  // an ALTA's request elements, as written
  bool checked = true;              // false: a line of the earlier server
};

// The record's line, check and CR LF included.
std::string Encode(const Record& record);

// Request elements as a record holds them: the type, a colon, the value.
// Numbers as printf's %.17g, which reads back to the same double; texts in
// UTF-8 with \\ \t \n \r and \uXXXX (upper-case hex) for the other control
// characters and for surrogates without their pair, so every UTF-16 text is
// kept exactly and two texts are equal only when their fields are.
std::string IntegerField(std::int32_t value);
std::string Number(double value);  // %.17g
std::string DoubleField(double value);
std::string DateField(double value);
std::string TextField(StringView text);

std::uint32_t Crc32(std::string_view bytes);

// Where a read goes on from: the offset of its first byte in the journal,
// the lines before it, and whether one of them was checked.
struct Position {
  std::size_t offset = 0;
  std::size_t line = 0;
  bool checked = false;
};

struct Scan {
  enum class Ending {
    Whole,     // every byte belongs to a good record
    TornTail,  // the bytes from `problemAt` on are the start of one record, cut short
    Damaged,   // the record at `problemAt` is no record this server writes
  };
  std::vector<Record> records;       // the good records before any problem
  std::vector<std::size_t> offsets;  // where each of them starts in the journal
  Position end;                      // after the last good record
  Ending ending = Ending::Whole;
  std::size_t problemAt = 0;
  std::size_t problemRecord = 0;  // 1-based line number of the bad record
  String what;                    // why it failed, for messages
};

// Splits the journal's bytes from `from` on into records and checks each one:
// its CR LF, its check, its verb, method and number, and its fields against
// the method's insert layout. Only a last line without its CR LF that could
// be the start of a record is a torn tail; a whole line that fails is damage,
// and so is a last line that could be no record's start (a changed CR or LF,
// or a record glued after it by the earlier server).
Scan Read(std::string_view bytes, Position from = {});

// What the journal must at least hold.
struct Floor {
  std::uint64_t length = 0;
  std::array<std::int32_t, 3> last{};  // the last number of each method, in kMethods' order
  bool operator==(const Floor&) const = default;
};

// The floor's file: slot n at n * kFloorSlotBytes, each its record, then
// spaces and CR LF to the slot's end. Slot 0 holds only even sequence
// numbers, slot 1 odd ones; the file is read as the whole slot with
// the higher one.
inline constexpr std::size_t kFloorSlotBytes = 4096;
inline constexpr std::size_t kFloorFileBytes = 2 * kFloorSlotBytes;

// A slot's record, to be written at FloorSlotOffset(sequence).
std::string EncodeFloorSlot(std::uint64_t sequence, const Floor& floor);
inline std::uint64_t FloorSlotOffset(std::uint64_t sequence) { return (sequence % 2) * kFloorSlotBytes; }
// The file as it is first made: both slots hold the floor, sequences 0 and 1.
std::string NewFloorFile(const Floor& floor);

struct FloorFile {
  enum class Format {
    Slots,    // this server's
    OneLine,  // the previous server's, one line rewritten whole (EncodeFloorLine)
    Damaged,  // neither, or no whole slot
  };
  Format format = Format::Damaged;
  Floor floor;
  std::uint64_t sequence = 0;  // the newest whole slot's
};
FloorFile ReadFloorFile(std::string_view bytes);

// The previous server's floor, one line:
//   MINIMO<TAB>1234<TAB>7<TAB>0<TAB>2<TAB>#89abcdef<CR><LF>
std::string EncodeFloorLine(const Floor& floor);
// False when the bytes are no such line.
bool DecodeFloorLine(std::string_view bytes, Floor& floor);

// The journal as the earlier server wrote it: each line without its check.
// For tests that compare the lines the server writes.
inline std::string WithoutChecks(std::string_view bytes) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  std::string out;
  out.reserve(bytes.size());
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t cr = bytes.find("\r\n", start);
    const std::size_t body = cr == std::string_view::npos ? bytes.size() : cr;
    const std::size_t end = cr == std::string_view::npos ? bytes.size() : cr + 2;
    std::size_t keep = body;
    if (body - start >= 10 && bytes[body - 10] == '\t' && bytes[body - 9] == '#') {
      keep = body - 10;
      for (std::size_t i = body - 8; i < body; ++i)
        if (!hex(bytes[i])) keep = body;
    }
    out.append(bytes.substr(start, keep - start)).append(bytes.substr(body, end - body));
    start = end;
  }
  return out;
}

}  // namespace vouchersrv::journal
