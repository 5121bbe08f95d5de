#include "screen/request_kinds.h"

#include <algorithm>

#include "screen/UNmWsinc.h"

namespace screen {

namespace {

using remote::RequestKind;
using F = TFrmNmWsinc;
constexpr Stage kFirst = Stage::First, kAfter = Stage::AfterHeader;

constexpr char16_t kSuccess[] = u" - Proceso terminado exitosamente";
constexpr char16_t kWithErrors[] = u"Proceso terminado con errores por favor verifique el log";

Piece Stamp() { return {Piece::Stamp}; }
Piece Literal(const char16_t* text) { return {Piece::Literal, text}; }
Piece Log() { return {Piece::ResponseText, nullptr, 0}; }
Piece ErrorText() { return {Piece::ErrorText}; }

// The cancels' element 1: the voucher number, converted as its check says.
std::vector<FieldRow> Voucher(Box box, int check) { return {{FieldRow::Integer, box, check, u"Comprobante"}}; }

}  // namespace

// A friend of the form: the rows name its private checks.
std::span<const Description> Descriptions() {
  static const std::vector<Description> rows = {
      {RequestKind::InsertarContable, 0, u"Contabilidad", u"contabilidad", &F::RdgOperacion,
       &F::ValidarDatosContabilidad,
       {
           {1, kFirst, &F::EdtNumDoc, CheckRow::NotEmpty, u"Por favor seleccione un nùmero de documento"},
           {2, kFirst, &F::EdtFeciNIC, CheckRow::NotEmpty, u"Por favor seleccione una fecha inicial"},
           {3, kFirst, &F::EdtFecFINA, CheckRow::NotEmpty, u"Por favor seleccione una fecha final"},
           {4, kFirst, &F::EdtFeciNIC, CheckRow::IsDate, nullptr},
           {5, kFirst, &F::EdtFecFINA, CheckRow::IsDate, nullptr},
           {6, kFirst, &F::EdtFecFINA, CheckRow::NotBefore, u"La fecha inicial no puede ser mayor a la fecha final",
            &F::EdtFeciNIC},
           // The letter the combo sends must be the one it shows.
           {21, kFirst, nullptr, CheckRow::TypeIsAnItem,
            u"Por favor elija el tipo de la lista: el texto que muestra no es uno de sus tipos"},
       },
       {
           {FieldRow::DateTime, &F::EdtFeciNIC, 0, u"Inicial"},
           {FieldRow::DateTime, &F::EdtFecFINA, 0, u"Final"},
           {FieldRow::Integer, &F::EdtTOP_CODI, 7, u"Tipo de Operación"},
           {FieldRow::Text, &F::EdtNumDoc, 0, u"Núm. de Documento"},
           {FieldRow::PayrollLetter, nullptr, 0, u"Tipo"},
       },
       u"===============Nueva Invocación carga de datos Zelto=====================",
       u" - Ejecutando proceso de carga de datos a ZELTO, Por favor espere...",
       u" - Proceso de carga terminado",
       {},
       {{{Log()}}, {Stamp(), Literal(kSuccess)}},
       {{{Stamp(), Literal(u" - La importación de datos a ZELTO ha terminado con errores: ")}, {Log()}},
        {Literal(kWithErrors)}},
       {4, VoucherKey::TrimmedText, u"el documento"}},

      {RequestKind::AnularContable, 0, u"Contabilidad", u"contabilidad", &F::RdgOperacion, nullptr,
       {{8, kAfter, &F::EdtComprobante, CheckRow::NotBlank, u"Por favor asigne el comprobante a anular"}},
       Voucher(&F::EdtComprobante, 9),
       u"===============Nueva Invocación Anulación de Comprobante================",
       u" Procediendo a anular comprobante",
       u" Anulación terminada",
       {},
       {{}, {Stamp(), Literal(kSuccess), Log()}},
       {{{Stamp(), Literal(u" - La anulación ha terminado con errores: "), Log()}}, {Literal(kWithErrors)}},
       {1, VoucherKey::Integer, u"el comprobante"}},

      {RequestKind::InsertarCxP, 1, u"Cuentas por Pagar", u"cxp", &F::RdgOpcCxP, &F::ValidarDatosCxP,
       {
           {10, kFirst, &F::EdtFecPCxp, CheckRow::NotBlank, u"Por favor asigne una fecha de proceso", nullptr, true},
           {11, kFirst, &F::EdtTipOpCxp, CheckRow::NotBlank, u"Por favor asigne el tipo de operación"},
           {12, kFirst, &F::EdtNumDocCxP, CheckRow::NotBlank, u"Por favor asigne el número de documento"},
           // Sent as text: only its form is checked.
           {13, kFirst, &F::EdtNumDocCxP, CheckRow::IsInteger, u"El número de documento debe ser de tipo numérico"},
       },
       {
           // The process date's digits, as a number.
           {FieldRow::Double, &F::EdtFecPCxp, 14, u"Proceso"},
           {FieldRow::Text, &F::EdtTipOpCxp, 0, u"Tipo de Operación"},
           // Sent as text, though check 13 wants it to be a number.
           {FieldRow::Text, &F::EdtNumDocCxP, 0, u"Núm. Documento"},
       },
       u"===============Nueva Invocación Cuentas por Pagar=====================",
       u" - Ejecutando proceso de cuentas por pagar, Por favor espere...",
       u" - Proceso de CxP terminado ",
       {{Log()}},
       {{}, {Stamp(), Literal(kSuccess)}},
       {{{Literal(u"Error al ejecutar el proceso: "), ErrorText()}}, {Literal(kWithErrors)}},
       {3, VoucherKey::Integer, u"el documento"}},

      {RequestKind::AnularCxP, 1, u"Cuentas por Pagar", u"cxp", &F::RdgOpcCxP, nullptr,
       {{15, kAfter, &F::EdtCompCxP, CheckRow::NotBlank,
         u"Por favor asigne el comprobante a anular de Cuentas por Pagar"}},
       Voucher(&F::EdtCompCxP, 16),
       u"===============Nueva Invocación Anulación de Comprobante CxP================",
       u" - Procediendo a anular comprobante CxP",
       u" - Anulación CxP terminada",
       {},
       {{}, {Stamp(), Literal(u" - Proceso terminado exitosamente "), Log()}},
       {{{Stamp(), Literal(u" - La anulación de CxP ha terminado con errores: "), Log()}}, {Literal(kWithErrors)}},
       {1, VoucherKey::Integer, u"el comprobante"}},

      {RequestKind::InsertarPresup, 2, u"Presupuesto", u"presupuesto", &F::RdgOpcPresup, nullptr,
       {{17, kFirst, &F::EdtFecProcPres, CheckRow::NotEmpty, u"Por favor asigne la fecha de proceso"}},
       {{FieldRow::Date, &F::EdtFecProcPres, 18, u"Fecha de Proceso"}},
       u"===============Nueva Invocación Interfaz Presupuesto=====================",
       u" - Ejecutando proceso de presupuesto, Por favor espere...",
       u" - Proceso de Presupuesto terminado ",
       {{Log()}},
       {{}, {Stamp(), Literal(kSuccess)}},
       {{{Literal(u"Error al ejecutar el proceso: "), ErrorText()}}, {Literal(kWithErrors)}},
       {1, VoucherKey::Day, u"la fecha de proceso"}},

      {RequestKind::AnularPresup, 2, u"Presupuesto", u"presupuesto", &F::RdgOpcPresup, nullptr,
       {{19, kAfter, &F::EdtCompPresup, CheckRow::NotBlank, u"Por favor asigne el comprobante de presupuesto a anular"}},
       Voucher(&F::EdtCompPresup, 20),
       u"===============Nueva Invocación Anulación de Comprobante Presupuesto================",
       u" Procediendo a anular comprobante Presupuesto",
       u" Anulación Presupuesto terminada",
       {},
       {{}, {Stamp(), Literal(kSuccess), Log()}},
       {{{Stamp(), Literal(u" - La anulación de Presupuesto ha terminado con errores: "), Log()}},
        {Literal(kWithErrors)}},
       {1, VoucherKey::Integer, u"el comprobante"}},
  };
  return rows;
}

const Description& DescriptionOf(remote::RequestKind kind) {
  for (const Description& d : Descriptions())
    if (d.kind == kind) return d;
  return Descriptions().front();
}

std::size_t ResponseTextsOf(const Description& d) {
  std::size_t n = 0;
  auto see = [&](const Pieces& t) {
    for (const Piece& p : t)
      if (p.kind == Piece::ResponseText) n = std::max(n, p.element + 1);
  };
  for (const Pieces& t : d.always) see(t);
  for (const Outcome* o : {&d.success, &d.failure}) {
    for (const Pieces& t : o->lines) see(t);
    see(o->box);
  }
  return n;
}

std::vector<fw::VariantType> LayoutOf(remote::RequestKind kind) {
  std::vector<fw::VariantType> layout{fw::VariantType::Integer};
  for (const FieldRow& f : DescriptionOf(kind).fields) {
    switch (f.from) {
      case FieldRow::Text:
      case FieldRow::PayrollLetter: layout.push_back(fw::VariantType::String); break;
      case FieldRow::Integer: layout.push_back(fw::VariantType::Integer); break;
      case FieldRow::Date:
      case FieldRow::DateTime: layout.push_back(fw::VariantType::Date); break;
      case FieldRow::Double: layout.push_back(fw::VariantType::Double); break;
    }
  }
  return layout;
}

}  // namespace screen
