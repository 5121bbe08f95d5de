#include "framework/reading_order.h"

#include <algorithm>
#include <cstddef>

#include "framework/fields.h"

namespace fw {

std::vector<Control*> ReadingOrder(std::vector<Control*> cs) {
  std::stable_sort(cs.begin(), cs.end(), [](Control* a, Control* b) { return a->Top() < b->Top(); });
  std::vector<Control*> out;
  for (std::size_t i = 0; i < cs.size();) {
    const int middle = cs[i]->Top() + std::max(cs[i]->Height(), 2) / 2;
    std::size_t j = i + 1;
    while (j < cs.size() && cs[j]->Top() < middle) ++j;
    const auto first = cs.begin() + static_cast<std::ptrdiff_t>(i), last = cs.begin() + static_cast<std::ptrdiff_t>(j);
    std::stable_sort(first, last, [](Control* a, Control* b) { return a->Left() < b->Left(); });
    out.insert(out.end(), first, last);
    i = j;
  }
  for (Control* c : std::vector<Control*>(out)) {
    auto* label = dynamic_cast<Label*>(c);
    if (!label || !label->NamedField()) continue;
    Control* named = label->NamedField();
    if (std::find(out.begin(), out.end(), named) == out.end()) continue;
    out.erase(std::find(out.begin(), out.end(), c));
    out.insert(std::find(out.begin(), out.end(), named), c);
  }
  return out;
}

}  // namespace fw
