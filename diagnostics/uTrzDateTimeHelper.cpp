#include "diagnostics/uTrzDateTimeHelper.h"

#include "framework/convert.h"

namespace diagnostics {

namespace {

// "00" in front and the last two characters: 7 gives 07.
fw::String DosDigitos(int n) {
  const fw::String s = u"00" + fw::IntToStr(n);
  return s.substr(s.size() - 2);
}

}  // namespace

fw::String SelloFechaHora(bool pBoSeparadores, bool pBoFecha, bool pBoHora) {
  const fw::DateTimeParts t = fw::DecodeDateTime(fw::Now());
  fw::String sello;
  if (pBoFecha) {
    sello += fw::IntToStr(t.year);
    if (pBoSeparadores) sello += u'-';
    sello += DosDigitos(t.month);
    if (pBoSeparadores) sello += u'-';
    sello += DosDigitos(t.day);
  }
  if (pBoHora) {
    if (pBoSeparadores && !sello.empty()) sello += u' ';
    sello += DosDigitos(t.hour);
    if (pBoSeparadores) sello += u':';
    sello += DosDigitos(t.minute);
    if (pBoSeparadores) sello += u':';
    sello += DosDigitos(t.second);
  }
  return sello;
}

}  // namespace diagnostics
