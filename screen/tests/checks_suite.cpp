// The twenty checks on both faces: a failed one shows its message in an
// error box, sends nothing, and leaves the run log as its place in the run
// says.
#include <functional>
#include <string>

#include "screen/tests/request_kinds.h"

namespace screen::tests {
using namespace testkit;
namespace {

String Msg(const char16_t* m) { return m; }

struct Check {
  int number;
  Filled fill;
  std::function<void(ScreenDriver&)> damage;
  std::function<String()> message;
  const char16_t* banner = nullptr;  // the header the check follows; none: it runs first
};

void Put(ScreenDriver& s, const char16_t* box, const String& text) { EXPECT_TRUE(s.Type(box, text)); }

const char16_t kBannerIC[] = u"===============Nueva Invocación carga de datos Zelto=====================";
const char16_t kBannerAC[] = u"===============Nueva Invocación Anulación de Comprobante================";
const char16_t kBannerICxP[] = u"===============Nueva Invocación Cuentas por Pagar=====================";
const char16_t kBannerACxP[] = u"===============Nueva Invocación Anulación de Comprobante CxP================";
const char16_t kBannerIP[] = u"===============Nueva Invocación Interfaz Presupuesto=====================";
const char16_t kBannerAP[] =
    u"===============Nueva Invocación Anulación de Comprobante Presupuesto================";

std::vector<Check> Table() {
  return {
      {1, FillInsertarContable, [](auto& s) { Put(s, u"EdtNumDoc", u""); },
       [] { return Msg(u"Por favor seleccione un nùmero de documento"); }},
      {2, FillInsertarContable, [](auto& s) { Put(s, u"EdtFeciNIC", u""); },
       [] { return Msg(u"Por favor seleccione una fecha inicial"); }},
      {3, FillInsertarContable, [](auto& s) { Put(s, u"EdtFecFINA", u""); },
       [] { return Msg(u"Por favor seleccione una fecha final"); }},
      // Blanks pass check 2 and fail the conversion.
      {4, FillInsertarContable, [](auto& s) { Put(s, u"EdtFeciNIC", u"   "); },
       [] { return ErrorDe([] { fw::TextToDate(u"   "); }); }},
      // Both dates wrong: the initial one is named.
      {4, FillInsertarContable,
       [](auto& s) {
         Put(s, u"EdtFeciNIC", u"31/02/2024");
         Put(s, u"EdtFecFINA", u"x");
       },
       [] { return ErrorDe([] { fw::TextToDate(u"31/02/2024"); }); }},
      {5, FillInsertarContable, [](auto& s) { Put(s, u"EdtFecFINA", u"2024-01-31"); },
       [] { return ErrorDe([] { fw::TextToDate(u"2024-01-31"); }); }},
      {6, FillInsertarContable, [](auto& s) { Put(s, u"EdtFecFINA", TypedDate(2023, 12, 31)); },
       [] { return Msg(u"La fecha inicial no puede ser mayor a la fecha final"); }},
      {7, FillInsertarContable, [](auto& s) { Put(s, u"EdtTOP_CODI", u""); },
       [] { return ErrorDe([] { fw::TextToInteger(u""); }); }, kBannerIC},
      {7, FillInsertarContable, [](auto& s) { Put(s, u"EdtTOP_CODI", u"42 "); },
       [] { return ErrorDe([] { fw::TextToInteger(u"42 "); }); }, kBannerIC},
      {8, FillAnularContable, [](auto& s) { Put(s, u"EdtComprobante", u"   "); },
       [] { return Msg(u"Por favor asigne el comprobante a anular"); }, kBannerAC},
      {9, FillAnularContable, [](auto& s) { Put(s, u"EdtComprobante", u"12a"); },
       [] { return ErrorDe([] { fw::TextToInteger(u"12a"); }); }, kBannerAC},
      {9, FillAnularContable, [](auto& s) { Put(s, u"EdtComprobante", u"2147483648"); },
       [] { return ErrorDe([] { fw::TextToInteger(u"2147483648"); }); }, kBannerAC},
      {10, FillInsertarCxP, [](auto& s) { Put(s, u"EdtFecPCxp", u""); },
       [] { return Msg(u"Por favor asigne una fecha de proceso"); }},
      {11, FillInsertarCxP, [](auto& s) { Put(s, u"EdtTipOpCxp", u"  "); },
       [] { return Msg(u"Por favor asigne el tipo de operación"); }},
      {12, FillInsertarCxP, [](auto& s) { Put(s, u"EdtNumDocCxP", u" "); },
       [] { return Msg(u"Por favor asigne el número de documento"); }},
      {13, FillInsertarCxP, [](auto& s) { Put(s, u"EdtNumDocCxP", u"987 "); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      {13, FillInsertarCxP, [](auto& s) { Put(s, u"EdtNumDocCxP", u"2147483648"); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      {13, FillInsertarCxP, [](auto& s) { Put(s, u"EdtNumDocCxP", u"A-1"); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      // The key filter sees typed characters only; a pasted date gets past it.
      {14, FillInsertarCxP, [](auto& s) { EXPECT_TRUE(s.Paste(u"EdtFecPCxp", u"05/03/2024")); },
       [] { return ErrorDe([] { fw::TextToDouble(u"05/03/2024"); }); }, kBannerICxP},
      {15, FillAnularCxP, [](auto& s) { Put(s, u"EdtCompCxP", u"  "); },
       [] { return Msg(u"Por favor asigne el comprobante a anular de Cuentas por Pagar"); }, kBannerACxP},
      {16, FillAnularCxP, [](auto& s) { Put(s, u"EdtCompCxP", u"9x"); },
       [] { return ErrorDe([] { fw::TextToInteger(u"9x"); }); }, kBannerACxP},
      {17, FillInsertarPresup, [](auto& s) { Put(s, u"EdtFecProcPres", u""); },
       [] { return Msg(u"Por favor asigne la fecha de proceso"); }},
      {18, FillInsertarPresup, [](auto& s) { Put(s, u"EdtFecProcPres", u"   "); },
       [] { return ErrorDe([] { fw::TextToDate(u"   "); }); }, kBannerIP},
      {18, FillInsertarPresup, [](auto& s) { Put(s, u"EdtFecProcPres", u"30/02/2024"); },
       [] { return ErrorDe([] { fw::TextToDate(u"30/02/2024"); }); }, kBannerIP},
      {19, FillAnularPresup, [](auto& s) { EXPECT_TRUE(s.Paste(u"EdtCompPresup", u" \t ")); },
       [] { return Msg(u"Por favor asigne el comprobante de presupuesto a anular"); }, kBannerAP},
      {20, FillAnularPresup, [](auto& s) { Put(s, u"EdtCompPresup", u"99999999999"); },
       [] { return ErrorDe([] { fw::TextToInteger(u"99999999999"); }); }, kBannerAP},
  };
}

// One screen for every row, as a person would go on after each message:
// what an earlier run wrote stays, each row's fields are filled anew.
TEST_P(Checks, AFailedCheckSendsNothingAndShowsItsMessage) {
  FillAnularContable(screen());
  ASSERT_EQ(PressAccept(face()).box.kind, BoxKind::Information);
  for (const Check& c : Table()) {
    SCOPED_TRACE("check " + std::to_string(c.number));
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
    // Only check 10 moves the focus.
    EXPECT_EQ(screen().Focused(), c.number == 10 ? u"EdtFecPCxp" : u"BitBtnAcepta");
  }
}

}  // namespace
}  // namespace screen::tests
