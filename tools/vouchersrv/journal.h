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
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text.h"

namespace vouchersrv::journal {

enum class Verb { Alta, Anula };

struct Record {
  Verb verb = Verb::Alta;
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
std::string TextField(fw::StringView text);

std::uint32_t Crc32(std::string_view bytes);

struct Scan {
  enum class Ending {
    Whole,     // every byte belongs to a good record
    TornTail,  // the bytes from `problemAt` on are one record cut short
    Damaged,   // the record at `problemAt` fails its check and more follow
  };
  std::vector<Record> records;       // the good records before any problem
  std::vector<std::size_t> offsets;  // where each of them starts
  std::size_t wholeEnd = 0;          // the end of the last good record
  Ending ending = Ending::Whole;
  std::size_t problemAt = 0;
  std::size_t problemRecord = 0;  // 1-based line number of the bad record
  fw::String what;                // why it failed, for messages
};

// Splits the journal into records and checks each one: its CR LF, its check,
// its verb, method and number, and its fields against the method's insert
// layout. A bad last line is a torn tail when it has no CR LF or belongs to
// the checked format (a crash tears only the last write); a bad line of the
// earlier format with its CR LF is damage, since that server glued its next
// record onto a torn one.
Scan Read(std::string_view bytes);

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
