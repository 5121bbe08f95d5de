// Figures for the developer log: the cost of Add as the log grows, and a
// save against writing the same bytes straight to a file.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "diagnostics/uTrzDevLog.h"
#include "framework/text.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  constexpr int kLines = 100000, kSlice = 10000;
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

  // GuardarLog against one fwrite of the bytes it produces (best of 5 each).
  const auto folder = std::filesystem::temp_directory_path() / "vzdiag_bench";
  std::filesystem::create_directories(folder);
  const fw::String target = (folder / "bench.log").u16string();
  log.SetArchivo(target);
  log.GuardarLog(u"");
  const std::string bytes = [&] {
    std::FILE* f = std::fopen((folder / "bench.log").string().c_str(), "rb");
    std::string b;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.append(chunk, n);
    std::fclose(f);
    return b;
  }();
  const std::string directPath = (folder / "direct.log").string();
  const std::string replacedPath = (folder / "replaced.log").string();
  const std::string tempPath = replacedPath + ".tmp";
  auto writeBytes = [&](const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  writeBytes(replacedPath);
  double save = 1e300, direct = 1e300, replaced = 1e300;
  for (int round = 0; round < 7; ++round) {
    auto t0 = Clock::now();
    log.GuardarLog(u"");
    auto t1 = Clock::now();
    writeBytes(directPath);
    auto t2 = Clock::now();
    // The same bytes written the way a save must, to keep the old file whole
    // when the write fails: a temporary file that then replaces the target.
    writeBytes(tempPath);
    std::rename(tempPath.c_str(), replacedPath.c_str());
    auto t3 = Clock::now();
    save = std::min(save, Ms(t1 - t0));
    direct = std::min(direct, Ms(t2 - t1));
    replaced = std::min(replaced, Ms(t3 - t2));
  }
  std::printf("GuardarLog, %d lines (%zu bytes): %.3f ms; direct write of the same bytes: %.3f ms; ratio %.3f\n",
              log.Text().empty() ? 0 : kLines + 1, bytes.size(), save, direct, save / direct);
  std::printf("  the same bytes through a temporary file and a rename over the old one: %.3f ms; "
              "GuardarLog against it: ratio %.3f\n",
              replaced, save / replaced);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
