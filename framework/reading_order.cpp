#include "framework/reading_order.h"

#include <algorithm>
#include <cstddef>

namespace fw {

std::vector<TControl*> ReadingOrder(std::vector<TControl*> cs) {
  std::stable_sort(cs.begin(), cs.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
  std::vector<TControl*> out;
  for (std::size_t i = 0; i < cs.size();) {
    const int middle = cs[i]->Top() + std::max(cs[i]->Height(), 2) / 2;
    std::size_t j = i + 1;
    while (j < cs.size() && cs[j]->Top() < middle) ++j;
    const auto first = cs.begin() + static_cast<std::ptrdiff_t>(i), last = cs.begin() + static_cast<std::ptrdiff_t>(j);
    std::stable_sort(first, last, [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    out.insert(out.end(), first, last);
    i = j;
  }
  for (TControl* c : std::vector<TControl*>(out)) {
    auto* label = dynamic_cast<TLabel*>(c);
    if (!label || !label->FocusControl()) continue;
    TControl* named = label->FocusControl();
    if (std::find(out.begin(), out.end(), named) == out.end()) continue;
    out.erase(std::find(out.begin(), out.end(), c));
    out.insert(std::find(out.begin(), out.end(), named), c);
  }
  return out;
}

}  // namespace fw
