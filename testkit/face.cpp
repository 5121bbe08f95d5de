#include "testkit/face.h"

#include <algorithm>
#include <cmath>

namespace testkit {

Stamps::Stamps(fw::DateTime from, fw::DateTime to) {
  // A second either side: the readings and the screen's own round apart.
  const auto first = static_cast<long long>(std::floor(from * 86400)) - 1;
  const auto last = static_cast<long long>(std::ceil(to * 86400)) + 1;
  for (long long s = first; s <= last; ++s) stamps_.push_back(fw::DateTimeToText(static_cast<double>(s) / 86400));
  std::sort(stamps_.begin(), stamps_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

fw::String Stamps::Marked(const fw::String& text) const {
  for (const auto& s : stamps_)
    if (text.starts_with(s)) return T + text.substr(s.size());
  return text;
}

std::vector<fw::String> Stamps::Marked(const std::vector<fw::String>& lines) const {
  std::vector<fw::String> out;
  for (const auto& l : lines) out.push_back(Marked(l));
  return out;
}

Pressed PressAccept(Face& face) {
  const auto before = face.Screen().Log();
  const fw::DateTime from = fw::Now();
  Pressed p{face.Screen().PressAccept(), {}};
  const Stamps stamps(from, fw::Now());
  const auto after = face.Screen().Log();
  EXPECT_GE(after.size(), before.size()) << "the press took lines away";
  const std::size_t kept = std::min(before.size(), after.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(kept), after.begin()))
      << "the press changed earlier lines";
  p.added = stamps.Marked(std::vector<fw::String>(after.begin() + static_cast<std::ptrdiff_t>(kept), after.end()));
  p.box.text = stamps.Marked(p.box.text);
  return p;
}

fw::String TypedDate(int year, int month, int day) { return fw::DateToText(fw::MakeDate(year, month, day)); }

}  // namespace testkit
