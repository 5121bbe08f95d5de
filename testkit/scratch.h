// Shared by the tests: a scratch folder, file bytes and a fixed clock.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/convert.h"
#include "framework/text.h"

namespace testkit {

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int serial = 0;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("vztest_" + std::to_string(stamp) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // The folder as a Windows path for the code under test.
  fw::String Text() const { return path_.u16string(); }
  // A file in it, as the code under test names files.
  fw::String operator()(const fw::String& rel) const { return Text() + u"\\" + rel; }
  // The file as the test reads it, from a relative path with "\".
  std::filesystem::path NativePath(const fw::String& rel) const {
    fw::String r = rel;
    for (auto& c : r)
      if (c == u'\\') c = u'/';
    return path_ / std::filesystem::path(r).relative_path();
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Fixes fw::Now() for a scope.
class FixedClock {
 public:
  explicit FixedClock(fw::DateTimeParts at) : at_(fw::MakeDateTime(at)) {
    fw::SetClockForTesting([this] { return at_; });
  }
  ~FixedClock() { fw::SetClockForTesting({}); }
  void Set(fw::DateTimeParts at) { at_ = fw::MakeDateTime(at); }

 private:
  fw::DateTime at_;
};

inline fw::DateTimeParts At(int y, int mo, int d, int h, int mi, int s) {
  fw::DateTimeParts p;
  p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s;
  return p;
}

}  // namespace testkit
