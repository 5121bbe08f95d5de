// The six kinds of request as a person fills them in, what each must send,
// and the lines and messages each must write; stamps as T.
#pragma once

#include <functional>
#include <vector>

#include "framework/exception.h"
#include "remote/voucher_service.h"
#include "testkit/face.h"

namespace screen::tests {
using namespace testkit;

using fw::String;
using fw::Variant;
using fw::AutomationDate;
using remote::RequestKind;

inline const String kWithErrors = u"Proceso terminado con errores por favor verifique el log";

// The framework's own conversion error for a text, as the screen shows it.
inline String ConversionErrorOf(const std::function<void()>& conversion) {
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
inline void FillAccountingFields(ScreenDriver& s) {
  EXPECT_TRUE(s.Choose(u"RdgServicio", 0));
  EXPECT_TRUE(s.Choose(u"RdgOperacion", 0));
  EXPECT_TRUE(s.Type(u"EdtFeciNIC", TypedDate(2024, 1, 1)));
  EXPECT_TRUE(s.Type(u"EdtFecFINA", TypedDate(2024, 1, 31)));
  EXPECT_TRUE(s.Type(u"EdtTOP_CODI", u"42"));
  EXPECT_TRUE(s.Type(u"EdtNumDoc", u"D-77"));
}
inline void FillInsertarContable(ScreenDriver& s) {
  FillAccountingFields(s);
  EXPECT_TRUE(s.Select(u"CmbTipo", 1));  // "Parafiscales"
}
// A cancel: the service, its cancel layout, the voucher number.
inline void FillCancel(ScreenDriver& s, int service, const char16_t* group, const char16_t* box,
                       const char16_t* number) {
  EXPECT_TRUE(s.Choose(u"RdgServicio", service));
  EXPECT_TRUE(s.Choose(group, 1));
  EXPECT_TRUE(s.Type(box, number));
}
inline void FillAnularContable(ScreenDriver& s) { FillCancel(s, 0, u"RdgOperacion", u"EdtComprobante", u"1234"); }
inline void FillInsertarCxP(ScreenDriver& s) {
  EXPECT_TRUE(s.Choose(u"RdgServicio", 1));
  EXPECT_TRUE(s.Choose(u"RdgOpcCxP", 0));
  EXPECT_TRUE(s.Type(u"EdtFecPCxp", u"05/03/2024"));  // separators dropped: 05032024
  EXPECT_TRUE(s.Type(u"EdtTipOpCxp", u"FC"));
  EXPECT_TRUE(s.Type(u"EdtNumDocCxP", u" 987"));  // a blank before the digits passes
}
inline void FillAnularCxP(ScreenDriver& s) { FillCancel(s, 1, u"RdgOpcCxP", u"EdtCompCxP", u"555"); }
inline void FillInsertarPresup(ScreenDriver& s) {
  EXPECT_TRUE(s.Choose(u"RdgServicio", 2));
  EXPECT_TRUE(s.Choose(u"RdgOpcPresup", 0));
  EXPECT_TRUE(s.Type(u"EdtFecProcPres", TypedDate(2024, 2, 29)));
}
inline void FillAnularPresup(ScreenDriver& s) { FillCancel(s, 2, u"RdgOpcPresup", u"EdtCompPresup", u"-17"); }

using Filled = void (*)(ScreenDriver&);

struct KindClass {
  const char* name;
  RequestKind kind;
  Filled fill;
  const char16_t* method;
  std::vector<Variant> request;
  String banner, call, finished;
  std::vector<String> afterSuccess;  // lines after the finished line
  String successMessage;
  std::vector<String> afterFailure;
  String failureMessage;

  bool IsCancel() const {
    return kind == RequestKind::AnularContable || kind == RequestKind::AnularCxP ||
           kind == RequestKind::AnularPresup;
  }
  // What the run says of the voucher it may have made or cancelled.
  String DoneWord() const { return IsCancel() ? u"anulado" : u"registrado"; }
  std::vector<String> WriteHeader() const {
    return {banner, T + u" - Iniciando proceso ", T + u" - Generando datos para ejecutar el proceso"};
  }
  std::vector<String> UntilTheCall() const {
    auto l = WriteHeader();
    l.push_back(call);
    return l;
  }
  std::vector<String> AllLines(const std::vector<String>& after) const {
    auto l = UntilTheCall();
    l.push_back(finished);
    l.insert(l.end(), after.begin(), after.end());
    return l;
  }
};

inline const std::vector<KindClass>& KindClasses() {
  static const std::vector<KindClass> kKindClasses = {
      {"InsertarContable",
       RequestKind::InsertarContable,
       FillInsertarContable,
       u"Procesar",
       {Variant(0), Variant(AutomationDate{fw::MakeDate(2024, 1, 1)}), Variant(AutomationDate{fw::MakeDate(2024, 1, 31)}),
        Variant(42), Variant(u"D-77"), Variant(u"A")},
       u"===============Nueva Invocación carga de datos Zelto=====================",
       T + u" - Ejecutando proceso de carga de datos a ZELTO, Por favor espere...",
       T + u" - Proceso de carga terminado",
       {u"LOG del servidor"},
       T + u" - Proceso terminado exitosamente",
       {T + u" - La importación de datos a ZELTO ha terminado con errores: ", u"LOG del servidor"},
       kWithErrors},
      {"AnularContable",
       RequestKind::AnularContable,
       FillAnularContable,
       u"Procesar",
       {Variant(1), Variant(1234)},
       u"===============Nueva Invocación Anulación de Comprobante================",
       T + u" Procediendo a anular comprobante",
       T + u" Anulación terminada",
       {},
       T + u" - Proceso terminado exitosamenteLOG del servidor",
       {T + u" - La anulación ha terminado con errores: LOG del servidor"},
       kWithErrors},
      {"InsertarCxP",
       RequestKind::InsertarCxP,
       FillInsertarCxP,
       u"ProcesarCXP",
       {Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(u" 987")},
       u"===============Nueva Invocación Cuentas por Pagar=====================",
       T + u" - Ejecutando proceso de cuentas por pagar, Por favor espere...",
       T + u" - Proceso de CxP terminado ",
       {u"LOG del servidor"},
       T + u" - Proceso terminado exitosamente",
       {u"LOG del servidor", u"Error al ejecutar el proceso: ERR del servidor"},
       kWithErrors},
      {"AnularCxP",
       RequestKind::AnularCxP,
       FillAnularCxP,
       u"ProcesarCXP",
       {Variant(1), Variant(555)},
       u"===============Nueva Invocación Anulación de Comprobante CxP================",
       T + u" - Procediendo a anular comprobante CxP",
       T + u" - Anulación CxP terminada",
       {},
       T + u" - Proceso terminado exitosamente LOG del servidor",
       {T + u" - La anulación de CxP ha terminado con errores: LOG del servidor"},
       kWithErrors},
      {"InsertarPresup",
       RequestKind::InsertarPresup,
       FillInsertarPresup,
       u"ProcesarPresup",
       {Variant(0), Variant(AutomationDate{fw::MakeDate(2024, 2, 29)})},
       u"===============Nueva Invocación Interfaz Presupuesto=====================",
       T + u" - Ejecutando proceso de presupuesto, Por favor espere...",
       T + u" - Proceso de Presupuesto terminado ",
       {u"LOG del servidor"},
       T + u" - Proceso terminado exitosamente",
       {u"LOG del servidor", u"Error al ejecutar el proceso: ERR del servidor"},
       kWithErrors},
      {"AnularPresup",
       RequestKind::AnularPresup,
       FillAnularPresup,
       u"ProcesarPresup",
       {Variant(1), Variant(-17)},
       u"===============Nueva Invocación Anulación de Comprobante Presupuesto================",
       T + u" Procediendo a anular comprobante Presupuesto",
       T + u" Anulación Presupuesto terminada",
       {},
       T + u" - Proceso terminado exitosamenteLOG del servidor",
       {T + u" - La anulación de Presupuesto ha terminado con errores: LOG del servidor"},
       kWithErrors},
  };
  return kKindClasses;
}

}  // namespace screen::tests
