// The reference server's start against the size of its journal: the time
// Book::Open takes to read back and check journals of 1,000 to 1,000,000
// records (posts of the three services, one cancel in ten), side by side in
// one run. The start reads every record: per record the time stays flat,
// the whole grows with the journal.
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/vouchersrv/book.h"
#include "tools/vouchersrv/tests/memory_store.h"

namespace {

using namespace vouchersrv;

std::string JournalOf(int records) {
  std::string bytes;
  std::int32_t next[3] = {1, 1, 1};
  for (int i = 0; i < records; ++i) {
    const std::string doc = journal::TextField(u"B-" + Decimal(i));
    if (i % 10 == 9) {
      bytes += journal::Encode({journal::Verb::Cancel, "Procesar", next[0] - 1, {}});
    } else if (i % 3 == 0) {
      bytes += journal::Encode({journal::Verb::Post, "Procesar", next[0]++,
                                {"I4:0", "DATE:45292", "DATE:45322.75", "I4:12", doc, "BSTR:N"}});
    } else if (i % 3 == 1) {
      bytes += journal::Encode({journal::Verb::Post, "ProcesarCXP", next[1]++, {"I4:0", "R8:20240131", "BSTR:NC", doc}});
    } else {
      bytes += journal::Encode(
          {journal::Verb::Post, "ProcesarPresup", next[2]++, {"I4:0", journal::DateField(2.0 + next[2])}});
    }
  }
  return bytes;
}

}  // namespace

int main() {
  std::printf("%10s %12s %12s %14s\n", "records", "bytes", "start ms", "us per record");
  double first = 0;
  for (const int records : {1000, 10000, 100000, 1000000}) {
    const std::string bytes = JournalOf(records);
    tests::MemoryStore store(bytes);
    Book book(store);
    const auto start = std::chrono::steady_clock::now();
    book.Open();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!book.IsOpen()) {
      std::printf("the journal did not read back: %s\n", ToUtf8(book.Problem()).c_str());
      return 1;
    }
    const double perRecord = ms * 1000 / records;
    if (first == 0) first = perRecord;
    std::printf("%10d %12zu %12.1f %14.3f  (x%.2f the first per record)\n", records, bytes.size(), ms, perRecord,
                perRecord / first);
  }
  return 0;
}
