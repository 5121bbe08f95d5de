// The six kinds of request as a person fills them in, what each must send,
// and the lines and messages each must write; stamps as T.
#pragma once

#include <functional>
#include <vector>

#include "framework/exception.h"
#include "remote/VoucherService.h"
#include "testing/Face.h"

namespace screen::testing {

using fw::String;
using fw::Variant;
using fw::VarDate;
using remote::RequestKind;

// Inserts and cancels share this closing text, so a failed run can be told from a good one by it,
// but not which kind failed.
inline const String kConErrores = u"Proceso terminado con errores por favor verifique el log";

// The framework's own conversion error for a text, as the screen shows it.
inline String ErrorDe(const std::function<void()>& conversion) {
  // Expected texts are computed by running the real conversion, so they follow the framework's
  // wording. A conversion that does not raise yields a marker instead of an empty string, and a
  // wrong expectation then shows up in the comparison.
  try {
    conversion();
  } catch (const fw::Exception& e) {
    return e.Message();
  }
  return u"(converted)";
}

// A valid set of fields for each kind, typed as a user would (the pickers
// fill the same boxes: screen_suite).
// The accounting post's fields but the type, which stays as it is.
inline void LlenarCamposContables(ScreenDriver& s) {
  // The service and the operation are chosen outright because several kinds may be filled one
  // after another on one screen. After a budget cancel, for instance, the service group still
  // stands at 2.
  EXPECT_TRUE(s.Choose(u"RdgServicio", 0));
  EXPECT_TRUE(s.Choose(u"RdgOperacion", 0));
  EXPECT_TRUE(s.Type(u"EdtFeciNIC", Fecha(2024, 1, 1)));
  EXPECT_TRUE(s.Type(u"EdtFecFINA", Fecha(2024, 1, 31)));
  EXPECT_TRUE(s.Type(u"EdtTOP_CODI", u"42"));
  EXPECT_TRUE(s.Type(u"EdtNumDoc", u"D-77"));
}
// Item 1 is what puts the letter A in element 5 of the request. The other fields are filled apart
// from it so that a test can also press Accept with no item chosen.
inline void LlenarInsertarContable(ScreenDriver& s) {
  LlenarCamposContables(s);
  EXPECT_TRUE(s.Select(u"CmbTipo", 1));  // "Parafiscales"
}
// A cancel: the service, its cancel layout, the voucher number.
inline void LlenarAnulacion(ScreenDriver& s, int servicio, const char16_t* grupo, const char16_t* caja,
                            const char16_t* numero) {
  // In each of the three operation groups item 1 is the cancel, so only the group and the box
  // differ between services.
  EXPECT_TRUE(s.Choose(u"RdgServicio", servicio));
  EXPECT_TRUE(s.Choose(grupo, 1));
  EXPECT_TRUE(s.Type(caja, numero));
}
inline void LlenarAnularContable(ScreenDriver& s) { LlenarAnulacion(s, 0, u"RdgOperacion", u"EdtComprobante", u"1234"); }
// The date box ends up holding 05032024, which is sent as the floating number 5032024.0, without
// its leading zero. The document number goes as text and keeps its blank.
inline void LlenarInsertarCxP(ScreenDriver& s) {
  EXPECT_TRUE(s.Choose(u"RdgServicio", 1));
  EXPECT_TRUE(s.Choose(u"RdgOpcCxP", 0));
  EXPECT_TRUE(s.Type(u"EdtFecPCxp", u"05/03/2024"));  // separators dropped: 05032024
  EXPECT_TRUE(s.Type(u"EdtTipOpCxp", u"FC"));
  EXPECT_TRUE(s.Type(u"EdtNumDocCxP", u" 987"));  // a blank before the digits passes
}
inline void LlenarAnularCxP(ScreenDriver& s) { LlenarAnulacion(s, 1, u"RdgOpcCxP", u"EdtCompCxP", u"555"); }
inline void LlenarInsertarPresup(ScreenDriver& s) {
  EXPECT_TRUE(s.Choose(u"RdgServicio", 2));
  EXPECT_TRUE(s.Choose(u"RdgOpcPresup", 0));
  EXPECT_TRUE(s.Type(u"EdtFecProcPres", Fecha(2024, 2, 29)));
}
// The minus sign is meant: a negative number passes the checks and is sent as the integer -17.
inline void LlenarAnularPresup(ScreenDriver& s) { LlenarAnulacion(s, 2, u"RdgOpcPresup", u"EdtCompPresup", u"-17"); }

using Llenado = void (*)(ScreenDriver&);

// One row of the table: how to fill the screen, what must reach the server and what must appear
// afterwards. The expected lines contain T, so they hold only while the clock stands still at that
// time.
struct Clase {
  const char* nombre;
  RequestKind tipo;
  Llenado llenar;
  // An insert and a cancel of the same service call the same method; element 0 of the request, 0
  // or 1, tells them apart.
  const char16_t* metodo;
  std::vector<Variant> solicitud;
  String banner, llamada, terminada;
  // Empty for the cancels, which put the server's log at the end of their message rather than on a
  // line of its own.
  std::vector<String> trasExito;  // lines after the finished line
  String mensajeExito;
  std::vector<String> trasFallo;
  String mensajeFallo;

