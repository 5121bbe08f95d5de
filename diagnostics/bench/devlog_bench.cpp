// Figures for the developer log: the cost of Add as the log grows, and a
// save against writing the same bytes the same way, both when the file can
// be replaced and when a viewer holds it open and it is written over in
// place.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/tests/viewer.h"
#include "diagnostics/uTrzDevLog.h"
#include "framework/convert.h"
#include "framework/text.h"
#include "platform/os.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <class F>
double Timed(F&& f) {
  const auto t0 = Clock::now();
  f();
  return Ms(Clock::now() - t0);
}

std::string ReadAll(const fs::path& p) {
  std::string b;
  if (std::FILE* f = std::fopen(p.string().c_str(), "rb")) {
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.append(chunk, n);
    std::fclose(f);
  }
  return b;
}

bool WriteAll(const fs::path& p, const char* mode, const std::string& bytes) {
  std::FILE* f = std::fopen(p.string().c_str(), mode);
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main() {
  // The stamps of every line read the real clock, as in the plug-in.
  fw::SetLocaleAndClock({&os::UserFormatSettings, &os::LocalNow});
  constexpr int kLines = 100000, kSlice = 10000, kRounds = 15;
  const fw::String text = u"Linea de traza con algo de texto, número ";

  // Add: per-line time of the first and of the last ten thousand lines.
  diagnostics::TrzDevLog log(nullptr);
  log.SetDebugMode(true);
  Clock::duration first{}, last{};
  for (int i = 0; i < kLines; ++i) {
    const auto t0 = Clock::now();
    log.Add(text);
    const auto t1 = Clock::now();
    if (i < kSlice) first += t1 - t0;
    if (i >= kLines - kSlice) last += t1 - t0;
  }
  const double firstUs = Ms(first) * 1000.0 / kSlice, lastUs = Ms(last) * 1000.0 / kSlice;
  std::printf("Add, %d lines: first %d %.4f us/line, last %d %.4f us/line, ratio last/first %.3f\n", kLines, kSlice,
              firstUs, kSlice, lastUs, lastUs / firstUs);

  const fs::path folder = fs::temp_directory_path() / "vzdiag_bench";
  fs::create_directories(folder);
  const fs::path target = folder / "bench.log", raw = folder / "raw.log", temporary = folder / "raw.log.tmp";
  log.SetArchivo(target.u16string());
  const double firstSave = Timed([&] { log.GuardarLog(u""); });
  const std::string bytes = ReadAll(target);
  if (bytes.empty() || !WriteAll(raw, "wb", bytes)) {
    std::printf("could not write the log's bytes in %s\n", folder.string().c_str());
    return 1;
  }

  // The median of the rounds, after one round that is not counted: the first
  // replace of a freshly written file costs the file system less than the
  // later ones. The two sides take turns going first.
  bool rawOk = true;
  auto save = [&] { log.GuardarLog(u""); };
  auto rawReplace = [&] {
    std::error_code ec;
    rawOk = WriteAll(temporary, "wb", bytes) && (fs::rename(temporary, raw, ec), !ec) && rawOk;
  };
  auto rawRewrite = [&] { rawOk = WriteAll(raw, "r+b", bytes) && rawOk; };
  struct Figures {
    double ours, theirs;
  };
  auto measure = [&](auto&& ours, auto&& theirs) {
    std::vector<double> a, b;
    ours();
    theirs();
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2) {
        b.push_back(Timed(theirs));
        a.push_back(Timed(ours));
      } else {
        a.push_back(Timed(ours));
        b.push_back(Timed(theirs));
      }
    }
    auto median = [](std::vector<double>& v) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    return Figures{median(a), median(b)};
  };
  const Figures replaced = measure(save, rawReplace);
  Figures inPlace{};
  {
    // A viewer that follows the file: neither can be replaced, both are
    // written over where they stand.
    diagnostics::tests::Viewer viewLog(target.u16string());
    diagnostics::tests::Viewer viewRaw(raw.u16string());
    inPlace = measure(save, rawRewrite);
    if (viewLog.Read() != bytes) rawOk = false;
  }
  if (!rawOk || ReadAll(raw) != bytes || fs::exists(temporary)) std::printf("the raw writes did not come out whole\n");

  std::printf("GuardarLog, %d lines (%zu bytes), median of %d: the first save, which encodes every line: %.3f ms\n",
              kLines + 1, bytes.size(), kRounds, firstSave);
  std::printf("  replaced: %.3f ms; the same bytes into a temporary file and renamed over the old one: %.3f ms; "
              "ratio %.3f\n",
              replaced.ours, replaced.theirs, replaced.ours / replaced.theirs);
  std::printf("  in place, a viewer holding it: %.3f ms; the same bytes written over the old ones: %.3f ms; "
              "ratio %.3f\n",
              inPlace.ours, inPlace.theirs, inPlace.ours / inPlace.theirs);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
