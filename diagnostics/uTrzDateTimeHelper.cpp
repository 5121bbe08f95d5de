#include "diagnostics/uTrzDateTimeHelper.h"

#include "framework/convert.h"

namespace diagnostics {

namespace {

// "00" in front and the last two characters: 7 gives 07.
fw::String TwoDigits(int n) {
  const fw::String s = u"00" + fw::IntegerToText(n);
  return s.substr(s.size() - 2);
}

}  // namespace

fw::String SelloFechaHora(bool pBoSeparadores, bool pBoFecha, bool pBoHora) {
  const fw::DateTimeParts t = fw::SplitDateTime(fw::Now());
  fw::String stamp;
  if (pBoFecha) {
    stamp += fw::IntegerToText(t.year);
    if (pBoSeparadores) stamp += u'-';
    stamp += TwoDigits(t.month);
    if (pBoSeparadores) stamp += u'-';
    stamp += TwoDigits(t.day);
  }
  if (pBoHora) {
    if (pBoSeparadores && !stamp.empty()) stamp += u' ';
    stamp += TwoDigits(t.hour);
    if (pBoSeparadores) stamp += u':';
    stamp += TwoDigits(t.minute);
    if (pBoSeparadores) stamp += u':';
    stamp += TwoDigits(t.second);
  }
  return stamp;
}

}  // namespace diagnostics
