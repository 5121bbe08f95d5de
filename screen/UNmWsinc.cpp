#include "screen/UNmWsinc.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "framework/exception.h"
#include "platform/os.h"
#include "remote/server_identity.h"
#include "remote/voucher_service.h"

namespace screen {

TFrmNmWsinc* FrmNmWsinc = nullptr;

namespace {

using fw::String;
using fw::StringView;
using remote::RequestKind;

template <class T>
T* Place(fw::Component* owner, const char16_t* name, fw::WindowedControl* parent, int l, int t, int w, int h) {
  T* c = fw::Make<T>(owner, name);
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  return c;
}

fw::RadioGroup* OperationGroup(fw::Component* owner, const char16_t* name, fw::WindowedControl* sheet) {
  auto* g = Place<fw::RadioGroup>(owner, name, sheet, 4, 4, 170, 110);
  g->SetCaption(u"Operación a Efectuar");
  g->SetItems({u"Insertar Comprobante", u"Anular Comprobante"});
  g->SetChosenItem(0);
  return g;
}

fw::EditBox* Edit(fw::Component* owner, const char16_t* name, fw::WindowedControl* parent, int l, int t, int w,
                int maxLength = 0) {
  auto* e = Place<fw::EditBox>(owner, name, parent, l, t, w, 21);
  e->SetMaxLength(maxLength);
  return e;
}

fw::Label* Label(fw::Component* owner, const char16_t* name, fw::WindowedControl* parent, int l, int t, int w,
                  const char16_t* caption) {
  auto* label = Place<fw::Label>(owner, name, parent, l, t, w, 13);
  label->SetCaption(caption);
  return label;
}

constexpr char16_t kOperationTypeHint[] = u"Validar el tipo de operaciòn en ZGnToper de Zelto";
constexpr char16_t kWithErrors[] = u"Proceso terminado con errores por favor verifique el log";
constexpr char16_t kSuccess[] = u" - Proceso terminado exitosamente";

// The time stamp of a run-log line or message, taken anew each time.
String T() { return fw::DateTimeToText(fw::Now()); }

// Payroll type letter by item of CmbTipo; no item chosen sends none.
String PayrollLetter(int itemIndex) {
  static constexpr char16_t kLetters[] = u"NAPSOT";
  if (itemIndex < 0 || itemIndex >= 6) return String();
  return String(1, kLetters[itemIndex]);
}

void Add(TFrmNmWsinc& f, String line) { f.MemInfo->Lines().Add(std::move(line)); }

void WriteHeader(TFrmNmWsinc& f, StringView banner) {
  Add(f, String(banner));
  Add(f, T() + u" - Iniciando proceso ");
  Add(f, T() + u" - Generando datos para ejecutar el proceso");
}

bool IsCancel(RequestKind kind) {
  return kind == RequestKind::AnularContable || kind == RequestKind::AnularCxP ||
         kind == RequestKind::AnularPresup;
}

String DoneWord(RequestKind kind) { return IsCancel(kind) ? u"anulado" : u"registrado"; }

// Before the call line: a request that went before without a known outcome
// goes again only when the person says so.
bool Confirm(TFrmNmWsinc& f, RequestKind kind, const fw::Variant& request) {
  const std::optional<Doubt> doubt = f.OpenDoubts().Find(kind, request.Array());
  if (!doubt) return true;
  const String sentAt = fw::DateTimeToText(doubt->sentAt);
  if (fw::CurrentUi().AskYesNo(u"Esta misma solicitud se envió al servidor de aplicaciones el " + sentAt +
                               u" y no se sabe si el comprobante quedó " + DoneWord(kind) + u":\r\n" + doubt->reason +
                               u".\r\n\r\nVerifique en Zelto antes de enviarla de nuevo.\r\n\r\n¿Desea enviarla de "
                               u"nuevo?"))
    return true;
  Add(f, T() + u" - No se envió: la misma solicitud se envió el " + sentAt +
             u" y no se sabe si el comprobante quedó " + DoneWord(kind));
  return false;
}

// The call line; the time it carries is when the request went.
fw::DateTime CallLine(TFrmNmWsinc& f, StringView text) {
  const fw::DateTime now = fw::Now();
  Add(f, fw::DateTimeToText(now) + String(text));
  return now;
}

// The connection is reached only here, after the call line, so its errors
// leave that line last. While the call waits, the progress band says so.
// A call that went out and got no answer (the server's process ended, the
// person gave up waiting) may or may not have been done by the server: the
// run says exactly that, writes nothing as if it had ended, and the request
// is remembered so that it is not sent again without asking.
std::int32_t CallServer(TFrmNmWsinc& f, RequestKind kind, fw::DateTime sentAt, fw::Variant& request,
                    fw::Variant& response, String& error) {
  struct Progress {
    fw::Panel* panel;
    String antes;
    ~Progress() { panel->SetCaption(antes); }
  } progress{f.PnlProgreso, f.PnlProgreso->Caption()};
  f.PnlProgreso->SetCaption(u"Esperando la respuesta del servidor de aplicaciones...");
  try {
    const std::int32_t result =
        remote::Invoke(f.DCOMCnction->DispatchInterface(), remote::MethodOf(kind), request, response, error);
    f.OpenDoubts().Forget(kind, request.Array());
    return result;
  } catch (const fw::CallOutcomeUnknown& e) {
    f.OpenDoubts().Note({kind, request.Array(), sentAt, e.Message()});
    const String outcome = DoneWord(kind);
    if (dynamic_cast<const fw::CallAbandoned*>(&e))
      Add(f, T() + u" - Se dejó de esperar la respuesta del servidor: no se sabe si el comprobante quedó " + outcome);
    else
      Add(f, T() + u" - La llamada al servidor terminó sin respuesta: no se sabe si el comprobante quedó " + outcome +
                 u". Verifique en Zelto antes de repetir el proceso");
    throw fw::Exception(e.Message() + u".\r\n\r\nEl comprobante puede haber quedado " + outcome +
                        u" o no. Verifique en Zelto antes de repetir el proceso.");
  }
}

fw::Variant EmptyResponse() { return fw::ArrayVariant({}); }

void InsertarContable(TFrmNmWsinc& f) {
  const String kind = PayrollLetter(f.CmbTipo->ChosenItem());
  WriteHeader(f, u"===============Nueva Invocación carga de datos Zelto=====================");
  fw::Variant request = fw::ArrayVariant({
      fw::Variant(f.RdgOperacion->ChosenItem()),
      fw::Variant(fw::AutomationDate{fw::TextToDateTime(f.EdtFeciNIC->Text())}),
      fw::Variant(fw::AutomationDate{fw::TextToDateTime(f.EdtFecFINA->Text())}),
      fw::Variant(fw::TextToInteger(f.EdtTOP_CODI->Text())),
      fw::Variant(f.EdtNumDoc->Text()),
      fw::Variant(kind),
  });
  fw::Variant response = EmptyResponse();
  String error;
  if (!Confirm(f, RequestKind::InsertarContable, request)) return;
  const fw::DateTime sentAt =
      CallLine(f, u" - Ejecutando proceso de carga de datos a ZELTO, Por favor espere...");
  const std::int32_t result = CallServer(f, RequestKind::InsertarContable, sentAt, request, response, error);
  Add(f, T() + u" - Proceso de carga terminado");
  if (result == 0) {
    Add(f, remote::ResponseLog(response));
    fw::ShowSimpleMessage(T() + kSuccess);
  } else {
    Add(f, T() + u" - La importación de datos a ZELTO ha terminado con errores: ");
    Add(f, remote::ResponseLog(response));
    fw::ShowSimpleMessage(kWithErrors, fw::MessageKind::Failure);
  }
}

// The accounts-payable and budget inserts differ only in their texts and
// fields: the server's log follows the finished line whatever the result,
// and a failure writes its error text.
struct PostWithErrorText {
  RequestKind kind;
  fw::VariantArray (*elements)(const TFrmNmWsinc& f);
  const char16_t *banner, *running, *finished;
};

const PostWithErrorText kInsertarCxP{
    RequestKind::InsertarCxP,
    [](const TFrmNmWsinc& f) {
      return fw::VariantArray{
          fw::Variant(f.RdgOpcCxP->ChosenItem()),
          fw::Variant(fw::TextToDouble(f.EdtFecPCxp->Text())),
          fw::Variant(f.EdtTipOpCxp->Text()),
          fw::Variant(f.EdtNumDocCxP->Text()),
      };
    },
    u"===============Nueva Invocación Cuentas por Pagar=====================",
    u" - Ejecutando proceso de cuentas por pagar, Por favor espere...",
    u" - Proceso de CxP terminado "};

const PostWithErrorText kInsertarPresup{
    RequestKind::InsertarPresup,
    [](const TFrmNmWsinc& f) {
      return fw::VariantArray{
          fw::Variant(f.RdgOpcPresup->ChosenItem()),
          fw::Variant(fw::AutomationDate{fw::TextToDate(f.EdtFecProcPres->Text())}),
      };
    },
    u"===============Nueva Invocación Interfaz Presupuesto=====================",
    u" - Ejecutando proceso de presupuesto, Por favor espere...",
    u" - Proceso de Presupuesto terminado "};

void RunPostWithErrorText(TFrmNmWsinc& f, const PostWithErrorText& k) {
  WriteHeader(f, k.banner);
  fw::Variant request = fw::ArrayVariant(k.elements(f));
  fw::Variant response = EmptyResponse();
  String error;
  if (!Confirm(f, k.kind, request)) return;
  const fw::DateTime sentAt = CallLine(f, k.running);
  const std::int32_t result = CallServer(f, k.kind, sentAt, request, response, error);
  Add(f, T() + k.finished);
  Add(f, remote::ResponseLog(response));
  if (result == 0) {
    fw::ShowSimpleMessage(T() + kSuccess);
  } else {
    Add(f, u"Error al ejecutar el proceso: " + error);
    fw::ShowSimpleMessage(kWithErrors, fw::MessageKind::Failure);
  }
}

// The three cancels differ only in their texts and fields.
struct CancelTexts {
  RequestKind kind;
  fw::RadioGroup* TFrmNmWsinc::*operation;
  fw::EditBox* TFrmNmWsinc::*voucher;
  const char16_t *banner, *missingVoucher, *proceeding, *finished, *success, *failure;
};

const CancelTexts kAnularContable{
    RequestKind::AnularContable,
    &TFrmNmWsinc::RdgOperacion,
    &TFrmNmWsinc::EdtComprobante,
    u"===============Nueva Invocación Anulación de Comprobante================",
    u"Por favor asigne el comprobante a anular",
    u" Procediendo a anular comprobante",
    u" Anulación terminada",
    kSuccess,
    u" - La anulación ha terminado con errores: "};

const CancelTexts kAnularCxP{
    RequestKind::AnularCxP,
    &TFrmNmWsinc::RdgOpcCxP,
    &TFrmNmWsinc::EdtCompCxP,
    u"===============Nueva Invocación Anulación de Comprobante CxP================",
    u"Por favor asigne el comprobante a anular de Cuentas por Pagar",
    u" - Procediendo a anular comprobante CxP",
    u" - Anulación CxP terminada",
    u" - Proceso terminado exitosamente ",
    u" - La anulación de CxP ha terminado con errores: "};

const CancelTexts kAnularPresup{
    RequestKind::AnularPresup,
    &TFrmNmWsinc::RdgOpcPresup,
    &TFrmNmWsinc::EdtCompPresup,
    u"===============Nueva Invocación Anulación de Comprobante Presupuesto================",
    u"Por favor asigne el comprobante de presupuesto a anular",
    u" Procediendo a anular comprobante Presupuesto",
    u" Anulación Presupuesto terminada",
    kSuccess,
    u" - La anulación de Presupuesto ha terminado con errores: "};

void RunCancel(TFrmNmWsinc& f, const CancelTexts& k) {
  WriteHeader(f, k.banner);
  const fw::EditBox& voucher = *(f.*k.voucher);
  if (fw::Trim(voucher.Text()).empty()) throw fw::Exception(k.missingVoucher);
  fw::Variant request = fw::ArrayVariant({
      fw::Variant((f.*k.operation)->ChosenItem()),
      fw::Variant(fw::TextToInteger(voucher.Text())),
  });
  fw::Variant response = EmptyResponse();
  String error;
  if (!Confirm(f, k.kind, request)) return;
  const fw::DateTime sentAt = CallLine(f, k.proceeding);
  const std::int32_t result = CallServer(f, k.kind, sentAt, request, response, error);
  Add(f, T() + k.finished);
  const String t = T();
  if (result == 0) {
    fw::ShowSimpleMessage(t + k.success + remote::ResponseLog(response));
  } else {
    Add(f, t + k.failure + remote::ResponseLog(response));
    fw::ShowSimpleMessage(kWithErrors, fw::MessageKind::Failure);
  }
}

}  // namespace

TFrmNmWsinc::TFrmNmWsinc(fw::Component* owner) : TFrmFormaProcesos(owner) {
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
  DCOMCnction->ServerGUID = remote::kServerGUID;
  DCOMCnction->ServerName = remote::kServerName;
  DCOMCnction->OnLateAnswer = [this](const fw::LateAnswer& a) { DCOMCnctionLateAnswer(a); };
  QSDBQbe1->Visible = false;
  // Help and cancel go below the row of the log buttons.
  BitBtnAyuda->SetBounds(BitBtnAyuda->Left(), 56, BitBtnAyuda->Width(), BitBtnAyuda->Height());
  BitBtnCancela->SetBounds(BitBtnCancela->Left(), 63, BitBtnCancela->Width(), BitBtnCancela->Height());

  fw::ScrollBox* area = ScBFrm;
  const int width = area->Width() - 16;  // 8 on either side

  MemInfo = Place<fw::Memo>(this, u"MemInfo", area, 8, 204, width, area->Height() - 212);
  MemInfo->SetAnchors({true, true, true, false});
  MemInfo->SetReadOnly(true);
  MemInfo->SetScrollBars(fw::ScrollBars::Both);
  MemInfo->SetAccessibleName(u"Log");

  RdgServicio = Place<fw::RadioGroup>(this, u"RdgServicio", area, 8, 4, width, 40);
  RdgServicio->SetColumns(3);
  RdgServicio->SetItems({u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"});
  RdgServicio->SetChosenItem(0);
  RdgServicio->SetAccessibleName(u"Servicio");

  PageControl1 = Place<fw::PageControl>(this, u"PageControl1", area, 8, 48, width, 150);
  auto sheet = [&](const char16_t* name, const char16_t* caption) {
    auto* s = fw::Make<fw::TabSheet>(this, name);
    s->SetPageControl(PageControl1);
    s->SetBounds(4, 24, width - 8, 122);
    s->SetCaption(caption);
    return s;
  };

  // Accounting.
  TbsContabilidad = sheet(u"TbsContabilidad", u"Contabilidad");
  TbsCxp = sheet(u"TbsCxp", u"Cuentas por Pagar");
  RdgOperacion = OperationGroup(this, u"RdgOperacion", TbsContabilidad);
  GroupBox1 = Place<fw::GroupBox>(this, u"GroupBox1", TbsContabilidad, 180, 4, 200, 110);
  GroupBox1->SetCaption(u"Fechas");
  QsFchFecInic = Place<host::TQsFecha>(this, u"QsFchFecInic", GroupBox1, 164, 27, 23, 23);
  QsFchFecInic->SetHint(u"Fecha");
  Label1 = Label(this, u"Label1", GroupBox1, 12, 31, 40, u"Inicial");
  Label2 = Label(this, u"Label2", GroupBox1, 12, 71, 40, u"Final");
  QsFchFecFina = Place<host::TQsFecha>(this, u"QsFchFecFina", GroupBox1, 164, 67, 23, 23);
  QsFchFecFina->SetHint(u"Fecha");
  EdtFeciNIC = Edit(this, u"EdtFeciNIC", GroupBox1, 56, 28, 104, 10);
  EdtFecFINA = Edit(this, u"EdtFecFINA", GroupBox1, 56, 68, 104, 10);
  GroupBox2 = Place<fw::GroupBox>(this, u"GroupBox2", TbsContabilidad, 386, 4, width - 8 - 390, 110);
  GroupBox2->SetCaption(u"Datos Adicionales");
  Label3 = Label(this, u"Label3", GroupBox2, 8, 31, 104, u"Tipo de Operación");
  Label4 = Label(this, u"Label4", GroupBox2, 8, 71, 104, u"Núm. de Documento");
  Label5 = Label(this, u"Label5", GroupBox2, 196, 31, 70, u"Comprobante");
  Label6 = Label(this, u"Label6", GroupBox2, 196, 71, 70, u"Tipo");
  EdtTOP_CODI = Edit(this, u"EdtTOP_CODI", GroupBox2, 116, 28, 72, 10);
  EdtTOP_CODI->SetHint(kOperationTypeHint);
  EdtNumDoc = Edit(this, u"EdtNumDoc", GroupBox2, 116, 68, 72);
  EdtComprobante = Edit(this, u"EdtComprobante", GroupBox2, 270, 28, 84, 10);
  EdtComprobante->SetHint(kOperationTypeHint);
  EdtComprobante->SetEnabled(false);
  EdtComprobante->SetBackground(fw::clActiveBorder);
  CmbTipo = Place<fw::ComboBox>(this, u"CmbTipo", GroupBox2, 270, 68, 84, 21);
  CmbTipo->SetItems({u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros", u"Todos"});
  CmbTipo->SetText(u"Nomina");  // shown, with no item chosen

  // Accounts payable.
  RdgOpcCxP = OperationGroup(this, u"RdgOpcCxP", TbsCxp);
  GroupBox3 = Place<fw::GroupBox>(this, u"GroupBox3", TbsCxp, 180, 4, 200, 110);
  GroupBox3->SetCaption(u"Fechas");
  Label7 = Label(this, u"Label7", GroupBox3, 12, 31, 44, u"Proceso");
  EdtFecPCxp = Edit(this, u"EdtFecPCxp", GroupBox3, 60, 28, 104, 10);
  GroupBox4 = Place<fw::GroupBox>(this, u"GroupBox4", TbsCxp, 386, 4, width - 8 - 390, 110);
  GroupBox4->SetCaption(u"Datos Adicionales");
  Label11 = Label(this, u"Label11", GroupBox4, 196, 71, 70, u"Tipo");
  EdtCompCxP = Edit(this, u"EdtCompCxP", GroupBox4, 270, 28, 84, 10);
  EdtCompCxP->SetHint(kOperationTypeHint);
  EdtCompCxP->SetEnabled(false);
  EdtCompCxP->SetBackground(fw::clActiveBorder);
  CmbTipCxP = Place<fw::ComboBox>(this, u"CmbTipCxP", GroupBox4, 270, 68, 84, 21);
  CmbTipCxP->SetItems({u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros"});
  CmbTipCxP->SetChosenItem(0);
  Label10 = Label(this, u"Label10", GroupBox4, 196, 31, 70, u"Comprobante");

  // Budget.
  TbsPresupuesto = sheet(u"TbsPresupuesto", u"Presupuesto");
  RdgOpcPresup = OperationGroup(this, u"RdgOpcPresup", TbsPresupuesto);
  GroupBox5 = Place<fw::GroupBox>(this, u"GroupBox5", TbsPresupuesto, 180, 4, 200, 110);
  GroupBox5->SetCaption(u"Fecha de Proceso");
  EdtFecProcPres = Edit(this, u"EdtFecProcPres", GroupBox5, 16, 28, 104, 10);
  QsFecProcPresu = Place<host::TQsFecha>(this, u"QsFecProcPresu", GroupBox5, 124, 27, 23, 23);
  GroupBox6 = Place<fw::GroupBox>(this, u"GroupBox6", TbsPresupuesto, 386, 4, width - 8 - 390, 110);
  GroupBox6->SetCaption(u"Datos Adicionales");
  EdtCompPresup = Edit(this, u"EdtCompPresup", GroupBox6, 82, 28, 104);
  EdtCompPresup->SetEnabled(false);
  EdtCompPresup->SetBackground(fw::clActiveBorder);
  Label8 = Label(this, u"Label8", GroupBox6, 8, 31, 70, u"Comprobante");

  // Accounts payable, the rest.
  Label9 = Label(this, u"Label9", GroupBox4, 8, 31, 104, u"Tipo de Operación");
  EdtTipOpCxp = Edit(this, u"EdtTipOpCxp", GroupBox4, 116, 28, 72);

  // The log buttons, at the right of the button panel.
  const int right = PnlOkCancel->Width();
  const fw::Anchors atRight{false, true, true, false};
  BitBtnClear = Place<fw::PushButton>(this, u"BitBtnClear", PnlOkCancel, right - 216, 9, 100, 28);
  BitBtnClear->SetCaption(u"Limpiar Log");
  BitBtnClear->SetAnchors(atRight);
  BitBtnSave = Place<fw::PushButton>(this, u"BitBtnSave", PnlOkCancel, right - 108, 9, 100, 28);
  BitBtnSave->SetCaption(u"Guardar Log");
  BitBtnSave->SetAnchors(atRight);

  EdtNumDocCxP = Edit(this, u"EdtNumDocCxP", GroupBox4, 116, 68, 72);
  Label12 = Label(this, u"Label12", GroupBox4, 8, 71, 104, u"Núm. Documento");

  PageControl1->SetActivePage(TbsCxp);  // as designed; FormCreate shows accounting

  Label1->SetNamedField(EdtFeciNIC);
  Label2->SetNamedField(EdtFecFINA);
  Label3->SetNamedField(EdtTOP_CODI);
  Label4->SetNamedField(EdtNumDoc);
  Label5->SetNamedField(EdtComprobante);
  Label6->SetNamedField(CmbTipo);
  Label7->SetNamedField(EdtFecPCxp);
  Label8->SetNamedField(EdtCompPresup);
  Label9->SetNamedField(EdtTipOpCxp);
  Label10->SetNamedField(EdtCompCxP);
  Label11->SetNamedField(CmbTipCxP);
  Label12->SetNamedField(EdtNumDocCxP);
  QsFchFecInic->DateBox = EdtFeciNIC;
  QsFchFecFina->DateBox = EdtFecFINA;
  QsFecProcPresu->DateBox = EdtFecProcPres;

  QsFchFecInic->OnClick = [this](fw::Object* s) { QsFchFecInicClick(s); };
  QsFchFecFina->OnClick = [this](fw::Object* s) { QsFchFecFinaClick(s); };
  BitBtnAcepta->OnClick = [this](fw::Object* s) { BitBtnAceptaClick(s); };
  RdgOperacion->OnClick = [this](fw::Object* s) { RdgOperacionClick(s); };
  RdgServicio->OnClick = [this](fw::Object* s) { RdgServicioClick(s); };
  RdgOpcCxP->OnClick = [this](fw::Object* s) { RdgOpcCxPClick(s); };
  QsFecProcPresu->OnClick = [this](fw::Object* s) { QsFecProcPresuClick(s); };
  RdgOpcPresup->OnClick = [this](fw::Object* s) { RdgOpcPresupClick(s); };
  BitBtnClear->OnClick = [this](fw::Object* s) { BitBtnClearClick(s); };
  EdtFecPCxp->OnKeyPress = [this](fw::Object* s, char16_t& key) { EdtFecPCxpKeyPress(s, key); };
  BitBtnSave->OnClick = [this](fw::Object* s) { BitBtnSaveClick(s); };
  MemInfo->OnChange = [this](fw::Object* s) { MemInfoChange(s); };
}

TFrmNmWsinc::~TFrmNmWsinc() { DestroyComponents(); }

void TFrmNmWsinc::FormCreate(fw::Object* sender) {
  diagnostics::TrzDevLog& devLog = *entry::DtmNmWsinc->grzDevLog;
  devLog.Add(u"Entra a : TFrmNmWsinc.FormCreate").GuardarLog(u"");
  if (host::gStNombProg.empty()) host::gStNombProg = u"QNmWsinc";
  // The host passes the user and the password in these positions. The
  // password's is masked whatever the start got: the host's command line
  // may carry another one, or one the start was not given.
  devLog.Add(u"ParamStr(5)" + diagnostics::MaskPassword(os::CommandLineArgument(5), host::gStParPas));
  devLog.Add(u"ParamStr(6)" + diagnostics::MaskAlways(os::CommandLineArgument(6)));
  devLog.Add(host::gStNombProg).GuardarLog(u"");
  QSDBQbe1->SetDataset(entry::DtmNmWsinc->QryNulo);
  TFrmFormaProcesos::FormCreate(sender);
  devLog.Add(u"pasa el inherited").GuardarLog(u"");
  // Only the accounting tab shows; hiding the designed active page makes
  // accounting the active one.
  TbsContabilidad->SetTabShown(true);
  TbsCxp->SetTabShown(false);
  TbsPresupuesto->SetTabShown(false);
  RdgServicio->SetChosenItem(0);
}

void TFrmNmWsinc::RdgServicioClick(fw::Object*) {
  const int service = RdgServicio->ChosenItem();
  if (service < 0 || service > 2) return;
  TbsContabilidad->SetTabShown(service == 0);
  TbsCxp->SetTabShown(service == 1);
  TbsPresupuesto->SetTabShown(service == 2);
}

void TFrmNmWsinc::RdgOperacionClick(fw::Object*) { HabilitarControles(RdgOperacion->ChosenItem() == 0); }
void TFrmNmWsinc::RdgOpcCxPClick(fw::Object*) { HabilitarControlCxP(RdgOpcCxP->ChosenItem() == 0); }
void TFrmNmWsinc::RdgOpcPresupClick(fw::Object*) { HabilitarControlPres(RdgOpcPresup->ChosenItem() == 0); }

namespace {
fw::Color Fill(bool on) { return on ? fw::kWhite : fw::clActiveBorder; }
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
  EdtFeciNIC->SetBackground(Fill(pBoActivar));
  EdtFecFINA->SetBackground(Fill(pBoActivar));
  EdtNumDoc->SetBackground(Fill(pBoActivar));
  EdtTOP_CODI->SetBackground(Fill(pBoActivar));
  EdtComprobante->SetBackground(Fill(!pBoActivar));
}

void TFrmNmWsinc::HabilitarControlCxP(bool pBoActivar) {
  EdtFecPCxp->SetEnabled(pBoActivar);
  CmbTipCxP->SetEnabled(pBoActivar);
  EdtCompCxP->SetEnabled(!pBoActivar);
  EdtTipOpCxp->SetEnabled(pBoActivar);
  EdtNumDocCxP->SetEnabled(pBoActivar);
  EdtFecPCxp->SetBackground(Fill(pBoActivar));
  CmbTipCxP->SetBackground(Fill(pBoActivar));
  EdtCompCxP->SetBackground(Fill(!pBoActivar));
  EdtTipOpCxp->SetBackground(Fill(pBoActivar));
  EdtNumDocCxP->SetBackground(Fill(pBoActivar));
}

void TFrmNmWsinc::HabilitarControlPres(bool pBoActivar) {
  EdtCompPresup->SetEnabled(!pBoActivar);
  EdtFecProcPres->SetEnabled(pBoActivar);
  QsFecProcPresu->SetEnabled(pBoActivar);
  EdtCompPresup->SetBackground(Fill(!pBoActivar));
  EdtFecProcPres->SetBackground(Fill(pBoActivar));
}

// The picker says "Unknown", exactly so, when no day was picked.
void TFrmNmWsinc::QsFchFecInicClick(fw::Object*) {
  if (QsFchFecInic->DateText != u"Unknown") EdtFeciNIC->SetText(QsFchFecInic->DateText);
}

void TFrmNmWsinc::QsFchFecFinaClick(fw::Object*) {
  if (QsFchFecFina->DateText != u"Unknown") EdtFecFINA->SetText(QsFchFecFina->DateText);
}

void TFrmNmWsinc::QsFecProcPresuClick(fw::Object*) {
  if (QsFecProcPresu->DateText != u"Unknown") EdtFecProcPres->SetText(QsFecProcPresu->DateText);
}

void TFrmNmWsinc::EdtFecPCxpKeyPress(fw::Object*, char16_t& Key) {
  if (!((Key >= u'0' && Key <= u'9') || Key == 8)) Key = 0;
}

void TFrmNmWsinc::BitBtnClearClick(fw::Object*) { MemInfo->Lines().Clear(); }

// A line the ANSI code page cannot hold would be saved as "?": then the
// whole file goes as UTF-8 with a byte-order mark, so nothing is lost.
void TFrmNmWsinc::BitBtnSaveClick(fw::Object*) {
  if (!Exportar->Run()) return;
  const auto& lines = MemInfo->Lines().Items();
  const bool ansi = std::all_of(lines.begin(), lines.end(), [](const String& l) { return os::FitsAnsiCodePage(l); });
  os::WriteTextFile(Exportar->FileName, lines, ansi ? os::Encoding::Ansi : os::Encoding::Utf8);
}

// What came of a call left unanswered, when it comes: a line that names it,
// then what the run would have written of it. A known outcome ends the
// doubt about the request.
void TFrmNmWsinc::DCOMCnctionLateAnswer(const fw::LateAnswer& answer) {
  const std::optional<remote::LateResponse> r = remote::ReadLateResponse(answer);
  if (!r) return;
  const fw::VariantArray& elements = r->request.Array();
  const String call = u" - Respuesta tardía de la llamada que se dejó de esperar el " +
                         fw::DateTimeToText(answer.leftAt) + u": ";
  if (r->failure) {
    try {
      std::rethrow_exception(r->failure);
    } catch (const fw::CallOutcomeUnknown& e) {
      Add(*this, T() + call + e.Message() + u"; no se sabe si el comprobante quedó " + DoneWord(r->kind));
      return;
    } catch (...) {
      Add(*this, T() + call + fw::MessageOf(r->failure));
    }
    FDoubts.Forget(r->kind, elements);
    return;
  }
  Add(*this, T() + call + (r->result == 0 ? u"proceso terminado exitosamente" : u"proceso terminado con errores"));
  String log;
  try {
    log = remote::ResponseLog(r->response);
  } catch (const fw::Exception& e) {
    log = e.Message();
  }
  Add(*this, log);
  if (r->result != 0 && (r->kind == RequestKind::InsertarCxP || r->kind == RequestKind::InsertarPresup))
    Add(*this, u"Error al ejecutar el proceso: " + r->error);
  FDoubts.Forget(r->kind, elements);
}

// The whole text is empty exactly when the memo has no line.
void TFrmNmWsinc::MemInfoChange(fw::Object*) { BitBtnSave->SetEnabled(!MemInfo->IsEmpty()); }

void TFrmNmWsinc::ValidarDatosContabilidad() {
  if (EdtNumDoc->Text().empty()) throw fw::Exception(u"Por favor seleccione un nùmero de documento");
  if (EdtFeciNIC->Text().empty()) throw fw::Exception(u"Por favor seleccione una fecha inicial");
  if (EdtFecFINA->Text().empty()) throw fw::Exception(u"Por favor seleccione una fecha final");
  const auto initial = static_cast<std::int64_t>(fw::TextToDate(EdtFeciNIC->Text()));
  const auto final_ = static_cast<std::int64_t>(fw::TextToDate(EdtFecFINA->Text()));
  if (final_ < initial) throw fw::Exception(u"La fecha inicial no puede ser mayor a la fecha final");
}

void TFrmNmWsinc::ValidarDatosCxP() {
  if (fw::Trim(EdtFecPCxp->Text()).empty()) {
    EdtFecPCxp->SetFocus();
    throw fw::Exception(u"Por favor asigne una fecha de proceso");
  }
  if (fw::Trim(EdtTipOpCxp->Text()).empty()) throw fw::Exception(u"Por favor asigne el tipo de operación");
  if (fw::Trim(EdtNumDocCxP->Text()).empty()) throw fw::Exception(u"Por favor asigne el número de documento");
  try {
    (void)fw::TextToInteger(EdtNumDocCxP->Text());  // sent as text; only its form is checked
  } catch (const fw::Exception&) {
    throw fw::Exception(u"El número de documento debe ser de tipo numérico");
  }
}

void TFrmNmWsinc::BitBtnAceptaClick(fw::Object*) {
  if (FRunning) return;
  FRunning = true;
  struct Fin {
    bool& running;
    ~Fin() { running = false; }
  } fin{FRunning};
  switch (RdgServicio->ChosenItem()) {
    case 0:
      if (RdgOperacion->ChosenItem() == 0) {
        ValidarDatosContabilidad();
        InsertarContable(*this);
      } else {
        RunCancel(*this, kAnularContable);
      }
      break;
    case 1:
      if (RdgOpcCxP->ChosenItem() == 0) {
        ValidarDatosCxP();
        RunPostWithErrorText(*this, kInsertarCxP);
      } else {
        RunCancel(*this, kAnularCxP);
      }
      break;
    case 2:
      if (RdgOpcPresup->ChosenItem() == 0) {
        if (EdtFecProcPres->Text().empty()) throw fw::Exception(u"Por favor asigne la fecha de proceso");
        RunPostWithErrorText(*this, kInsertarPresup);
      } else {
        RunCancel(*this, kAnularPresup);
      }
      break;
    default:
      break;  // no service chosen: nothing happens
  }
}

}  // namespace screen
