#include "screen/UNmWsinc.h"

#include <algorithm>
#include <vector>

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "framework/exception.h"
#include "framework/strings.h"
#include "platform/os.h"
#include "remote/server_identity.h"

namespace screen {

TFrmNmWsinc* FrmNmWsinc = nullptr;

namespace {

using fw::String;

using fw::Place;

fw::RadioGroup* OperationGroup(fw::Component* owner, const char16_t* name, fw::WindowedControl* sheet) {
  auto* g = Place<fw::RadioGroup>(owner, name, sheet, 4, 4, 170, 110);
  g->SetCaption(u"Operación a Efectuar");
  g->SetItems({u"Insertar Comprobante", u"Anular Comprobante"});
  g->SetChosenItem(0);
  return g;
}

fw::EditBox* MakeEdit(fw::Component* owner, const char16_t* name, fw::WindowedControl* parent, int l, int t, int w,
                      int maxLength = 0) {
  auto* e = Place<fw::EditBox>(owner, name, parent, l, t, w, 21);
  e->SetMaxLength(maxLength);
  return e;
}

fw::Label* MakeLabel(fw::Component* owner, const char16_t* name, fw::WindowedControl* parent, int l, int t, int w,
                     const char16_t* caption) {
  auto* label = Place<fw::Label>(owner, name, parent, l, t, w, 13);
  label->SetCaption(caption);
  return label;
}

constexpr char16_t kOperationTypeHint[] = u"Validar el tipo de operaciòn en ZGnToper de Zelto";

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
  Label1 = MakeLabel(this, u"Label1", GroupBox1, 12, 31, 40, u"Inicial");
  Label2 = MakeLabel(this, u"Label2", GroupBox1, 12, 71, 40, u"Final");
  QsFchFecFina = Place<host::TQsFecha>(this, u"QsFchFecFina", GroupBox1, 164, 67, 23, 23);
  QsFchFecFina->SetHint(u"Fecha");
  EdtFeciNIC = MakeEdit(this, u"EdtFeciNIC", GroupBox1, 56, 28, 104, 10);
  EdtFecFINA = MakeEdit(this, u"EdtFecFINA", GroupBox1, 56, 68, 104, 10);
  GroupBox2 = Place<fw::GroupBox>(this, u"GroupBox2", TbsContabilidad, 386, 4, width - 8 - 390, 110);
  GroupBox2->SetCaption(u"Datos Adicionales");
  Label3 = MakeLabel(this, u"Label3", GroupBox2, 8, 31, 104, u"Tipo de Operación");
  Label4 = MakeLabel(this, u"Label4", GroupBox2, 8, 71, 104, u"Núm. de Documento");
  Label5 = MakeLabel(this, u"Label5", GroupBox2, 196, 31, 70, u"Comprobante");
  Label6 = MakeLabel(this, u"Label6", GroupBox2, 196, 71, 70, u"Tipo");
  EdtTOP_CODI = MakeEdit(this, u"EdtTOP_CODI", GroupBox2, 116, 28, 72, 10);
  EdtTOP_CODI->SetHint(kOperationTypeHint);
  EdtNumDoc = MakeEdit(this, u"EdtNumDoc", GroupBox2, 116, 68, 72);
  EdtComprobante = MakeEdit(this, u"EdtComprobante", GroupBox2, 270, 28, 84, 10);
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
  Label7 = MakeLabel(this, u"Label7", GroupBox3, 12, 31, 44, u"Proceso");
  EdtFecPCxp = MakeEdit(this, u"EdtFecPCxp", GroupBox3, 60, 28, 104, 10);
  GroupBox4 = Place<fw::GroupBox>(this, u"GroupBox4", TbsCxp, 386, 4, width - 8 - 390, 110);
  GroupBox4->SetCaption(u"Datos Adicionales");
  Label11 = MakeLabel(this, u"Label11", GroupBox4, 196, 71, 70, u"Tipo");
  EdtCompCxP = MakeEdit(this, u"EdtCompCxP", GroupBox4, 270, 28, 84, 10);
  EdtCompCxP->SetHint(kOperationTypeHint);
  EdtCompCxP->SetEnabled(false);
  EdtCompCxP->SetBackground(fw::clActiveBorder);
  CmbTipCxP = Place<fw::ComboBox>(this, u"CmbTipCxP", GroupBox4, 270, 68, 84, 21);
  CmbTipCxP->SetItems({u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros"});
  CmbTipCxP->SetChosenItem(0);
  Label10 = MakeLabel(this, u"Label10", GroupBox4, 196, 31, 70, u"Comprobante");

  // Budget.
  TbsPresupuesto = sheet(u"TbsPresupuesto", u"Presupuesto");
  RdgOpcPresup = OperationGroup(this, u"RdgOpcPresup", TbsPresupuesto);
  GroupBox5 = Place<fw::GroupBox>(this, u"GroupBox5", TbsPresupuesto, 180, 4, 200, 110);
  GroupBox5->SetCaption(u"Fecha de Proceso");
  EdtFecProcPres = MakeEdit(this, u"EdtFecProcPres", GroupBox5, 16, 28, 104, 10);
  QsFecProcPresu = Place<host::TQsFecha>(this, u"QsFecProcPresu", GroupBox5, 124, 27, 23, 23);
  GroupBox6 = Place<fw::GroupBox>(this, u"GroupBox6", TbsPresupuesto, 386, 4, width - 8 - 390, 110);
  GroupBox6->SetCaption(u"Datos Adicionales");
  EdtCompPresup = MakeEdit(this, u"EdtCompPresup", GroupBox6, 82, 28, 104);
  EdtCompPresup->SetEnabled(false);
  EdtCompPresup->SetBackground(fw::clActiveBorder);
  Label8 = MakeLabel(this, u"Label8", GroupBox6, 8, 31, 70, u"Comprobante");

  // Accounts payable, the rest.
  Label9 = MakeLabel(this, u"Label9", GroupBox4, 8, 31, 104, u"Tipo de Operación");
  EdtTipOpCxp = MakeEdit(this, u"EdtTipOpCxp", GroupBox4, 116, 28, 72);

  // The log buttons, at the right of the button panel.
  const int right = PnlOkCancel->Width();
  const fw::Anchors atRight{false, true, true, false};
  BitBtnClear = Place<fw::PushButton>(this, u"BitBtnClear", PnlOkCancel, right - 216, 9, 100, 28);
  BitBtnClear->SetCaption(u"Limpiar Log");
  BitBtnClear->SetAnchors(atRight);
  BitBtnSave = Place<fw::PushButton>(this, u"BitBtnSave", PnlOkCancel, right - 108, 9, 100, 28);
  BitBtnSave->SetCaption(u"Guardar Log");
  BitBtnSave->SetAnchors(atRight);

  EdtNumDocCxP = MakeEdit(this, u"EdtNumDocCxP", GroupBox4, 116, 68, 72);
  Label12 = MakeLabel(this, u"Label12", GroupBox4, 8, 71, 104, u"Núm. Documento");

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
  if (devLog.DebugMode()) {
    const String line = os::CommandLineText();
    const std::vector<String> args = fw::SplitCommandLine(line);
    devLog.Add(u"ParamStr(5)" + diagnostics::TracedArgument(line, 5, host::gStParPas));
    devLog.Add(u"ParamStr(6)" + diagnostics::MaskAlways(args.size() > 6 ? args[6] : String()));
  }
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

// The whole text is empty exactly when the memo has no line.
void TFrmNmWsinc::MemInfoChange(fw::Object*) { BitBtnSave->SetEnabled(!MemInfo->IsEmpty()); }

}  // namespace screen
