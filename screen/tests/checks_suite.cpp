// The checks on both faces, one test a row: a failed one shows its message
// in an error box, sends nothing, and leaves the run log as its place in the
// run says.
#include <functional>
#include <string>

#include "screen/tests/request_kinds.h"

namespace screen::tests {
using namespace testkit;
namespace {

String Msg(const char16_t* m) { return m; }

void Put(ScreenDriver& s, const char16_t* box, const String& text) { EXPECT_TRUE(s.Type(box, text)); }

const char16_t kBannerIC[] = u"===============Nueva Invocación carga de datos Zelto=====================";
const char16_t kBannerAC[] = u"===============Nueva Invocación Anulación de Comprobante================";
const char16_t kBannerICxP[] = u"===============Nueva Invocación Cuentas por Pagar=====================";
const char16_t kBannerACxP[] = u"===============Nueva Invocación Anulación de Comprobante CxP================";
const char16_t kBannerIP[] = u"===============Nueva Invocación Interfaz Presupuesto=====================";
const char16_t kBannerAP[] =
    u"===============Nueva Invocación Anulación de Comprobante Presupuesto================";

}  // namespace

std::vector<FailingPress> Rows() {
  return {
      {"c01_EmptyDocument", FillInsertarContable, [](auto& s) { Put(s, u"EdtNumDoc", u""); },
       [] { return Msg(u"Por favor seleccione un nùmero de documento"); }},
      {"c02_EmptyInitialDate", FillInsertarContable, [](auto& s) { Put(s, u"EdtFeciNIC", u""); },
       [] { return Msg(u"Por favor seleccione una fecha inicial"); }},
      {"c03_EmptyFinalDate", FillInsertarContable, [](auto& s) { Put(s, u"EdtFecFINA", u""); },
       [] { return Msg(u"Por favor seleccione una fecha final"); }},
      // Blanks pass check 2 and fail the conversion.
      {"c04_BlankInitialDate", FillInsertarContable, [](auto& s) { Put(s, u"EdtFeciNIC", u"   "); },
       [] { return ConversionErrorOf([] { fw::TextToDate(u"   "); }); }},
      // Both dates wrong: the initial one is named.
      {"c04_BothDatesWrongNamesTheInitial", FillInsertarContable,
       [](auto& s) {
         Put(s, u"EdtFeciNIC", u"31/02/2024");
         Put(s, u"EdtFecFINA", u"x");
       },
       [] { return ConversionErrorOf([] { fw::TextToDate(u"31/02/2024"); }); }},
      {"c05_FinalDateInAnotherFormat", FillInsertarContable, [](auto& s) { Put(s, u"EdtFecFINA", u"2024-01-31"); },
       [] { return ConversionErrorOf([] { fw::TextToDate(u"2024-01-31"); }); }},
      {"c06_FinalBeforeInitial", FillInsertarContable, [](auto& s) { Put(s, u"EdtFecFINA", TypedDate(2023, 12, 31)); },
       [] { return Msg(u"La fecha inicial no puede ser mayor a la fecha final"); }},
      {"c07_EmptyOperationType", FillInsertarContable, [](auto& s) { Put(s, u"EdtTOP_CODI", u""); },
       [] { return ConversionErrorOf([] { fw::TextToInteger(u""); }); }, kBannerIC},
      {"c07_BlankAfterTheOperationType", FillInsertarContable, [](auto& s) { Put(s, u"EdtTOP_CODI", u"42 "); },
       [] { return ConversionErrorOf([] { fw::TextToInteger(u"42 "); }); }, kBannerIC},
      {"c08_BlankVoucher", FillAnularContable, [](auto& s) { Put(s, u"EdtComprobante", u"   "); },
       [] { return Msg(u"Por favor asigne el comprobante a anular"); }, kBannerAC},
      {"c09_LetterInTheVoucher", FillAnularContable, [](auto& s) { Put(s, u"EdtComprobante", u"12a"); },
       [] { return ConversionErrorOf([] { fw::TextToInteger(u"12a"); }); }, kBannerAC},
      {"c09_VoucherBeyondTheRange", FillAnularContable, [](auto& s) { Put(s, u"EdtComprobante", u"2147483648"); },
       [] { return ConversionErrorOf([] { fw::TextToInteger(u"2147483648"); }); }, kBannerAC},
      // The one check that moves the focus.
      {"c10_EmptyProcessDate", FillInsertarCxP, [](auto& s) { Put(s, u"EdtFecPCxp", u""); },
       [] { return Msg(u"Por favor asigne una fecha de proceso"); }, nullptr, u"EdtFecPCxp"},
      {"c11_BlankOperationType", FillInsertarCxP, [](auto& s) { Put(s, u"EdtTipOpCxp", u"  "); },
       [] { return Msg(u"Por favor asigne el tipo de operación"); }},
      {"c12_BlankDocument", FillInsertarCxP, [](auto& s) { Put(s, u"EdtNumDocCxP", u" "); },
       [] { return Msg(u"Por favor asigne el número de documento"); }},
      {"c13_BlankAfterTheDocument", FillInsertarCxP, [](auto& s) { Put(s, u"EdtNumDocCxP", u"987 "); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      {"c13_DocumentBeyondTheRange", FillInsertarCxP, [](auto& s) { Put(s, u"EdtNumDocCxP", u"2147483648"); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      {"c13_LettersInTheDocument", FillInsertarCxP, [](auto& s) { Put(s, u"EdtNumDocCxP", u"A-1"); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      // The key filter sees typed characters only; a pasted date gets past it.
      {"c14_PastedDateWithSeparators", FillInsertarCxP, [](auto& s) { EXPECT_TRUE(s.Paste(u"EdtFecPCxp", u"05/03/2024")); },
       [] { return ConversionErrorOf([] { fw::TextToDouble(u"05/03/2024"); }); }, kBannerICxP},
      {"c15_BlankVoucher", FillAnularCxP, [](auto& s) { Put(s, u"EdtCompCxP", u"  "); },
       [] { return Msg(u"Por favor asigne el comprobante a anular de Cuentas por Pagar"); }, kBannerACxP},
      {"c16_LetterInTheVoucher", FillAnularCxP, [](auto& s) { Put(s, u"EdtCompCxP", u"9x"); },
       [] { return ConversionErrorOf([] { fw::TextToInteger(u"9x"); }); }, kBannerACxP},
      {"c17_EmptyProcessDate", FillInsertarPresup, [](auto& s) { Put(s, u"EdtFecProcPres", u""); },
       [] { return Msg(u"Por favor asigne la fecha de proceso"); }},
      {"c18_BlankProcessDate", FillInsertarPresup, [](auto& s) { Put(s, u"EdtFecProcPres", u"   "); },
       [] { return ConversionErrorOf([] { fw::TextToDate(u"   "); }); }, kBannerIP},
      {"c18_NoSuchDay", FillInsertarPresup, [](auto& s) { Put(s, u"EdtFecProcPres", u"30/02/2024"); },
       [] { return ConversionErrorOf([] { fw::TextToDate(u"30/02/2024"); }); }, kBannerIP},
      {"c19_PastedBlanksAndTab", FillAnularPresup, [](auto& s) { EXPECT_TRUE(s.Paste(u"EdtCompPresup", u" \t ")); },
       [] { return Msg(u"Por favor asigne el comprobante de presupuesto a anular"); }, kBannerAP},
      {"c20_VoucherBeyondTheRange", FillAnularPresup, [](auto& s) { Put(s, u"EdtCompPresup", u"99999999999"); },
       [] { return ConversionErrorOf([] { fw::TextToInteger(u"99999999999"); }); }, kBannerAP},
      // The letter the combo sends is the one it shows, or none at all.
      {"c21_TypeNotInTheList", FillInsertarContable, [](auto& s) { Put(s, u"CmbTipo", u"NominaZ"); },
       [] { return Msg(u"Por favor elija el tipo de la lista: el texto que muestra no es uno de sus tipos"); }},
  };
}

namespace {

// Each row on a screen where an earlier run wrote its lines, as a person
// goes on after a message: those stay, and the row's press adds only what
// its place in the run says.
TEST_P(CheckRows, AFailedCheckSendsNothingAndShowsItsMessage) {
  const FailingPress& c = row();
  FillAnularContable(screen());
  ASSERT_EQ(PressAccept(face()).box.kind, BoxKind::Information);
  c.fill(screen());
  c.damage(screen());
  ASSERT_TRUE(screen().Focus(u"BitBtnAcepta"));
  const long sent = server().invocations;
  const Pressed p = PressAccept(face());

  EXPECT_EQ(server().invocations, sent) << "nothing reaches the server";
  EXPECT_EQ(p.box.kind, BoxKind::Error);
  EXPECT_EQ(p.box.text, c.message());
  EXPECT_EQ(p.box.count, 1);
  std::vector<String> expectedLines;
  if (c.banner) expectedLines = {c.banner, T + u" - Iniciando proceso ", T + u" - Generando datos para ejecutar el proceso"};
  EXPECT_EQ(p.added, expectedLines);
  EXPECT_EQ(screen().Focused(), c.focus);
}

}  // namespace
}  // namespace screen::tests

const std::vector<testkit::FailingPress>& testkit::CheckTable() {
  static const std::vector<FailingPress> rows = screen::tests::Rows();
  return rows;
}
