// Presses of Accept: the six kinds against the test server, and the twenty
// checks that stop a press before anything is sent.
#include <algorithm>
#include <functional>

#include "entry/DNmWsinc.h"
#include "framework/exception.h"
#include "remote/VoucherService.h"
#include "screen/tests/Pantalla.h"

namespace screen::testing {
namespace {

using fw::VarDate;
using fw::VarType;
using remote::TipoSolicitud;

// Must agree with the time that PantallaTest gives its clock, 5 March 2024 at 14:07:09. A test
// that sets another clock has to spell out its own stamps.
const String T = u"05/03/2024 14:07:09";  // the fixed clock, dd/MM/yyyy HH:mm:ss
// The message box shows this after a failure of any of the six kinds; the details go to the memo.
const String kConErrores = u"Proceso terminado con errores por favor verifique el log";

// A valid set of fields for each kind, filled in as a user would.
void LlenarInsertarContable(PantallaTest& t, TFrmNmWsinc* f, fw::HeadlessUi& ui) {
  // The answer has to be queued before the click that opens the picker. The picked day arrives in
  // EdtFeciNIC as 01/01/2024. The other boxes are typed into without being emptied first, so this
  // filler expects a fresh screen.
  ui.pickAnswers.push_back(fw::EncodeDate(2024, 1, 1));
  f->QsFchFecInic->Click();
  f->EdtFecFINA->TypeText(u"31/01/2024");
  f->EdtTOP_CODI->TypeText(u"42");
  f->EdtNumDoc->TypeText(u"D-77");
  f->CmbTipo->UserSelect(1);  // "Parafiscales"
}
// The service is not touched: a new screen starts on the accounting one, and only the operation
// has to change to cancel.
void LlenarAnularContable(PantallaTest&, TFrmNmWsinc* f, fw::HeadlessUi&) {
  f->RdgOperacion->UserClick(1);
  f->EdtComprobante->TypeText(u"1234");
}
// Relies on the payables group starting on insert. The date leaves as the number 5032024.0, while
// the document number stays text with its leading blank.
void LlenarInsertarCxP(PantallaTest&, TFrmNmWsinc* f, fw::HeadlessUi&) {
  f->RdgServicio->UserClick(1);
  f->EdtFecPCxp->TypeText(u"05/03/2024");  // separators dropped: 05032024
  f->EdtTipOpCxp->TypeText(u"FC");
  f->EdtNumDocCxP->TypeText(u" 987");  // a blank before the digits passes
}
void LlenarAnularCxP(PantallaTest&, TFrmNmWsinc* f, fw::HeadlessUi&) {
  f->RdgServicio->UserClick(1);
  f->RdgOpcCxP->UserClick(1);
  f->EdtCompCxP->TypeText(u"555");
}
// 29 February exists in 2024 because it is a leap year, so the row also covers that date on its
// way from the picker to the request.
void LlenarInsertarPresup(PantallaTest&, TFrmNmWsinc* f, fw::HeadlessUi& ui) {
  f->RdgServicio->UserClick(2);
  ui.pickAnswers.push_back(fw::EncodeDate(2024, 2, 29));
  f->QsFecProcPresu->Click();
}
// A negative voucher number passes the checks and is sent as the integer -17.
void LlenarAnularPresup(PantallaTest&, TFrmNmWsinc* f, fw::HeadlessUi&) {
  f->RdgServicio->UserClick(2);
  f->RdgOpcPresup->UserClick(1);
  f->EdtCompPresup->TypeText(u"-17");
}

using Llenado = void (*)(PantallaTest&, TFrmNmWsinc*, fw::HeadlessUi&);

// One kind of request with everything a press must produce: the request as sent, the memo lines
// and the closing message. The same row serves the good and the failed run, which share all lines
// up to the finished one.
struct Clase {
  const char* nombre;
  TipoSolicitud tipo;
  // Fills the screen with valid values only; the checks below start from the same fillers and then
  // spoil one field.
  Llenado llenar;
  const char16_t* metodo;
  // Element 0 is 0 for an insert and 1 for a cancel. The types count as well as the values, since
  // EsperarLlamada compares them with the layout of the kind.
  std::vector<Variant> solicitud;
  String banner, llamada, terminada;
  // Cancels leave this empty, because their log text is joined to mensajeExito instead.
  std::vector<String> trasExito;  // lines after the finished line
  String mensajeExito;
  // The order matters: the accounting insert writes its failure line before the log, the other two
  // inserts write the log first and the server's error text after it.
  std::vector<String> trasFallo;
  String mensajeFallo;
};

// Built at the first call and shared from then on. The rows are filled by position, so a member
// added to Clase must be given at the same place in every row. Small differences in blanks and
// dashes between kinds are part of what is tested, so the texts should not be evened out.
const std::vector<Clase>& Clases() {
  static const std::vector<Clase> kClases = {
      {"InsertarContable",
       TipoSolicitud::InsertarContable,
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
       TipoSolicitud::AnularContable,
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
       TipoSolicitud::InsertarCxP,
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
       TipoSolicitud::AnularCxP,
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
       TipoSolicitud::InsertarPresup,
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
       TipoSolicitud::AnularPresup,
       LlenarAnularPresup,
       u"ProcesarPresup",
       {Variant(1), Variant(-17)},
       u"===============Nueva Invocación Anulación de Comprobante Presupuesto================",
       T + u" Procediendo a anular comprobante Presupuesto",
       T + u" Anulación Presupuesto terminada",
       {},
       T + u" - Proceso terminado exitosamente" + String(u"LOG del servidor"),
       {T + u" - La anulación de Presupuesto ha terminado con errores: LOG del servidor"},
       kConErrores},
  };
  return kClases;
}

// These lines are written before the fields of a request are converted, which is why some failing
// checks leave them in the memo and others leave nothing.
std::vector<String> Encabezado(const Clase& c) {
  return {c.banner, T + u" - Iniciando proceso ", T + u" - Generando datos para ejecutar el proceso"};
}

// The call line is written before the server is reached, so these four lines remain when the call
// raises, is given up or finds no server.
std::vector<String> HastaLaLlamada(const Clase& c) {
  auto l = Encabezado(c);
  l.push_back(c.llamada);
  return l;
}

// Takes the tail as an argument so that success and failure use one builder. For the accounting
// insert it gives 5 + 1 = 6 lines on success and 5 + 2 = 7 on failure.
std::vector<String> Completas(const Clase& c, const std::vector<String>& tras) {
  auto l = HastaLaLlamada(c);
  l.push_back(c.terminada);
  l.insert(l.end(), tras.begin(), tras.end());
  return l;
}

// What reached the server: one call, by name, three by-reference arguments
// (request, empty response, empty error text), the request with its types.
void EsperarLlamada(const ServidorPrueba& s, const Clase& c) {
  // ASSERT leaves only this helper, not the test that called it. It is needed here because the
  // next line reads the first call, which would not exist if nothing had been sent.
  ASSERT_EQ(s.llamadas.size(), 1u);
  const Llamada& l = s.llamadas[0];
  EXPECT_EQ(l.metodo, c.metodo);
  // The name is checked twice, against what arrived and against the remote layer's own table, so
  // that the two cannot drift apart.
  EXPECT_EQ(remote::MetodoDe(c.tipo), c.metodo);
  ASSERT_EQ(l.argumentos.size(), 3u);
  // The texts and variants read below mean something only if the argument came in as that sort.
  ASSERT_TRUE(l.argumentos[0].esVariante);
  ASSERT_TRUE(l.argumentos[1].esVariante);
  EXPECT_FALSE(l.argumentos[2].esVariante);
  EXPECT_EQ(l.argumentos[0].variante, fw::VarArrayOf(c.solicitud));
  // The types are compared one by one because a number sent as the wrong sort of variant could
  // still look right by value. The size is asserted first, so the loop never reads past the
  // request.
  const auto layout = remote::LayoutDe(c.tipo);
  ASSERT_EQ(l.argumentos[0].variante.Array().size(), layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i)
    EXPECT_EQ(l.argumentos[0].variante.Element(i).Type(), layout[i]) << "element " << i;
  // The test server records its arguments before it writes its answer, so these are the values the
  // screen passed in and not the scripted reply.
  EXPECT_EQ(l.argumentos[1].variante, fw::VarArrayOf({}));
  EXPECT_EQ(l.argumentos[2].texto, u"");
}

class AceptarTest : public PantallaTest {};

TEST_F(AceptarTest, NoServiceChosenDoesNothing) {
  // With index -1 no branch of the press applies, so not even a banner is written.
  f->RdgServicio->SetItemIndex(-1);
  f->BitBtnAcepta->Click();
  EXPECT_TRUE(Lineas().empty());
  EXPECT_EQ(servidor->invocaciones, 0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.errors.empty());
}

// The call waits in a message loop; a press of Accept that arrives there
// must not start a second run, and once the call is over Accept works again.
TEST_F(AceptarTest, APressDuringTheCallDoesNotPostTwice) {
  f->RdgOperacion->UserClick(1);
  Escribir(f->EdtComprobante, u"8");
  // The hook runs inside Invoke, after the counter has gone up. If the inner click started a run,
  // the counter would pass 1.
  servidor->duranteLlamada = [this] { f->BitBtnAcepta->Click(); };
  f->BitBtnAcepta->Click();
  EXPECT_EQ(servidor->invocaciones, 1);
  EXPECT_EQ(ui.messages.size(), 1u);
  // The hook is removed first, so the next two presses are plain ones. The one that raises must
  // also release the screen, or the last would do nothing. Calls add up to 1 + 1 + 1 = 3, messages
  // to 1 + 0 + 1 = 2, as the raised error goes to the error list.
  servidor->duranteLlamada = nullptr;
  servidor->excepcion = u"caído";
  f->BitBtnAcepta->Click();
  servidor->excepcion.reset();
  f->BitBtnAcepta->Click();
  EXPECT_EQ(servidor->invocaciones, 3);
  EXPECT_EQ(ui.messages.size(), 2u);
}

// The host may stop the plug-in while a press waits in the call (or in its
// message box): the form and the connection the press still uses live until
// it returns, and the stop takes effect then.
TEST_F(AceptarTest, AStopDuringThePressFreesTheFormAfterIt) {
  f->RdgOperacion->UserClick(1);
  Escribir(f->EdtComprobante, u"8");
  // The stop arrives while the click is still on the stack, with the form in use.
  servidor->duranteLlamada = [] { entry::Terminar(); };
  f->BitBtnAcepta->Click();
  // Checked after Click has returned, which is when the postponed stop must have cleared all three
  // globals.
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
  EXPECT_EQ(entry::FrmProceso, nullptr);
  EXPECT_EQ(entry::DtmNmWsinc, nullptr);
  EXPECT_EQ(servidor->invocaciones, 1);
  EXPECT_EQ(ui.messages.size(), 1u) << "the press ends as it would have";
  // The fixture's pointer refers to the form that is now gone, so it is dropped before anything
  // can use it. Starting again shows that a postponed stop leaves nothing behind that blocks a new
  // start, and gives the fixture's destructor a running screen to end.
  f = nullptr;
  entry::Iniciar(0x4242, entry::TextosInicio{});
  f = screen::FrmNmWsinc;
  ASSERT_NE(f, nullptr);
}

// Each kind against every answer the server may give.
TEST(AceptarClases, EveryKindOnSuccessFailureErrorAndMissingLog) {
  enum class Respuesta { Exito, Fallo, ExcepcionEnLlamada, SinConexion, SinElemento0, NoEsArreglo, Abandonada };
  // Six kinds times seven answers give 42 runs, each on a screen of its own, so neither fields nor
  // memo lines carry over.
  for (const Clase& c : Clases()) {
    for (Respuesta r : {Respuesta::Exito, Respuesta::Fallo, Respuesta::ExcepcionEnLlamada, Respuesta::SinConexion,
                        Respuesta::SinElemento0, Respuesta::NoEsArreglo, Respuesta::Abandonada}) {
      SCOPED_TRACE(std::string(c.nombre) + " answer " + std::to_string(static_cast<int>(r)));
      // PantallaTest does its work in its constructor and destructor, so a plain local object is a
      // complete screen. The empty TestBody is there only because gtest leaves that method
      // abstract. This is a TEST and not a TEST_F so that one fixture at a time holds the global
      // screen, clock and server.
      struct Caso : PantallaTest {
        void TestBody() override {}
      } t;
      // Any result other than 0 counts as a failure; 7 has no meaning of its own.
      if (r == Respuesta::Fallo) t.servidor->resultado = Variant(7);
      if (r == Respuesta::ExcepcionEnLlamada) t.servidor->excepcion = u"El servidor falló";
      // Without a log the server answers with an array of no elements, so reading element 0 fails.
      // The next line covers an answer that is no array at all.
      if (r == Respuesta::SinElemento0) t.servidor->log.reset();
      if (r == Respuesta::NoEsArreglo) t.servidor->respuestaCruda = Variant();
      // Thrown from the hook, the exception leaves Invoke after the call was recorded but before
      // any answer was written, like a wait that ends early.
      if (r == Respuesta::Abandonada)
        t.servidor->duranteLlamada = [] { throw fw::ECallAbandoned(u"Se dejó de esperar la respuesta"); };
      // This replaces the activator the fixture installed, and takes effect because the server is
      // looked up at the press and not at the start. The fixture's destructor clears it again.
      if (r == Respuesta::SinConexion)
        host::SetServerActivator([](const host::TDCOMConnection&) { return std::shared_ptr<fw::AutomationObject>(); });

      c.llenar(t, t.f, t.ui);
      t.f->BitBtnAcepta->Click();
      const auto& lineas = t.f->MemInfo->Lines().Items();

      switch (r) {
        case Respuesta::Exito:
          // The helper checks the request in the same way for the raising answer, since the call
          // is recorded before the exception.
          EsperarLlamada(*t.servidor, c);
          EXPECT_EQ(lineas, Completas(c, c.trasExito));
          EXPECT_EQ(t.ui.messages, std::vector<String>{c.mensajeExito});
          EXPECT_TRUE(t.ui.errors.empty());
          break;
        case Respuesta::Fallo:
          EsperarLlamada(*t.servidor, c);
          EXPECT_EQ(lineas, Completas(c, c.trasFallo));
          // Comparing the whole list also proves that the message was shown once.
          EXPECT_EQ(t.ui.messages, std::vector<String>{c.mensajeFallo});
          EXPECT_TRUE(t.ui.errors.empty());
          break;
        case Respuesta::ExcepcionEnLlamada:
          EsperarLlamada(*t.servidor, c);
          EXPECT_EQ(lineas, HastaLaLlamada(c));
          EXPECT_TRUE(t.ui.messages.empty());
          // The server's text reaches the person unchanged, and the closing message about errors
          // is not shown as well.
          EXPECT_EQ(t.ui.errors, std::vector<String>{u"El servidor falló"});
          break;
        case Respuesta::Abandonada: {
          // Neither a finished line nor the run's own message: the outcome
          // is unknown, and the person is told to check before repeating.
          EXPECT_EQ(t.servidor->invocaciones, 1);
          // The word follows what was asked for: an insert may have been registered, a cancel may
          // have been carried out. It is used in both the memo line and the error box.
          const String quedo = c.tipo == TipoSolicitud::InsertarContable || c.tipo == TipoSolicitud::InsertarCxP ||
                                       c.tipo == TipoSolicitud::InsertarPresup
                                   ? u"registrado"
                                   : u"anulado";
          // The finished line is absent, as it would claim an end nobody saw; the line about the
          // unknown outcome takes its place.
          auto esperadas = HastaLaLlamada(c);
          esperadas.push_back(T + u" - Se dejó de esperar la respuesta del servidor: no se sabe si el comprobante "
                                  u"quedó " + quedo);
          EXPECT_EQ(lineas, esperadas);
          EXPECT_TRUE(t.ui.messages.empty());
          ASSERT_EQ(t.ui.errors.size(), 1u);
          EXPECT_EQ(t.ui.errors[0], u"Se dejó de esperar la respuesta.\r\n\r\nEl comprobante puede haber quedado " +
                                        quedo + u" o no. Verifique en Zelto antes de repetir el proceso.");
          break;
        }
        case Respuesta::SinConexion:
          // No server was found, so the call never happened, though the call line is already in
          // the memo.
          EXPECT_EQ(t.servidor->invocaciones, 0);
          EXPECT_EQ(lineas, HastaLaLlamada(c));
          EXPECT_TRUE(t.ui.messages.empty());
          EXPECT_EQ(t.ui.errors.size(), 1u);
          break;
        case Respuesta::SinElemento0:
        case Respuesta::NoEsArreglo: {
          // The lines before the step that reads element 0 stay; the run's
          // own message is not shown, on success or on failure.
          auto esperadas = Completas(c, c.trasExito);
          // Cuts at the first line that carries the log. The accounting insert has it at index 5
          // of 6, so 5 lines stay. A cancel has no such line; the search then returns the end and
          // nothing is erased, which again leaves 5.
          auto corte = std::find_if(esperadas.begin(), esperadas.end(),
                                    [](const String& l) { return l.find(u"LOG del servidor") != String::npos; });
          esperadas.erase(corte, esperadas.end());
          EXPECT_EQ(lineas, esperadas);
          EXPECT_TRUE(t.ui.messages.empty());
          // Only the count is checked, because the error text differs between an empty array and a
          // value that is no array.
          EXPECT_EQ(t.ui.errors.size(), 1u);
          break;
        }
      }
    }
  }
}

// The progress band says that the screen waits for the server, for the
// length of the call only, whether it ends well or not.
TEST_F(AceptarTest, TheProgressBandShowsTheWaitDuringTheCallOnly) {
  f->RdgOperacion->UserClick(1);
  Escribir(f->EdtComprobante, u"8");
  String durante;
  // The caption is read from inside the call, the one moment when the band must show the wait.
  servidor->duranteLlamada = [&] { durante = f->PnlProgreso->Caption(); };
  // The good run comes first because the scripted exception stays set once given.
  for (bool falla : {false, true}) {
    SCOPED_TRACE(falla);
    // Without this the caption of the first run would satisfy the check of the second.
    durante.clear();
    if (falla) servidor->excepcion = u"caído";
    f->BitBtnAcepta->Click();
    EXPECT_EQ(durante, u"Esperando la respuesta del servidor de aplicaciones...");
    // Looked at after the click, also when the call raised, so the band has to be cleared on the
    // error path too.
    EXPECT_EQ(f->PnlProgreso->Caption(), u"");
  }
}

TEST_F(AceptarTest, AFailedInsertWithMissingLogKeepsItsFailureLine) {
  // A non-zero result together with a missing log: the failure line must be written before element
  // 0 is read, or the person would see no sign of the failure in the memo.
  servidor->resultado = Variant(3);
  servidor->log.reset();
  LlenarInsertarContable(*this, f, ui);
  f->BitBtnAcepta->Click();
  ASSERT_FALSE(Lineas().empty());
  // The line ends in a blank after the colon, with the log expected on the next line.
  EXPECT_EQ(Lineas().back(), T + u" - La importación de datos a ZELTO ha terminado con errores: ");
  // The error about the answer replaces the closing message; the two are not shown together.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.errors.size(), 1u);
}

TEST_F(AceptarTest, EmptyServerErrorTextIsStillWrittenAfterAFailedInsert) {
  servidor->resultado = Variant(1);
  // An empty text must not suppress the line: the prefix is written with nothing after it, so the
  // memo still shows that the insert failed.
  servidor->error = u"";
  LlenarInsertarPresup(*this, f, ui);
  f->BitBtnAcepta->Click();
  ASSERT_FALSE(Lineas().empty());
  EXPECT_EQ(Lineas().back(), u"Error al ejecutar el proceso: ");
}

TEST_F(AceptarTest, ResultIsConvertedToAnInteger) {
  struct Caso {
    Variant resultado;
    // Text and floating zeros count as success, so the result is converted before it is compared.
    // A negative number is a failure like a positive one.
    bool exito;
  } casos[] = {{Variant(u"0"), true}, {Variant(0.0), true}, {Variant(u"5"), false}, {Variant(-1), false}};
  for (const auto& c : casos) {
    // Cleared for each case so that index 0 is the message of this press.
    ui.messages.clear();
    servidor->resultado = c.resultado;
    f->RdgOperacion->UserClick(1);
    // The same box is filled four times, so it must be emptied before typing; plain typing would
    // add another 8 to the old text.
    Escribir(f->EdtComprobante, u"8");
    f->BitBtnAcepta->Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    // One comparison covers both directions: the error text must appear for a failure and must not
    // appear for a success.
    EXPECT_EQ(ui.messages[0] == kConErrores, !c.exito);
  }
}

TEST_F(AceptarTest, PayrollTypeLetterFollowsTheItemNotTheText) {
  struct Caso {
    int item;  // -1: none chosen (the box still shows "Nomina"), -2: text typed
    const char16_t* letra;
  } casos[] = {{-1, u""}, {0, u"N"}, {1, u"A"}, {2, u"P"}, {3, u"S"}, {4, u"O"}, {5, u"T"}, {-2, u""}};
  // This selects item 1, so the first case really starts with an item chosen and has to undo it.
  LlenarInsertarContable(*this, f, ui);
  for (const auto& c : casos) {
    // The server keeps its calls from press to press; clearing them makes index 0 the current one.
    servidor->llamadas.clear();
    if (c.item >= 0) f->CmbTipo->UserSelect(c.item);
    // Setting the text has to drop the chosen item, even though the box then reads like a valid
    // choice. The request must carry an empty letter.
    if (c.item == -1) f->CmbTipo->SetText(u"Nomina");
    // The user's own way of changing the text, applied after item 5 was chosen: its T must not be
    // sent any more.
    if (c.item == -2) f->CmbTipo->UserSetText(u"Todos");
    f->BitBtnAcepta->Click();
    ASSERT_EQ(servidor->llamadas.size(), 1u) << c.item;
    EXPECT_EQ(servidor->llamadas[0].argumentos[0].variante.Element(5), Variant(c.letra)) << c.item;
  }
}

TEST_F(AceptarTest, BlankDocumentNumberIsSentAndEqualDatesPass) {
  LlenarInsertarContable(*this, f, ui);
  // Blanks are enough here, whereas an empty box is stopped by check 1. The text is sent as it
  // stands, untrimmed.
  Escribir(f->EdtNumDoc, u"   ");
  f->BitBtnAcepta->Click();
  ASSERT_EQ(servidor->llamadas.size(), 1u);
  EXPECT_EQ(servidor->llamadas[0].argumentos[0].variante.Element(4), Variant(u"   "));
  // Equal dates pass the order check.
  Escribir(f->EdtFecFINA, u"01/01/2024");
  // The first press left the other fields in place, so only the final date differs; the count of 2
  // shows that this press was sent as well.
  f->BitBtnAcepta->Click();
  EXPECT_EQ(servidor->llamadas.size(), 2u);
  EXPECT_TRUE(ui.errors.empty());
}

// T is taken anew for each line and message; at exactly midnight the time
// is left out.
TEST_F(AceptarTest, EveryStampIsTakenAnew) {
  // The day has 86400 seconds, so the third reading is exactly midnight.
  int segundo = 86398;  // 23:59:58, one second more at every reading
  fw::SetClockForTesting([&] {
    const int s = segundo++;
    // The quotient moves the day and the remainder gives the fraction of the day. At 86400 that is
    // 5 + 1 = 6 March with fraction 0, hence a stamp with the date alone.
    return fw::EncodeDate(2024, 3, 5 + s / 86400) + (s % 86400) / 86400.0;
  });
  LlenarAnularContable(*this, f, ui);
  f->BitBtnAcepta->Click();
  // The banner takes no stamp, so four lines use the readings 86398 to 86401. One reading more or
  // fewer anywhere in the run would shift every later time by a second.
  EXPECT_EQ(Lineas(), (std::vector<String>{
                          u"===============Nueva Invocación Anulación de Comprobante================",
                          u"05/03/2024 23:59:58 - Iniciando proceso ",
                          u"05/03/2024 23:59:59 - Generando datos para ejecutar el proceso",
                          u"06/03/2024 Procediendo a anular comprobante",
                          u"06/03/2024 00:00:01 Anulación terminada",
                      }));
  // The fifth reading, 86402: the message takes a stamp of its own and does not reuse that of the
  // last line.
  EXPECT_EQ(ui.messages,
            std::vector<String>{u"06/03/2024 00:00:02 - Proceso terminado exitosamenteLOG del servidor"});
}

TEST_F(AceptarTest, RunsOnlyAddLinesAndChangeNoField) {
  LlenarInsertarContable(*this, f, ui);
  f->BitBtnAcepta->Click();
  // A copy, because Lineas returns a reference to the live list, which the second press makes
  // longer.
  const auto primera = Lineas();
  servidor->resultado = Variant(2);
  f->BitBtnAcepta->Click();
  // The good run writes 6 lines and the failed one 7, so 6 * 2 + 1 = 13.
  ASSERT_EQ(Lineas().size(), primera.size() * 2 + 1);  // the failure adds one line
  // The older lines must be unchanged and still first; the size alone would not show that.
  EXPECT_TRUE(std::equal(primera.begin(), primera.end(), Lineas().begin()));
  EXPECT_EQ(f->EdtFeciNIC->Text(), u"01/01/2024");
  EXPECT_EQ(f->EdtNumDoc->Text(), u"D-77");
  EXPECT_EQ(f->CmbTipo->ItemIndex(), 1);
  EXPECT_TRUE(f->BitBtnAcepta->Enabled());
}

// --- The twenty checks --------------------------------------------------------

String ErrorDe(const std::function<void()>& conversion) {
  // The expected text comes from the framework at run time, so the table does not repeat its
  // wording. If the conversion unexpectedly succeeds, the marker returned below can match no real
  // error.
  try {
    conversion();
  } catch (const fw::Exception& e) {
    return e.Message();
  }
  return u"(converted)";
}

// A case is a valid screen with one thing spoilt: llenar runs first, then estropear, so the error
// that follows belongs to the spoilt field.
struct Comprobacion {
  int numero;
  Llenado llenar;
  std::function<void(TFrmNmWsinc*)> estropear;
  // A function rather than a text, because date conversion depends on the regional settings, and
  // these are set only while a fixture exists. The table is built before the first one.
  std::function<String()> mensaje;
  // True for checks made while the request is being built, after the three header lines were
  // written; false for those made earlier, which must add nothing to the memo.
  bool trasEncabezado;
  // Has to be set whenever trasEncabezado is true, since the test then turns it into a line. The
  // other rows leave it null.
  const char16_t* banner = nullptr;
};

String Msg(const char16_t* m) { return m; }

// These six repeat the banners in Clases; a changed banner has to be changed in both places.
const char16_t kBannerIC[] = u"===============Nueva Invocación carga de datos Zelto=====================";
const char16_t kBannerAC[] = u"===============Nueva Invocación Anulación de Comprobante================";
const char16_t kBannerICxP[] = u"===============Nueva Invocación Cuentas por Pagar=====================";
const char16_t kBannerACxP[] = u"===============Nueva Invocación Anulación de Comprobante CxP================";
const char16_t kBannerIP[] = u"===============Nueva Invocación Interfaz Presupuesto=====================";
const char16_t kBannerAP[] =
    u"===============Nueva Invocación Anulación de Comprobante Presupuesto================";

// Goes through backspaces and typed characters, so the key filters of the boxes apply. An empty
// text just clears the box. Rows that need a character the filter would drop use UserSetText
// instead.
void Poner(fw::TEdit* e, fw::StringView text) { PantallaTest::Escribir(e, text); }

// All numbers from 1 to 20 occur, some more than once for different bad values. The number
// 2147483648 is one above the largest 32-bit signed integer, so it fails by range although it is
// all digits. For a document number any such failure gives one fixed message, while for a voucher
// number the framework's own error is shown.
std::vector<Comprobacion> Comprobaciones() {
  return {
      {1, LlenarInsertarContable, [](auto* f) { Poner(f->EdtNumDoc, u""); },
       [] { return Msg(u"Por favor seleccione un nùmero de documento"); }, false},
      {2, LlenarInsertarContable, [](auto* f) { Poner(f->EdtFeciNIC, u""); },
       [] { return Msg(u"Por favor seleccione una fecha inicial"); }, false},
      {3, LlenarInsertarContable, [](auto* f) { Poner(f->EdtFecFINA, u""); },
       [] { return Msg(u"Por favor seleccione una fecha final"); }, false},
      // Blanks pass check 2 and fail the conversion.
      {4, LlenarInsertarContable, [](auto* f) { Poner(f->EdtFeciNIC, u"   "); },
       [] { return ErrorDe([] { fw::StrToDate(u"   "); }); }, false},
      // Both dates wrong: the initial one is named.
      {4, LlenarInsertarContable,
       [](auto* f) {
         // 31 February has the right form but is no date, and x is no date either. Only the first
         // error may be shown, which fixes the order of checks 4 and 5.
         Poner(f->EdtFeciNIC, u"31/02/2024");
         Poner(f->EdtFecFINA, u"x");
       },
       [] { return ErrorDe([] { fw::StrToDate(u"31/02/2024"); }); }, false},
      {5, LlenarInsertarContable, [](auto* f) { Poner(f->EdtFecFINA, u"2024-01-31"); },
       [] { return ErrorDe([] { fw::StrToDate(u"2024-01-31"); }); }, false},
      {6, LlenarInsertarContable, [](auto* f) { Poner(f->EdtFecFINA, u"31/12/2023"); },
       [] { return Msg(u"La fecha inicial no puede ser mayor a la fecha final"); }, false},
      {7, LlenarInsertarContable, [](auto* f) { Poner(f->EdtTOP_CODI, u""); },
       [] { return ErrorDe([] { fw::StrToInt(u""); }); }, true, kBannerIC},
      {7, LlenarInsertarContable, [](auto* f) { Poner(f->EdtTOP_CODI, u"42 "); },
       [] { return ErrorDe([] { fw::StrToInt(u"42 "); }); }, true, kBannerIC},
      {8, LlenarAnularContable, [](auto* f) { Poner(f->EdtComprobante, u"   "); },
       [] { return Msg(u"Por favor asigne el comprobante a anular"); }, true, kBannerAC},
      {9, LlenarAnularContable, [](auto* f) { Poner(f->EdtComprobante, u"12a"); },
       [] { return ErrorDe([] { fw::StrToInt(u"12a"); }); }, true, kBannerAC},
      {9, LlenarAnularContable, [](auto* f) { Poner(f->EdtComprobante, u"2147483648"); },
       [] { return ErrorDe([] { fw::StrToInt(u"2147483648"); }); }, true, kBannerAC},
      {10, LlenarInsertarCxP, [](auto* f) { Poner(f->EdtFecPCxp, u""); },
       [] { return Msg(u"Por favor asigne una fecha de proceso"); }, false},
      {11, LlenarInsertarCxP, [](auto* f) { Poner(f->EdtTipOpCxp, u"  "); },
       [] { return Msg(u"Por favor asigne el tipo de operación"); }, false},
      {12, LlenarInsertarCxP, [](auto* f) { Poner(f->EdtNumDocCxP, u" "); },
       [] { return Msg(u"Por favor asigne el número de documento"); }, false},
      {13, LlenarInsertarCxP, [](auto* f) { Poner(f->EdtNumDocCxP, u"987 "); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }, false},
      {13, LlenarInsertarCxP, [](auto* f) { Poner(f->EdtNumDocCxP, u"2147483648"); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }, false},
      {13, LlenarInsertarCxP, [](auto* f) { Poner(f->EdtNumDocCxP, u"A-1"); },
       [] { return Msg(u"El número de documento debe ser de tipo numérico"); }, false},
      // The key filter sees typed characters only; a pasted date gets past it.
      {14, LlenarInsertarCxP, [](auto* f) { f->EdtFecPCxp->UserSetText(u"05/03/2024"); },
       [] { return ErrorDe([] { fw::StrToFloat(u"05/03/2024"); }); }, true, kBannerICxP},
      {15, LlenarAnularCxP, [](auto* f) { Poner(f->EdtCompCxP, u"  "); },
       [] { return Msg(u"Por favor asigne el comprobante a anular de Cuentas por Pagar"); }, true, kBannerACxP},
      {16, LlenarAnularCxP, [](auto* f) { Poner(f->EdtCompCxP, u"9x"); },
       [] { return ErrorDe([] { fw::StrToInt(u"9x"); }); }, true, kBannerACxP},
      {17, LlenarInsertarPresup, [](auto* f) { Poner(f->EdtFecProcPres, u""); },
       [] { return Msg(u"Por favor asigne la fecha de proceso"); }, false},
      {18, LlenarInsertarPresup, [](auto* f) { Poner(f->EdtFecProcPres, u"   "); },
       [] { return ErrorDe([] { fw::StrToDate(u"   "); }); }, true, kBannerIP},
      {18, LlenarInsertarPresup, [](auto* f) { Poner(f->EdtFecProcPres, u"30/02/2024"); },
       [] { return ErrorDe([] { fw::StrToDate(u"30/02/2024"); }); }, true, kBannerIP},
      {19, LlenarAnularPresup, [](auto* f) { f->EdtCompPresup->UserSetText(u" \t "); },
       [] { return Msg(u"Por favor asigne el comprobante de presupuesto a anular"); }, true, kBannerAP},
      {20, LlenarAnularPresup, [](auto* f) { Poner(f->EdtCompPresup, u"99999999999"); },
       [] { return ErrorDe([] { fw::StrToInt(u"99999999999"); }); }, true, kBannerAP},
  };
}

TEST(AceptarComprobaciones, AFailedCheckSendsNothingAndShowsItsMessage) {
  for (const Comprobacion& c : Comprobaciones()) {
    SCOPED_TRACE("check " + std::to_string(c.numero));
    // A new screen for each row, so a spoilt field or a moved focus cannot reach the next one.
    struct Caso : PantallaTest {
      void TestBody() override {}
    } t;
    // A line already in the memo shows that a stopped press does not clear or replace what was
    // there.
    t.f->MemInfo->Lines().Add(u"anterior");
    c.llenar(t, t.f, t.ui);
    c.estropear(t.f);
    // Filling may leave the focus elsewhere, so it is put on the button just before the press to
    // give the last comparison a known start.
    t.f->BitBtnAcepta->SetFocus();
    t.f->BitBtnAcepta->Click();

    EXPECT_EQ(t.servidor->invocaciones, 0);
    // One error and no more: the press has to stop at the first failing check. The expected text
    // is computed here, while the fixture's settings are in force.
    EXPECT_EQ(t.ui.errors, std::vector<String>{c.mensaje()});
    EXPECT_TRUE(t.ui.messages.empty());
    std::vector<String> esperadas{u"anterior"};
    if (c.trasEncabezado) {
      // No call line is expected after these three, because the conversion fails before it would
      // be written.
      esperadas.push_back(c.banner);
      esperadas.push_back(T + u" - Iniciando proceso ");
      esperadas.push_back(T + u" - Generando datos para ejecutar el proceso");
    }
    EXPECT_EQ(t.f->MemInfo->Lines().Items(), esperadas);
    // Only check 10 moves the focus.
    EXPECT_EQ(t.f->ActiveControl(), c.numero == 10 ? static_cast<fw::TWinControl*>(t.f->EdtFecPCxp)
                                                   : static_cast<fw::TWinControl*>(t.f->BitBtnAcepta));
  }
}

TEST(AceptarComprobaciones, TheConversionErrorsAreTheFrameworksOwn) {
  // Guards the table above against a check that reports a fixed text of
  // its own where the framework's conversion error belongs.
  EXPECT_NE(ErrorDe([] { fw::StrToInt(u"12a"); }).find(u"12a"), String::npos);
  // An impossible day is used so that the date has the right form and still fails; the framework's
  // error then quotes the text, which a fixed message would not do.
  EXPECT_NE(ErrorDe([] { fw::StrToDate(u"31/02/2024"); }).find(u"31/02/2024"), String::npos);
}

}  // namespace
}  // namespace screen::testing
