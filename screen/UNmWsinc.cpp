#include "screen/UNmWsinc.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "remote/ServerIdentity.h"
#include "framework/exception.h"
#include "platform/os.h"
#include "remote/VoucherService.h"

namespace screen {

TFrmNmWsinc* FrmNmWsinc = nullptr;

namespace {

using fw::String;
using fw::StringView;
using remote::RequestKind;

template <class T>
T* Place(fw::TComponent* owner, const char16_t* name, fw::TWinControl* parent, int l, int t, int w, int h) {
  T* c = fw::Make<T>(owner, name);
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  return c;
}

fw::TRadioGroup* OperationGroup(fw::TComponent* owner, const char16_t* name, fw::TWinControl* sheet) {
  auto* g = Place<fw::TRadioGroup>(owner, name, sheet, 4, 4, 170, 110);
  g->SetCaption(u"Operación a Efectuar");
  g->SetItems({u"Insertar Comprobante", u"Anular Comprobante"});
  g->SetItemIndex(0);
  return g;
}

fw::TEdit* Edit(fw::TComponent* owner, const char16_t* name, fw::TWinControl* parent, int l, int t, int w,
                int maxLength = 0) {
  auto* e = Place<fw::TEdit>(owner, name, parent, l, t, w, 21);
  e->SetMaxLength(maxLength);
  return e;
}

fw::TLabel* Label(fw::TComponent* owner, const char16_t* name, fw::TWinControl* parent, int l, int t, int w,
                  const char16_t* caption) {
  auto* label = Place<fw::TLabel>(owner, name, parent, l, t, w, 13);
  label->SetCaption(caption);
  return label;
}

constexpr char16_t kHintToper[] = u"Validar el tipo de operaciòn en ZGnToper de Zelto";
constexpr char16_t kConErrores[] = u"Proceso terminado con errores por favor verifique el log";
constexpr char16_t kExito[] = u" - Proceso terminado exitosamente";

// The time stamp of a run-log line or message, taken anew each time.
String T() { return fw::DateTimeToStr(fw::Now()); }

// Payroll type letter by item of CmbTipo; no item chosen sends none.
String LetraTipo(int itemIndex) {
  static constexpr char16_t kLetras[] = u"NAPSOT";
  if (itemIndex < 0 || itemIndex >= 6) return String();
  return String(1, kLetras[itemIndex]);
}

void Add(TFrmNmWsinc& f, String line) { f.MemInfo->Lines().Add(std::move(line)); }

void Encabezado(TFrmNmWsinc& f, StringView banner) {
  Add(f, String(banner));
  Add(f, T() + u" - Iniciando proceso ");
  Add(f, T() + u" - Generando datos para ejecutar el proceso");
}

bool EsAnulacion(RequestKind tipo) {
  return tipo == RequestKind::AnularContable || tipo == RequestKind::AnularCxP ||
         tipo == RequestKind::AnularPresup;
}

String Quedo(RequestKind tipo) { return EsAnulacion(tipo) ? u"anulado" : u"registrado"; }

// Before the call line: a request that went before without a known outcome
// goes again only when the person says so.
bool Confirmar(TFrmNmWsinc& f, RequestKind tipo, const fw::Variant& solicitud) {
  const std::optional<TDuda> duda = f.Dudas().Buscar(tipo, solicitud.Array());
  if (!duda) return true;
  const String enviada = fw::DateTimeToStr(duda->enviada);
  if (fw::CurrentUi().AskYesNo(u"Esta misma solicitud se envió al servidor de aplicaciones el " + enviada +
                               u" y no se sabe si el comprobante quedó " + Quedo(tipo) + u":\r\n" + duda->motivo +
                               u".\r\n\r\nVerifique en Zelto antes de enviarla de nuevo.\r\n\r\n¿Desea enviarla de "
                               u"nuevo?"))
    return true;
  Add(f, T() + u" - No se envió: la misma solicitud se envió el " + enviada +
             u" y no se sabe si el comprobante quedó " + Quedo(tipo));
  return false;
}

// The call line; the time it carries is when the request went.
fw::TDateTime LineaDeLlamada(TFrmNmWsinc& f, StringView texto) {
  const fw::TDateTime ahora = fw::Now();
  Add(f, fw::DateTimeToStr(ahora) + String(texto));
  return ahora;
}

// The connection is reached only here, after the call line, so its errors
// leave that line last. While the call waits, the progress band says so.
// A call that went out and got no answer (the server's process ended, the
// person gave up waiting) may or may not have been done by the server: the
// run says exactly that, writes nothing as if it had ended, and the request
// is remembered so that it is not sent again without asking.
std::int32_t Llamar(TFrmNmWsinc& f, RequestKind tipo, fw::TDateTime enviada, fw::Variant& solicitud,
                    fw::Variant& respuesta, String& error) {
  struct Progreso {
    fw::TPanel* panel;
    String antes;
    ~Progreso() { panel->SetCaption(antes); }
  } progreso{f.PnlProgreso, f.PnlProgreso->Caption()};
  f.PnlProgreso->SetCaption(u"Esperando la respuesta del servidor de aplicaciones...");
  try {
    const std::int32_t resultado =
        remote::Invoke(f.DCOMCnction->AppServer(), remote::MethodOf(tipo), solicitud, respuesta, error);
    f.Dudas().Olvidar(tipo, solicitud.Array());
    return resultado;
  } catch (const fw::ECallOutcomeUnknown& e) {
    f.Dudas().Anotar({tipo, solicitud.Array(), enviada, e.Message()});
    const String quedo = Quedo(tipo);
    if (dynamic_cast<const fw::ECallAbandoned*>(&e))
      Add(f, T() + u" - Se dejó de esperar la respuesta del servidor: no se sabe si el comprobante quedó " + quedo);
    else
      Add(f, T() + u" - La llamada al servidor terminó sin respuesta: no se sabe si el comprobante quedó " + quedo +
                 u". Verifique en Zelto antes de repetir el proceso");
    throw fw::Exception(e.Message() + u".\r\n\r\nEl comprobante puede haber quedado " + quedo +
                        u" o no. Verifique en Zelto antes de repetir el proceso.");
  }
}

fw::Variant RespuestaVacia() { return fw::VarArrayOf({}); }

void InsertarContable(TFrmNmWsinc& f) {
  const String tipo = LetraTipo(f.CmbTipo->ItemIndex());
  Encabezado(f, u"===============Nueva Invocación carga de datos Zelto=====================");
  fw::Variant solicitud = fw::VarArrayOf({
      fw::Variant(f.RdgOperacion->ItemIndex()),
      fw::Variant(fw::VarDate{fw::StrToDateTime(f.EdtFeciNIC->Text())}),
      fw::Variant(fw::VarDate{fw::StrToDateTime(f.EdtFecFINA->Text())}),
      fw::Variant(fw::StrToInt(f.EdtTOP_CODI->Text())),
      fw::Variant(f.EdtNumDoc->Text()),
      fw::Variant(tipo),
  });
  fw::Variant respuesta = RespuestaVacia();
  String error;
  if (!Confirmar(f, RequestKind::InsertarContable, solicitud)) return;
  const fw::TDateTime enviada =
      LineaDeLlamada(f, u" - Ejecutando proceso de carga de datos a ZELTO, Por favor espere...");
  const std::int32_t resultado = Llamar(f, RequestKind::InsertarContable, enviada, solicitud, respuesta, error);
  Add(f, T() + u" - Proceso de carga terminado");
  if (resultado == 0) {
    Add(f, remote::ResponseLog(respuesta));
    fw::ShowMessage(T() + kExito);
  } else {
    Add(f, T() + u" - La importación de datos a ZELTO ha terminado con errores: ");
    Add(f, remote::ResponseLog(respuesta));
    fw::ShowMessage(kConErrores, fw::TMessageKind::Failure);
  }
}

// The accounts-payable and budget inserts differ only in their texts and
// fields: the server's log follows the finished line whatever the result,
// and a failure writes its error text.
struct InsercionConError {
  RequestKind tipo;
  fw::VariantArray (*elementos)(const TFrmNmWsinc& f);
  const char16_t *banner, *ejecutando, *terminado;
};

const InsercionConError kInsertarCxP{
    RequestKind::InsertarCxP,
    [](const TFrmNmWsinc& f) {
      return fw::VariantArray{
          fw::Variant(f.RdgOpcCxP->ItemIndex()),
          fw::Variant(fw::StrToFloat(f.EdtFecPCxp->Text())),
          fw::Variant(f.EdtTipOpCxp->Text()),
          fw::Variant(f.EdtNumDocCxP->Text()),
      };
    },
    u"===============Nueva Invocación Cuentas por Pagar=====================",
    u" - Ejecutando proceso de cuentas por pagar, Por favor espere...",
    u" - Proceso de CxP terminado "};

const InsercionConError kInsertarPresup{
    RequestKind::InsertarPresup,
    [](const TFrmNmWsinc& f) {
      return fw::VariantArray{
          fw::Variant(f.RdgOpcPresup->ItemIndex()),
          fw::Variant(fw::VarDate{fw::StrToDate(f.EdtFecProcPres->Text())}),
      };
    },
    u"===============Nueva Invocación Interfaz Presupuesto=====================",
    u" - Ejecutando proceso de presupuesto, Por favor espere...",
    u" - Proceso de Presupuesto terminado "};

void InsertarConError(TFrmNmWsinc& f, const InsercionConError& k) {
  Encabezado(f, k.banner);
  fw::Variant solicitud = fw::VarArrayOf(k.elementos(f));
  fw::Variant respuesta = RespuestaVacia();
  String error;
  if (!Confirmar(f, k.tipo, solicitud)) return;
  const fw::TDateTime enviada = LineaDeLlamada(f, k.ejecutando);
  const std::int32_t resultado = Llamar(f, k.tipo, enviada, solicitud, respuesta, error);
  Add(f, T() + k.terminado);
  Add(f, remote::ResponseLog(respuesta));
  if (resultado == 0) {
    fw::ShowMessage(T() + kExito);
  } else {
    Add(f, u"Error al ejecutar el proceso: " + error);
    fw::ShowMessage(kConErrores, fw::TMessageKind::Failure);
  }
}

// The three cancels differ only in their texts and fields.
struct Anulacion {
  RequestKind tipo;
  fw::TRadioGroup* TFrmNmWsinc::*operacion;
  fw::TEdit* TFrmNmWsinc::*comprobante;
  const char16_t *banner, *faltaComprobante, *procediendo, *terminada, *exito, *fallo;
};

const Anulacion kAnularContable{
    RequestKind::AnularContable,
    &TFrmNmWsinc::RdgOperacion,
    &TFrmNmWsinc::EdtComprobante,
    u"===============Nueva Invocación Anulación de Comprobante================",
    u"Por favor asigne el comprobante a anular",
    u" Procediendo a anular comprobante",
    u" Anulación terminada",
    kExito,
    u" - La anulación ha terminado con errores: "};

const Anulacion kAnularCxP{
    RequestKind::AnularCxP,
    &TFrmNmWsinc::RdgOpcCxP,
    &TFrmNmWsinc::EdtCompCxP,
    u"===============Nueva Invocación Anulación de Comprobante CxP================",
    u"Por favor asigne el comprobante a anular de Cuentas por Pagar",
    u" - Procediendo a anular comprobante CxP",
    u" - Anulación CxP terminada",
    u" - Proceso terminado exitosamente ",
    u" - La anulación de CxP ha terminado con errores: "};

const Anulacion kAnularPresup{
    RequestKind::AnularPresup,
    &TFrmNmWsinc::RdgOpcPresup,
    &TFrmNmWsinc::EdtCompPresup,
    u"===============Nueva Invocación Anulación de Comprobante Presupuesto================",
    u"Por favor asigne el comprobante de presupuesto a anular",
    u" Procediendo a anular comprobante Presupuesto",
    u" Anulación Presupuesto terminada",
    kExito,
    u" - La anulación de Presupuesto ha terminado con errores: "};

void Anular(TFrmNmWsinc& f, const Anulacion& k) {
  Encabezado(f, k.banner);
  const fw::TEdit& comprobante = *(f.*k.comprobante);
  if (fw::Trim(comprobante.Text()).empty()) throw fw::Exception(k.faltaComprobante);
  fw::Variant solicitud = fw::VarArrayOf({
      fw::Variant((f.*k.operacion)->ItemIndex()),
      fw::Variant(fw::StrToInt(comprobante.Text())),
  });
  fw::Variant respuesta = RespuestaVacia();
  String error;
  if (!Confirmar(f, k.tipo, solicitud)) return;
  const fw::TDateTime enviada = LineaDeLlamada(f, k.procediendo);
  const std::int32_t resultado = Llamar(f, k.tipo, enviada, solicitud, respuesta, error);
  Add(f, T() + k.terminada);
  const String t = T();
  if (resultado == 0) {
    fw::ShowMessage(t + k.exito + remote::ResponseLog(respuesta));
  } else {
    Add(f, t + k.fallo + remote::ResponseLog(respuesta));
    fw::ShowMessage(kConErrores, fw::TMessageKind::Failure);
  }
}

}  // namespace

TFrmNmWsinc::TFrmNmWsinc(fw::TComponent* owner) : TFrmFormaProcesos(owner) {
  // The data module comes first at every start: the creation handler hands
  // its dataset on.
  if (!entry::DtmNmWsinc) throw fw::Exception(u"El módulo de datos DtmNmWsinc no ha sido creado");
  SetName(u"FrmNmWsinc");
  SetCaption(u"FrmNmWsinc");
  SetFontName(u"Tahoma");
  SetClientSize(776, 556);
  NotasBrelca->TituloForma = u"Interfaz contable Zelto webservice";
  // Screen readers and the form's message boxes call it by its title.
  SetAccessibleName(NotasBrelca->TituloForma);
  DCOMCnction->ServerGUID = entry::kServerGUID;
  DCOMCnction->ServerName = entry::kServerName;
  DCOMCnction->OnLateAnswer = [this](const fw::LateAnswer& a) { DCOMCnctionLateAnswer(a); };
  QSDBQbe1->Visible = false;
  // Help and cancel go below the row of the log buttons.
  BitBtnAyuda->SetBounds(BitBtnAyuda->Left(), 56, BitBtnAyuda->Width(), BitBtnAyuda->Height());
  BitBtnCancela->SetBounds(BitBtnCancela->Left(), 63, BitBtnCancela->Width(), BitBtnCancela->Height());

  fw::TScrollBox* area = ScBFrm;
  const int width = area->Width() - 16;  // 8 on either side

  MemInfo = Place<fw::TMemo>(this, u"MemInfo", area, 8, 204, width, area->Height() - 212);
  MemInfo->SetAnchors({true, true, true, false});
  MemInfo->SetReadOnly(true);
  MemInfo->SetScrollBars(fw::TScrollStyle::Both);
  MemInfo->SetAccessibleName(u"Log");

  RdgServicio = Place<fw::TRadioGroup>(this, u"RdgServicio", area, 8, 4, width, 40);
  RdgServicio->SetColumns(3);
  RdgServicio->SetItems({u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"});
  RdgServicio->SetItemIndex(0);
  RdgServicio->SetAccessibleName(u"Servicio");

  PageControl1 = Place<fw::TPageControl>(this, u"PageControl1", area, 8, 48, width, 150);
  auto sheet = [&](const char16_t* name, const char16_t* caption) {
    auto* s = fw::Make<fw::TTabSheet>(this, name);
    s->SetPageControl(PageControl1);
    s->SetBounds(4, 24, width - 8, 122);
    s->SetCaption(caption);
    return s;
  };

  // Accounting.
  TbsContabilidad = sheet(u"TbsContabilidad", u"Contabilidad");
  TbsCxp = sheet(u"TbsCxp", u"Cuentas por Pagar");
  RdgOperacion = OperationGroup(this, u"RdgOperacion", TbsContabilidad);
  GroupBox1 = Place<fw::TGroupBox>(this, u"GroupBox1", TbsContabilidad, 180, 4, 200, 110);
  GroupBox1->SetCaption(u"Fechas");
  QsFchFecInic = Place<host::TQsFecha>(this, u"QsFchFecInic", GroupBox1, 164, 27, 23, 23);
  QsFchFecInic->SetHint(u"Fecha");
  Label1 = Label(this, u"Label1", GroupBox1, 12, 31, 40, u"Inicial");
  Label2 = Label(this, u"Label2", GroupBox1, 12, 71, 40, u"Final");
  QsFchFecFina = Place<host::TQsFecha>(this, u"QsFchFecFina", GroupBox1, 164, 67, 23, 23);
  QsFchFecFina->SetHint(u"Fecha");
  EdtFeciNIC = Edit(this, u"EdtFeciNIC", GroupBox1, 56, 28, 104, 10);
  EdtFecFINA = Edit(this, u"EdtFecFINA", GroupBox1, 56, 68, 104, 10);
  GroupBox2 = Place<fw::TGroupBox>(this, u"GroupBox2", TbsContabilidad, 386, 4, width - 8 - 390, 110);
  GroupBox2->SetCaption(u"Datos Adicionales");
  Label3 = Label(this, u"Label3", GroupBox2, 8, 31, 104, u"Tipo de Operación");
  Label4 = Label(this, u"Label4", GroupBox2, 8, 71, 104, u"Núm. de Documento");
  Label5 = Label(this, u"Label5", GroupBox2, 196, 31, 70, u"Comprobante");
  Label6 = Label(this, u"Label6", GroupBox2, 196, 71, 70, u"Tipo");
  EdtTOP_CODI = Edit(this, u"EdtTOP_CODI", GroupBox2, 116, 28, 72, 10);
  EdtTOP_CODI->SetHint(kHintToper);
  EdtNumDoc = Edit(this, u"EdtNumDoc", GroupBox2, 116, 68, 72);
  EdtComprobante = Edit(this, u"EdtComprobante", GroupBox2, 270, 28, 84, 10);
  EdtComprobante->SetHint(kHintToper);
  EdtComprobante->SetEnabled(false);
  EdtComprobante->SetColor(fw::clActiveBorder);
  CmbTipo = Place<fw::TComboBox>(this, u"CmbTipo", GroupBox2, 270, 68, 84, 21);
  CmbTipo->SetItems({u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros", u"Todos"});
  CmbTipo->SetText(u"Nomina");  // shown, with no item chosen

  // Accounts payable.
  RdgOpcCxP = OperationGroup(this, u"RdgOpcCxP", TbsCxp);
  GroupBox3 = Place<fw::TGroupBox>(this, u"GroupBox3", TbsCxp, 180, 4, 200, 110);
  GroupBox3->SetCaption(u"Fechas");
  Label7 = Label(this, u"Label7", GroupBox3, 12, 31, 44, u"Proceso");
  EdtFecPCxp = Edit(this, u"EdtFecPCxp", GroupBox3, 60, 28, 104, 10);
  GroupBox4 = Place<fw::TGroupBox>(this, u"GroupBox4", TbsCxp, 386, 4, width - 8 - 390, 110);
  GroupBox4->SetCaption(u"Datos Adicionales");
  Label11 = Label(this, u"Label11", GroupBox4, 196, 71, 70, u"Tipo");
  EdtCompCxP = Edit(this, u"EdtCompCxP", GroupBox4, 270, 28, 84, 10);
  EdtCompCxP->SetHint(kHintToper);
  EdtCompCxP->SetEnabled(false);
  EdtCompCxP->SetColor(fw::clActiveBorder);
  CmbTipCxP = Place<fw::TComboBox>(this, u"CmbTipCxP", GroupBox4, 270, 68, 84, 21);
  CmbTipCxP->SetItems({u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros"});
  CmbTipCxP->SetItemIndex(0);
  Label10 = Label(this, u"Label10", GroupBox4, 196, 31, 70, u"Comprobante");

  // Budget.
  TbsPresupuesto = sheet(u"TbsPresupuesto", u"Presupuesto");
  RdgOpcPresup = OperationGroup(this, u"RdgOpcPresup", TbsPresupuesto);
  GroupBox5 = Place<fw::TGroupBox>(this, u"GroupBox5", TbsPresupuesto, 180, 4, 200, 110);
  GroupBox5->SetCaption(u"Fecha de Proceso");
  EdtFecProcPres = Edit(this, u"EdtFecProcPres", GroupBox5, 16, 28, 104, 10);
  QsFecProcPresu = Place<host::TQsFecha>(this, u"QsFecProcPresu", GroupBox5, 124, 27, 23, 23);
  GroupBox6 = Place<fw::TGroupBox>(this, u"GroupBox6", TbsPresupuesto, 386, 4, width - 8 - 390, 110);
  GroupBox6->SetCaption(u"Datos Adicionales");
  EdtCompPresup = Edit(this, u"EdtCompPresup", GroupBox6, 82, 28, 104);
  EdtCompPresup->SetEnabled(false);
  EdtCompPresup->SetColor(fw::clActiveBorder);
  Label8 = Label(this, u"Label8", GroupBox6, 8, 31, 70, u"Comprobante");

  // Accounts payable, the rest.
  Label9 = Label(this, u"Label9", GroupBox4, 8, 31, 104, u"Tipo de Operación");
  EdtTipOpCxp = Edit(this, u"EdtTipOpCxp", GroupBox4, 116, 28, 72);

  // The log buttons, at the right of the button panel.
  const int right = PnlOkCancel->Width();
  const fw::TAnchors atRight{false, true, true, false};
  BitBtnClear = Place<fw::TButton>(this, u"BitBtnClear", PnlOkCancel, right - 216, 9, 100, 28);
  BitBtnClear->SetCaption(u"Limpiar Log");
  BitBtnClear->SetAnchors(atRight);
  BitBtnSave = Place<fw::TButton>(this, u"BitBtnSave", PnlOkCancel, right - 108, 9, 100, 28);
  BitBtnSave->SetCaption(u"Guardar Log");
  BitBtnSave->SetAnchors(atRight);

  EdtNumDocCxP = Edit(this, u"EdtNumDocCxP", GroupBox4, 116, 68, 72);
  Label12 = Label(this, u"Label12", GroupBox4, 8, 71, 104, u"Núm. Documento");

  PageControl1->SetActivePage(TbsCxp);  // as designed; FormCreate shows accounting

  Label1->SetFocusControl(EdtFeciNIC);
  Label2->SetFocusControl(EdtFecFINA);
  Label3->SetFocusControl(EdtTOP_CODI);
  Label4->SetFocusControl(EdtNumDoc);
  Label5->SetFocusControl(EdtComprobante);
  Label6->SetFocusControl(CmbTipo);
  Label7->SetFocusControl(EdtFecPCxp);
  Label8->SetFocusControl(EdtCompPresup);
  Label9->SetFocusControl(EdtTipOpCxp);
  Label10->SetFocusControl(EdtCompCxP);
  Label11->SetFocusControl(CmbTipCxP);
  Label12->SetFocusControl(EdtNumDocCxP);
  QsFchFecInic->Caja = EdtFeciNIC;
  QsFchFecFina->Caja = EdtFecFINA;
  QsFecProcPresu->Caja = EdtFecProcPres;

  QsFchFecInic->OnClick = [this](fw::TObject* s) { QsFchFecInicClick(s); };
  QsFchFecFina->OnClick = [this](fw::TObject* s) { QsFchFecFinaClick(s); };
  BitBtnAcepta->OnClick = [this](fw::TObject* s) { BitBtnAceptaClick(s); };
  RdgOperacion->OnClick = [this](fw::TObject* s) { RdgOperacionClick(s); };
  RdgServicio->OnClick = [this](fw::TObject* s) { RdgServicioClick(s); };
  RdgOpcCxP->OnClick = [this](fw::TObject* s) { RdgOpcCxPClick(s); };
  QsFecProcPresu->OnClick = [this](fw::TObject* s) { QsFecProcPresuClick(s); };
  RdgOpcPresup->OnClick = [this](fw::TObject* s) { RdgOpcPresupClick(s); };
  BitBtnClear->OnClick = [this](fw::TObject* s) { BitBtnClearClick(s); };
  EdtFecPCxp->OnKeyPress = [this](fw::TObject* s, char16_t& key) { EdtFecPCxpKeyPress(s, key); };
  BitBtnSave->OnClick = [this](fw::TObject* s) { BitBtnSaveClick(s); };
  MemInfo->OnChange = [this](fw::TObject* s) { MemInfoChange(s); };
}

TFrmNmWsinc::~TFrmNmWsinc() { DestroyComponents(); }

void TFrmNmWsinc::FormCreate(fw::TObject* sender) {
  diagnostics::TrzDevLog& devLog = *entry::DtmNmWsinc->grzDevLog;
  devLog.Add(u"Entra a : TFrmNmWsinc.FormCreate").GuardarLog(u"");
  if (host::gStNombProg.empty()) host::gStNombProg = u"QNmWsinc";
  // The host passes the user and the password in these positions. The
  // password's is masked whatever the start got: the host's command line
  // may carry another one, or one the start was not given.
  devLog.Add(u"ParamStr(5)" + diagnostics::OcultarClave(os::CommandLineArgument(5), host::gStParPas));
  devLog.Add(u"ParamStr(6)" + diagnostics::OcultarSiempre(os::CommandLineArgument(6)));
  devLog.Add(host::gStNombProg).GuardarLog(u"");
  QSDBQbe1->SetDataset(entry::DtmNmWsinc->QryNulo);
  TFrmFormaProcesos::FormCreate(sender);
  devLog.Add(u"pasa el inherited").GuardarLog(u"");
  // Only the accounting tab shows; hiding the designed active page makes
  // accounting the active one.
  TbsContabilidad->SetTabVisible(true);
  TbsCxp->SetTabVisible(false);
  TbsPresupuesto->SetTabVisible(false);
  RdgServicio->SetItemIndex(0);
}

void TFrmNmWsinc::RdgServicioClick(fw::TObject*) {
  const int servicio = RdgServicio->ItemIndex();
  if (servicio < 0 || servicio > 2) return;
  TbsContabilidad->SetTabVisible(servicio == 0);
  TbsCxp->SetTabVisible(servicio == 1);
  TbsPresupuesto->SetTabVisible(servicio == 2);
}

void TFrmNmWsinc::RdgOperacionClick(fw::TObject*) { HabilitarControles(RdgOperacion->ItemIndex() == 0); }
void TFrmNmWsinc::RdgOpcCxPClick(fw::TObject*) { HabilitarControlCxP(RdgOpcCxP->ItemIndex() == 0); }
void TFrmNmWsinc::RdgOpcPresupClick(fw::TObject*) { HabilitarControlPres(RdgOpcPresup->ItemIndex() == 0); }

namespace {
fw::TColor Relleno(bool activo) { return activo ? fw::clWhite : fw::clActiveBorder; }
}  // namespace

void TFrmNmWsinc::HabilitarControles(bool pBoActivar) {
  EdtFeciNIC->SetEnabled(pBoActivar);
  EdtFecFINA->SetEnabled(pBoActivar);
  EdtNumDoc->SetEnabled(pBoActivar);
  EdtTOP_CODI->SetEnabled(pBoActivar);
  QsFchFecInic->SetEnabled(pBoActivar);
  QsFchFecFina->SetEnabled(pBoActivar);
  EdtComprobante->SetEnabled(!pBoActivar);
  CmbTipo->SetEnabled(pBoActivar);
  // The combo keeps its colour.
  EdtFeciNIC->SetColor(Relleno(pBoActivar));
  EdtFecFINA->SetColor(Relleno(pBoActivar));
  EdtNumDoc->SetColor(Relleno(pBoActivar));
  EdtTOP_CODI->SetColor(Relleno(pBoActivar));
  EdtComprobante->SetColor(Relleno(!pBoActivar));
}

void TFrmNmWsinc::HabilitarControlCxP(bool pBoActivar) {
  EdtFecPCxp->SetEnabled(pBoActivar);
  CmbTipCxP->SetEnabled(pBoActivar);
  EdtCompCxP->SetEnabled(!pBoActivar);
  EdtTipOpCxp->SetEnabled(pBoActivar);
  EdtNumDocCxP->SetEnabled(pBoActivar);
  EdtFecPCxp->SetColor(Relleno(pBoActivar));
  CmbTipCxP->SetColor(Relleno(pBoActivar));
  EdtCompCxP->SetColor(Relleno(!pBoActivar));
  EdtTipOpCxp->SetColor(Relleno(pBoActivar));
  EdtNumDocCxP->SetColor(Relleno(pBoActivar));
}

void TFrmNmWsinc::HabilitarControlPres(bool pBoActivar) {
  EdtCompPresup->SetEnabled(!pBoActivar);
  EdtFecProcPres->SetEnabled(pBoActivar);
  QsFecProcPresu->SetEnabled(pBoActivar);
  EdtCompPresup->SetColor(Relleno(!pBoActivar));
  EdtFecProcPres->SetColor(Relleno(pBoActivar));
}

// The picker says "Unknown", exactly so, when no day was picked.
void TFrmNmWsinc::QsFchFecInicClick(fw::TObject*) {
  if (QsFchFecInic->Fecha != u"Unknown") EdtFeciNIC->SetText(QsFchFecInic->Fecha);
}

void TFrmNmWsinc::QsFchFecFinaClick(fw::TObject*) {
  if (QsFchFecFina->Fecha != u"Unknown") EdtFecFINA->SetText(QsFchFecFina->Fecha);
}

void TFrmNmWsinc::QsFecProcPresuClick(fw::TObject*) {
  if (QsFecProcPresu->Fecha != u"Unknown") EdtFecProcPres->SetText(QsFecProcPresu->Fecha);
}

void TFrmNmWsinc::EdtFecPCxpKeyPress(fw::TObject*, char16_t& Key) {
  if (!((Key >= u'0' && Key <= u'9') || Key == 8)) Key = 0;
}

void TFrmNmWsinc::BitBtnClearClick(fw::TObject*) { MemInfo->Lines().Clear(); }

// A line the ANSI code page cannot hold would be saved as "?": then the
// whole file goes as UTF-8 with a byte-order mark, so nothing is lost.
void TFrmNmWsinc::BitBtnSaveClick(fw::TObject*) {
  if (!Exportar->Execute()) return;
  const auto& lines = MemInfo->Lines().Items();
  const bool ansi = std::all_of(lines.begin(), lines.end(), [](const String& l) { return os::FitsAnsiCodePage(l); });
  os::WriteTextFile(Exportar->fileName, lines, ansi ? os::Encoding::Ansi : os::Encoding::Utf8);
}

// What came of a call left unanswered, when it comes: a line that names it,
// then what the run would have written of it. A known outcome ends the
// doubt about the request.
void TFrmNmWsinc::DCOMCnctionLateAnswer(const fw::LateAnswer& answer) {
  const std::optional<remote::LateResponse> r = remote::ReadLateResponse(answer);
  if (!r) return;
  const fw::VariantArray& elementos = r->request.Array();
  const String llamada = u" - Respuesta tardía de la llamada que se dejó de esperar el " +
                         fw::DateTimeToStr(answer.leftAt) + u": ";
  if (r->failure) {
    try {
      std::rethrow_exception(r->failure);
    } catch (const fw::ECallOutcomeUnknown& e) {
      Add(*this, T() + llamada + e.Message() + u"; no se sabe si el comprobante quedó " + Quedo(r->kind));
      return;
    } catch (...) {
      Add(*this, T() + llamada + fw::MessageOf(r->failure));
    }
    FDudas.Olvidar(r->kind, elementos);
    return;
  }
  Add(*this, T() + llamada + (r->result == 0 ? u"proceso terminado exitosamente" : u"proceso terminado con errores"));
  String log;
  try {
    log = remote::ResponseLog(r->response);
  } catch (const fw::Exception& e) {
    log = e.Message();
  }
  Add(*this, log);
  if (r->result != 0 && (r->kind == RequestKind::InsertarCxP || r->kind == RequestKind::InsertarPresup))
    Add(*this, u"Error al ejecutar el proceso: " + r->error);
  FDudas.Olvidar(r->kind, elementos);
}

// The whole text is empty exactly when the memo has no line.
void TFrmNmWsinc::MemInfoChange(fw::TObject*) { BitBtnSave->SetEnabled(!MemInfo->IsEmpty()); }

void TFrmNmWsinc::ValidarDatosContabilidad() {
  if (EdtNumDoc->Text().empty()) throw fw::Exception(u"Por favor seleccione un nùmero de documento");
  if (EdtFeciNIC->Text().empty()) throw fw::Exception(u"Por favor seleccione una fecha inicial");
  if (EdtFecFINA->Text().empty()) throw fw::Exception(u"Por favor seleccione una fecha final");
  const auto inicial = static_cast<std::int64_t>(fw::StrToDate(EdtFeciNIC->Text()));
  const auto final_ = static_cast<std::int64_t>(fw::StrToDate(EdtFecFINA->Text()));
  if (final_ < inicial) throw fw::Exception(u"La fecha inicial no puede ser mayor a la fecha final");
}

void TFrmNmWsinc::ValidarDatosCxP() {
  if (fw::Trim(EdtFecPCxp->Text()).empty()) {
    EdtFecPCxp->SetFocus();
    throw fw::Exception(u"Por favor asigne una fecha de proceso");
  }
  if (fw::Trim(EdtTipOpCxp->Text()).empty()) throw fw::Exception(u"Por favor asigne el tipo de operación");
  if (fw::Trim(EdtNumDocCxP->Text()).empty()) throw fw::Exception(u"Por favor asigne el número de documento");
  try {
    (void)fw::StrToInt(EdtNumDocCxP->Text());  // sent as text; only its form is checked
  } catch (const fw::Exception&) {
    throw fw::Exception(u"El número de documento debe ser de tipo numérico");
  }
}

void TFrmNmWsinc::BitBtnAceptaClick(fw::TObject*) {
  if (FEnProceso) return;
  FEnProceso = true;
  struct Fin {
    bool& enProceso;
    ~Fin() { enProceso = false; }
  } fin{FEnProceso};
  switch (RdgServicio->ItemIndex()) {
    case 0:
      if (RdgOperacion->ItemIndex() == 0) {
        ValidarDatosContabilidad();
        InsertarContable(*this);
      } else {
        Anular(*this, kAnularContable);
      }
      break;
    case 1:
      if (RdgOpcCxP->ItemIndex() == 0) {
        ValidarDatosCxP();
        InsertarConError(*this, kInsertarCxP);
      } else {
        Anular(*this, kAnularCxP);
      }
      break;
    case 2:
      if (RdgOpcPresup->ItemIndex() == 0) {
        if (EdtFecProcPres->Text().empty()) throw fw::Exception(u"Por favor asigne la fecha de proceso");
        InsertarConError(*this, kInsertarPresup);
      } else {
        Anular(*this, kAnularPresup);
      }
      break;
    default:
      break;  // no service chosen: nothing happens
  }
}

}  // namespace screen
