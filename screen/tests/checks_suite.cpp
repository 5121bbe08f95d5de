// The twenty checks on both faces: a failed one shows its message in an
// error box, sends nothing, and leaves the run log as its place in the run
// says.
#include <functional>
#include <string>

#include "screen/tests/RequestKinds.h"

namespace screen::testing {
namespace {

String Msg(const char16_t* m) { return m; }

struct Comprobacion {
  int numero;
  Llenado llenar;
  std::function<void(ScreenDriver&)> estropear;
  std::function<String()> mensaje;
  const char16_t* banner = nullptr;  // the header the check follows; none: it runs first
};

void Poner(ScreenDriver& s, const char16_t* box, const String& text) { EXPECT_TRUE(s.Type(box, text)); }

const char16_t kBannerIC[] = u"===============Nueva Invocación carga de datos Zelto=====================";
const char16_t kBannerAC[] = u"===============Nueva Invocación Anulación de Comprobante================";
const char16_t kBannerICxP[] = u"===============Nueva Invocación Cuentas por Pagar=====================";
const char16_t kBannerACxP[] = u"===============Nueva Invocación Anulación de Comprobante CxP================";
const char16_t kBannerIP[] = u"===============Nueva Invocación Interfaz Presupuesto=====================";
const char16_t kBannerAP[] =
    u"===============Nueva Invocación Anulación de Comprobante Presupuesto================";

std::vector<Comprobacion> Tabla() {
  return {
      {1, LlenarInsertarContable, [](auto& s) { Poner(s, u"EdtNumDoc", u""); },
       [] { return Msg(u"Por favor seleccione un nùmero de documento"); }},
      {2, LlenarInsertarContable, [](auto& s) { Poner(s, u"EdtFeciNIC", u""); },
       [] { return Msg(u"Por favor seleccione una fecha inicial"); }},
      {3, LlenarInsertarContable, [](auto& s) { Poner(s, u"EdtFecFINA", u""); },
       [] { return Msg(u"Por favor seleccione una fecha final"); }},
      // Blanks pass check 2 and fail the conversion.
      {4, LlenarInsertarContable, [](auto& s) { Poner(s, u"EdtFeciNIC", u"   "); },
       [] { return ErrorDe([] { fw::StrToDate(u"   "); }); }},
      // Both dates wrong: the initial one is named.
      {4, LlenarInsertarContable,
       [](auto& s) {
         Poner(s, u"EdtFeciNIC", u"31/02/2024");
         Poner(s, u"EdtFecFINA", u"x");
       },
       [] { return ErrorDe([] { fw::StrToDate(u"31/02/2024"); }); }},
      {5, LlenarInsertarContable, [](auto& s) { Poner(s, u"EdtFecFINA", u"2024-01-31"); },
       [] { return ErrorDe([] { fw::StrToDate(u"2024-01-31"); }); }},
      {6, LlenarInsertarContable, [](auto& s) { Poner(s, u"EdtFecFINA", Fecha(2023, 12, 31)); },
       [] { return Msg(u"La fecha inicial no puede ser mayor a la fecha final"); }},
      {7, LlenarInsertarContable, [](auto& s) { Poner(s, u"EdtTOP_CODI", u""); },
       [] { return ErrorDe([] { fw::StrToInt(u""); }); }, kBannerIC},
      {7, LlenarInsertarContable, [](auto& s) { Poner(s, u"EdtTOP_CODI", u"42 "); },
       [] { return ErrorDe([] { fw::StrToInt(u"42 "); }); }, kBannerIC},
      {8, LlenarAnularContable, [](auto& s) { Poner(s, u"EdtComprobante", u"   "); },
       [] { return Msg(u"Por favor asigne el comprobante a anular"); }, kBannerAC},
      {9, LlenarAnularContable, [](auto& s) { Poner(s, u"EdtComprobante", u"12a"); },
       [] { return ErrorDe([] { fw::StrToInt(u"12a"); }); }, kBannerAC},
      {9, LlenarAnularContable, [](auto& s) { Poner(s, u"EdtComprobante", u"2147483648"); },
       [] { return ErrorDe([] { fw::StrToInt(u"2147483648"); }); }, kBannerAC},
      {10, LlenarInsertarCxP, [](auto& s) { Poner(s, u"EdtFecPCxp", u""); },
       [] { return Msg(u"Por favor asigne una fecha de proceso"); }},
      {11, LlenarInsertarCxP, [](auto& s) { Poner(s, u"EdtTipOpCxp", u"  "); },
       [] { return Msg(u"Por favor asigne el tipo de operación"); }},
      {12, LlenarInsertarCxP, [](auto& s) { Poner(s, u"EdtNumDocCxP", u" "); },
       [] { return Msg(u"Por favor asigne el número de documento"); }},
      {13, LlenarInsertarCxP, [](auto& s) { Poner(s, u"EdtNumDocCxP", u"987 "); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      {13, LlenarInsertarCxP, [](auto& s) { Poner(s, u"EdtNumDocCxP", u"2147483648"); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      {13, LlenarInsertarCxP, [](auto& s) { Poner(s, u"EdtNumDocCxP", u"A-1"); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }},
      // The key filter sees typed characters only; a pasted date gets past it.
      {14, LlenarInsertarCxP, [](auto& s) { EXPECT_TRUE(s.Paste(u"EdtFecPCxp", u"05/03/2024")); },
       [] { return ErrorDe([] { fw::StrToFloat(u"05/03/2024"); }); }, kBannerICxP},
      {15, LlenarAnularCxP, [](auto& s) { Poner(s, u"EdtCompCxP", u"  "); },
       [] { return Msg(u"Por favor asigne el comprobante a anular de Cuentas por Pagar"); }, kBannerACxP},
      {16, LlenarAnularCxP, [](auto& s) { Poner(s, u"EdtCompCxP", u"9x"); },
       [] { return ErrorDe([] { fw::StrToInt(u"9x"); }); }, kBannerACxP},
      {17, LlenarInsertarPresup, [](auto& s) { Poner(s, u"EdtFecProcPres", u""); },
       [] { return Msg(u"Por favor asigne la fecha de proceso"); }},
      {18, LlenarInsertarPresup, [](auto& s) { Poner(s, u"EdtFecProcPres", u"   "); },
       [] { return ErrorDe([] { fw::StrToDate(u"   "); }); }, kBannerIP},
      {18, LlenarInsertarPresup, [](auto& s) { Poner(s, u"EdtFecProcPres", u"30/02/2024"); },
       [] { return ErrorDe([] { fw::StrToDate(u"30/02/2024"); }); }, kBannerIP},
      {19, LlenarAnularPresup, [](auto& s) { EXPECT_TRUE(s.Paste(u"EdtCompPresup", u" \t ")); },
       [] { return Msg(u"Por favor asigne el comprobante de presupuesto a anular"); }, kBannerAP},
      {20, LlenarAnularPresup, [](auto& s) { Poner(s, u"EdtCompPresup", u"99999999999"); },
       [] { return ErrorDe([] { fw::StrToInt(u"99999999999"); }); }, kBannerAP},
  };
}

// One screen for every row, as a person would go on after each message:
// what an earlier run wrote stays, each row's fields are filled anew.
TEST_P(Checks, AFailedCheckSendsNothingAndShowsItsMessage) {
  LlenarAnularContable(screen());
  ASSERT_EQ(PressAccept(face()).box.kind, BoxKind::Information);
  for (const Comprobacion& c : Tabla()) {
    SCOPED_TRACE("check " + std::to_string(c.numero));
    c.llenar(screen());
    c.estropear(screen());
    ASSERT_TRUE(screen().Focus(u"BitBtnAcepta"));
    const long sent = server().invocaciones;
    const Pressed p = PressAccept(face());

    EXPECT_EQ(server().invocaciones, sent) << "nothing reaches the server";
    EXPECT_EQ(p.box.kind, BoxKind::Error);
    EXPECT_EQ(p.box.text, c.mensaje());
    EXPECT_EQ(p.box.count, 1);
    std::vector<String> esperadas;
    if (c.banner) esperadas = {c.banner, T + u" - Iniciando proceso ", T + u" - Generando datos para ejecutar el proceso"};
    EXPECT_EQ(p.added, esperadas);
    // Only check 10 moves the focus.
    EXPECT_EQ(screen().Focused(), c.numero == 10 ? u"EdtFecPCxp" : u"BitBtnAcepta");
  }
}

}  // namespace
}  // namespace screen::testing
