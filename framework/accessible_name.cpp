#include "framework/accessible_name.h"

#include "framework/containers.h"
#include "framework/fields.h"

namespace fw {

bool HoldsValue(const Control& c) {
  return dynamic_cast<const EditBox*>(&c) || dynamic_cast<const ComboBox*>(&c) || dynamic_cast<const Memo*>(&c);
}

namespace {

// A caption marks its access key with "&"; "&&" stands for one "&".
String WithoutAccessKey(StringView caption) {
  String out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && ++i == caption.size()) break;
    out += caption[i];
  }
  return out;
}

const Label* LabelNaming(const WindowedControl& in, const Control& c) {
  return static_cast<const Label*>(FindControl(in, [&](const Control& x) {
    auto* label = dynamic_cast<const Label*>(&x);
    return label && label->NamedField() == &c;
  }));
}

}  // namespace

String AccessibleNameOf(const Control& c) {
  if (!c.AccessibleName().empty()) return c.AccessibleName();
  const Control* top = &c;
  while (top->Parent()) top = top->Parent();
  auto* root = dynamic_cast<const WindowedControl*>(top);
  if (root)
    if (const Label* label = LabelNaming(*root, c)) return WithoutAccessKey(label->Caption());
  if (!HoldsValue(c)) return WithoutAccessKey(c.Caption());
  auto* box = dynamic_cast<const GroupBox*>(c.Parent());
  if (!box || box->Caption().empty()) return String();
  for (int i = 0; i < box->ChildCount(); ++i) {
    const Control* other = box->Child(i);
    if (other != &c && HoldsValue(*other) && !LabelNaming(*root, *other)) return String();
  }
  return WithoutAccessKey(box->Caption());
}

}  // namespace fw
