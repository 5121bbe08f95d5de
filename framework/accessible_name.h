// The names screen readers announce, from the labels, fields and group boxes
// of a whole form: a rule over the families, as the reading order is.
#pragma once

#include "framework/control.h"
#include "framework/text.h"

namespace fw {

// What a screen reader calls c: the name it was given; else the caption of
// the label that names it, without its "&" markers; else, for the one
// unlabelled field (edit, combo or memo) of a group box, the box's caption;
// else its own caption (the text of edits and combos is a value, never a
// name).
String AccessibleNameOf(const Control& c);

// An edit, a combo or a memo: its text is a value, not a name.
bool HoldsValue(const Control& c);

}  // namespace fw