  bool EsAnulacion() const {
    return tipo == RequestKind::AnularContable || tipo == RequestKind::AnularCxP ||
           tipo == RequestKind::AnularPresup;
  }
  // The blank that ends the second line is part of the comparison.
  std::vector<String> Encabezado() const {
    return {banner, T + u" - Iniciando proceso ", T + u" - Generando datos para ejecutar el proceso"};
  }
  // Four lines, and all that is left when the call raises or finds no server.
  std::vector<String> HastaLaLlamada() const {
    auto l = Encabezado();
    l.push_back(llamada);
    return l;
  }
  // Five fixed lines plus the given tail. A good accounting insert makes 6 lines, a failed one 7.
  std::vector<String> Completas(const std::vector<String>& tras) const {
    auto l = HastaLaLlamada();
    l.push_back(terminada);
    l.insert(l.end(), tras.begin(), tras.end());
    return l;
  }
};

inline const std::vector<Clase>& Clases() {
  // Rows are filled by position, so a new member of Clase needs a value at the same place in all
  // six. Spacing and dashes vary between kinds and are compared exactly: the payables cancel has a
  // dash after the stamp where the other two have a blank.
  static const std::vector<Clase> kClases = {
      {"InsertarContable",
       RequestKind::InsertarContable,
       LlenarInsertarContable,
       u"Procesar",
       {Variant(0), Variant(VarDate{fw::EncodeDate(2024, 1, 1)}), Variant(VarDate{fw::EncodeDate(2024, 1, 31)}),
        Variant(42), Variant(u"D-77"), Variant(u"A")},
       u"===============Nueva Invocación carga de datos Zelto=====================",
       T + u" - Ejecutando proceso de carga de datos a ZELTO, Por favor espere...",
       T + u" - Proceso de carga terminado",
       {u"LOG del servidor"},
       T + u" - Proceso terminado exitosamente",
       {T + u" - La importación de datos a ZELTO ha terminado con errores: ", u"LOG del servidor"},
       kConErrores},
      {"AnularContable",
       RequestKind::AnularContable,
       LlenarAnularContable,
       u"Procesar",
       {Variant(1), Variant(1234)},
       u"===============Nueva Invocación Anulación de Comprobante================",
       T + u" Procediendo a anular comprobante",
       T + u" Anulación terminada",
       {},
       T + u" - Proceso terminado exitosamenteLOG del servidor",
       {T + u" - La anulación ha terminado con errores: LOG del servidor"},
       kConErrores},
      {"InsertarCxP",
       RequestKind::InsertarCxP,
       LlenarInsertarCxP,
       u"ProcesarCXP",
       {Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(u" 987")},
       u"===============Nueva Invocación Cuentas por Pagar=====================",
       T + u" - Ejecutando proceso de cuentas por pagar, Por favor espere...",
       T + u" - Proceso de CxP terminado ",
       {u"LOG del servidor"},
       T + u" - Proceso terminado exitosamente",
       {u"LOG del servidor", u"Error al ejecutar el proceso: ERR del servidor"},
       kConErrores},
      {"AnularCxP",
       RequestKind::AnularCxP,
       LlenarAnularCxP,
       u"ProcesarCXP",
       {Variant(1), Variant(555)},
       u"===============Nueva Invocación Anulación de Comprobante CxP================",
       T + u" - Procediendo a anular comprobante CxP",
       T + u" - Anulación CxP terminada",
       {},
       T + u" - Proceso terminado exitosamente LOG del servidor",
       {T + u" - La anulación de CxP ha terminado con errores: LOG del servidor"},
       kConErrores},
      {"InsertarPresup",
       RequestKind::InsertarPresup,
       LlenarInsertarPresup,
       u"ProcesarPresup",
       {Variant(0), Variant(VarDate{fw::EncodeDate(2024, 2, 29)})},
       u"===============Nueva Invocación Interfaz Presupuesto=====================",
       T + u" - Ejecutando proceso de presupuesto, Por favor espere...",
       T + u" - Proceso de Presupuesto terminado ",
       {u"LOG del servidor"},
       T + u" - Proceso terminado exitosamente",
       {u"LOG del servidor", u"Error al ejecutar el proceso: ERR del servidor"},
       kConErrores},
      {"AnularPresup",
       RequestKind::AnularPresup,
       LlenarAnularPresup,
       u"ProcesarPresup",
       {Variant(1), Variant(-17)},
       u"===============Nueva Invocación Anulación de Comprobante Presupuesto================",
       T + u" Procediendo a anular comprobante Presupuesto",
       T + u" Anulación Presupuesto terminada",
       {},
       T + u" - Proceso terminado exitosamenteLOG del servidor",
       {T + u" - La anulación de Presupuesto ha terminado con errores: LOG del servidor"},
       kConErrores},
  };
  return kClases;
}

}  // namespace screen::testing
