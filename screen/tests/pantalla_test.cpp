// The screen's controls and their state: what the user sees at start, the
// service and operation switches, the pickers, the key filter, clear and
// save.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "entry/DNmWsinc.h"
#include "platform/os.h"
#include "screen/tests/Pantalla.h"

namespace screen::testing {
namespace {

using fw::TColor;

// Tests the form without its run checks: component order and parents, starting values, layout, the
// service and operation switches, accessible names, date pickers, the digit filter, and clearing
// and saving the log. Most tests act through user-like calls such as UserClick, TypeText and
// Click, and call a handler directly where a user could not produce the case. Dialog answers are
// queued in ui before the click that uses them, and errors that reach the user interface are
// collected there. The Guardar tests add a folder of their own on disk, and the last test builds
// the form without its data module.
class PantallaEstado : public PantallaTest {};

// The order of the table is itself the expectation: each name must be found at a higher component
// index than the one before. Components that are not listed may stand between two rows.
TEST_F(PantallaEstado, ComponentsInDeclarationOrderWithTheirKindsAndPlaces) {
  struct Caso {
    const char16_t* nombre;
    const char16_t* padre;
    // A plain function pointer, so the class tests below must stay lambdas without captures.
    bool (*esDeSuClase)(fw::TComponent*);
  };
  auto radio = [](fw::TComponent* c) { return dynamic_cast<fw::TRadioGroup*>(c) != nullptr; };
  auto grupo = [](fw::TComponent* c) { return dynamic_cast<fw::TGroupBox*>(c) != nullptr; };
  auto etiqueta = [](fw::TComponent* c) { return dynamic_cast<fw::TLabel*>(c) != nullptr; };
  auto edit = [](fw::TComponent* c) { return dynamic_cast<fw::TEdit*>(c) != nullptr; };
  auto combo = [](fw::TComponent* c) { return dynamic_cast<fw::TComboBox*>(c) != nullptr; };
  auto fecha = [](fw::TComponent* c) { return dynamic_cast<host::TQsFecha*>(c) != nullptr; };
  auto hoja = [](fw::TComponent* c) { return dynamic_cast<fw::TTabSheet*>(c) != nullptr; };
  // A TQsFecha is turned away, so a date picker found where an ordinary button is due fails its
  // row.
  auto boton = [](fw::TComponent* c) {
    return dynamic_cast<fw::TButton*>(c) != nullptr && dynamic_cast<host::TQsFecha*>(c) == nullptr;
  };
  // The order is not grouped by parent: Label9 and EdtTipOpCxp belong to GroupBox4 but come after
  // the controls of GroupBox6. Sorting the rows by sheet would break the test.
  const Caso casos[] = {
      {u"MemInfo", u"ScBFrm", [](fw::TComponent* c) { return dynamic_cast<fw::TMemo*>(c) != nullptr; }},
      {u"RdgServicio", u"ScBFrm", radio},
      {u"PageControl1", u"ScBFrm", [](fw::TComponent* c) { return dynamic_cast<fw::TPageControl*>(c) != nullptr; }},
      {u"TbsContabilidad", u"PageControl1", hoja},
      {u"TbsCxp", u"PageControl1", hoja},
      {u"RdgOperacion", u"TbsContabilidad", radio},
      {u"GroupBox1", u"TbsContabilidad", grupo},
      {u"QsFchFecInic", u"GroupBox1", fecha},
      {u"Label1", u"GroupBox1", etiqueta},
      {u"Label2", u"GroupBox1", etiqueta},
      {u"QsFchFecFina", u"GroupBox1", fecha},
      {u"EdtFeciNIC", u"GroupBox1", edit},
      {u"EdtFecFINA", u"GroupBox1", edit},
      {u"GroupBox2", u"TbsContabilidad", grupo},
      {u"Label3", u"GroupBox2", etiqueta},
      {u"Label4", u"GroupBox2", etiqueta},
      {u"Label5", u"GroupBox2", etiqueta},
      {u"Label6", u"GroupBox2", etiqueta},
      {u"EdtTOP_CODI", u"GroupBox2", edit},
      {u"EdtNumDoc", u"GroupBox2", edit},
      {u"EdtComprobante", u"GroupBox2", edit},
      {u"CmbTipo", u"GroupBox2", combo},
      {u"RdgOpcCxP", u"TbsCxp", radio},
      {u"GroupBox3", u"TbsCxp", grupo},
      {u"Label7", u"GroupBox3", etiqueta},
      {u"EdtFecPCxp", u"GroupBox3", edit},
      {u"GroupBox4", u"TbsCxp", grupo},
      {u"Label11", u"GroupBox4", etiqueta},
      {u"EdtCompCxP", u"GroupBox4", edit},
      {u"CmbTipCxP", u"GroupBox4", combo},
      {u"Label10", u"GroupBox4", etiqueta},
      {u"TbsPresupuesto", u"PageControl1", hoja},
      {u"RdgOpcPresup", u"TbsPresupuesto", radio},
      {u"GroupBox5", u"TbsPresupuesto", grupo},
      {u"EdtFecProcPres", u"GroupBox5", edit},
      {u"QsFecProcPresu", u"GroupBox5", fecha},
      {u"GroupBox6", u"TbsPresupuesto", grupo},
      {u"EdtCompPresup", u"GroupBox6", edit},
      {u"Label8", u"GroupBox6", etiqueta},
      {u"Label9", u"GroupBox4", etiqueta},
      {u"EdtTipOpCxp", u"GroupBox4", edit},
      {u"BitBtnClear", u"PnlOkCancel", boton},
      {u"BitBtnSave", u"PnlOkCancel", boton},
      {u"EdtNumDocCxP", u"GroupBox4", edit},
      {u"Label12", u"GroupBox4", etiqueta},
  };
  // Starts below every valid index, so a first component at index 0 passes.
  int anterior = -1;
  for (const auto& c : casos) {
    SCOPED_TRACE(fw::ToUtf8(c.nombre));
    int indice = -1;
    for (int i = 0; i < f->ComponentCount(); ++i)
      if (f->Components(i)->Name() == c.nombre) indice = i;
    // Stops the test when a name is missing, since -1 must not be used as an index further down.
    ASSERT_GE(indice, 0);
    EXPECT_GT(indice, anterior);
    anterior = indice;
    // Components gives the general component type, and a parent can only be asked of a control,
    // hence the cast and the stop if it fails.
    auto* control = dynamic_cast<fw::TControl*>(f->Components(indice));
    ASSERT_TRUE(control);
    EXPECT_TRUE(c.esDeSuClase(control));
    ASSERT_TRUE(control->Parent());
    EXPECT_EQ(control->Parent()->Name(), c.padre);
  }
}

TEST_F(PantallaEstado, WhatTheUserSeesAtStart) {
  // At start the enabled boxes have clWindow. After an operation switch the same boxes are
  // expected in clWhite, so the two colours are not interchangeable in these tests.
  const auto window = fw::clWindow;
  const auto off = fw::clActiveBorder;
  struct Caso {
    fw::TControl* control;
    const char16_t* texto;
    bool habilitado;
    TColor color;
  } casos[] = {
      {f->EdtFeciNIC, u"", true, window},     {f->EdtFecFINA, u"", true, window},
      {f->EdtTOP_CODI, u"", true, window},    {f->EdtNumDoc, u"", true, window},
      {f->EdtComprobante, u"", false, off},   {f->CmbTipo, u"Nomina", true, window},
      {f->EdtFecPCxp, u"", true, window},     {f->EdtTipOpCxp, u"", true, window},
      {f->EdtNumDocCxP, u"", true, window},   {f->EdtCompCxP, u"", false, off},
      {f->CmbTipCxP, u"Nomina", true, window}, {f->EdtFecProcPres, u"", true, window},
      {f->EdtCompPresup, u"", false, off},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(fw::ToUtf8(c.control->Name()));
    EXPECT_EQ(c.control->Text(), c.texto);
    EXPECT_EQ(c.control->Enabled(), c.habilitado);
    EXPECT_EQ(c.control->Color(), c.color);
  }
  EXPECT_EQ(fw::clActiveBorder, fw::SystemColor(10));
  EXPECT_EQ(fw::clWhite, fw::Rgb(255, 255, 255));

  // Limits and hints.
  const std::pair<fw::TEdit*, int> limites[] = {
      {f->EdtFeciNIC, 10}, {f->EdtFecFINA, 10},  {f->EdtTOP_CODI, 10},  {f->EdtNumDoc, 0},
      {f->EdtComprobante, 10}, {f->EdtFecPCxp, 10}, {f->EdtTipOpCxp, 0}, {f->EdtNumDocCxP, 0},
      {f->EdtCompCxP, 10}, {f->EdtFecProcPres, 10}, {f->EdtCompPresup, 0}};
  // A limit of 0 does not mean that nothing can be typed: EdtCompPresup has 0 and takes the eleven
  // digits of check 20, while the ten of 2147483648 just fit in EdtComprobante.
  for (const auto& [e, n] : limites) EXPECT_EQ(e->MaxLength(), n) << fw::ToUtf8(e->Name());
  const String toper = u"Validar el tipo de operaciòn en ZGnToper de Zelto";
  EXPECT_EQ(f->EdtTOP_CODI->Hint(), toper);
  EXPECT_EQ(f->EdtComprobante->Hint(), toper);
  EXPECT_EQ(f->EdtCompCxP->Hint(), toper);
  EXPECT_EQ(f->QsFchFecInic->Hint(), u"Fecha");
  EXPECT_EQ(f->QsFchFecFina->Hint(), u"Fecha");
  EXPECT_EQ(f->QsFecProcPresu->Hint(), u"");

  // Choices.
  const std::vector<String> operaciones{u"Insertar Comprobante", u"Anular Comprobante"};
  for (auto* g : {f->RdgOperacion, f->RdgOpcCxP, f->RdgOpcPresup}) {
    EXPECT_EQ(g->Items(), operaciones);
    EXPECT_EQ(g->ItemIndex(), 0);
    EXPECT_EQ(g->Caption(), u"Operación a Efectuar");
  }
  EXPECT_EQ(f->RdgServicio->Items(), (std::vector<String>{u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"}));
  EXPECT_EQ(f->RdgServicio->ItemIndex(), 0);
  EXPECT_EQ(f->RdgServicio->Columns(), 3);
  EXPECT_EQ(f->CmbTipo->Items(), (std::vector<String>{u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social",
                                                      u"Otros", u"Todos"}));
  // No item is selected although the box shows "Nomina", as the first table expects. CmbTipCxP
  // shows the same text with item 0 selected, so text and index must be checked apart.
  EXPECT_EQ(f->CmbTipo->ItemIndex(), -1);
  EXPECT_EQ(f->CmbTipCxP->Items(),
            (std::vector<String>{u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros"}));
  EXPECT_EQ(f->CmbTipCxP->ItemIndex(), 0);

  // Captions, and the field each label names.
  const std::tuple<fw::TControl*, const char16_t*, fw::TWinControl*> etiquetas[] = {
      {f->Label1, u"Inicial", f->EdtFeciNIC},          {f->Label2, u"Final", f->EdtFecFINA},
      {f->Label3, u"Tipo de Operación", f->EdtTOP_CODI}, {f->Label4, u"Núm. de Documento", f->EdtNumDoc},
      {f->Label5, u"Comprobante", f->EdtComprobante},  {f->Label6, u"Tipo", f->CmbTipo},
      {f->Label7, u"Proceso", f->EdtFecPCxp},          {f->Label8, u"Comprobante", f->EdtCompPresup},
      {f->Label9, u"Tipo de Operación", f->EdtTipOpCxp}, {f->Label10, u"Comprobante", f->EdtCompCxP},
      {f->Label11, u"Tipo", f->CmbTipCxP},             {f->Label12, u"Núm. Documento", f->EdtNumDocCxP},
  };
  // A label may end exactly where its field begins, because 1 is added to the field's left edge: a
  // label ending at 50 passes for a field at 50 and fails for one at 49.
  for (const auto& [l, caption, campo] : etiquetas) {
    EXPECT_EQ(l->Caption(), caption);
    // The cast is unchecked, so only labels may stand in the first column of the table above.
    EXPECT_EQ(static_cast<fw::TLabel*>(l)->FocusControl(), campo) << fw::ToUtf8(caption);
    // The label stands at the left of its field, on its row.
    EXPECT_LT(l->Left() + l->Width(), campo->Left() + 1) << fw::ToUtf8(caption);
    // The tops may differ by up to 7 pixels in either direction, since a label and its field need
    // not be equally high.
    EXPECT_LT(std::abs(l->Top() - campo->Top()), 8) << fw::ToUtf8(caption);
  }
  const std::pair<fw::TControl*, const char16_t*> cajas[] = {
      {f->GroupBox1, u"Fechas"},           {f->GroupBox2, u"Datos Adicionales"},
      {f->GroupBox3, u"Fechas"},           {f->GroupBox4, u"Datos Adicionales"},
      {f->GroupBox5, u"Fecha de Proceso"}, {f->GroupBox6, u"Datos Adicionales"},
      {f->TbsContabilidad, u"Contabilidad"}, {f->TbsCxp, u"Cuentas por Pagar"},
      {f->TbsPresupuesto, u"Presupuesto"}, {f->BitBtnClear, u"Limpiar Log"},
      {f->BitBtnSave, u"Guardar Log"},
  };
  for (const auto& [c, caption] : cajas) EXPECT_EQ(c->Caption(), caption);

  EXPECT_TRUE(f->MemInfo->Lines().Items().empty());
  EXPECT_TRUE(f->MemInfo->ReadOnly());
  EXPECT_EQ(f->MemInfo->ScrollBars(), fw::TScrollStyle::Both);
  EXPECT_TRUE(f->BitBtnClear->Enabled());
  // Saving is possible at start with an empty memo. It is clearing that disables the button, as
  // the Guardar tests show.
  EXPECT_TRUE(f->BitBtnSave->Enabled());
}

TEST_F(PantallaEstado, FormAndFrame) {
  EXPECT_EQ(f->Caption(), u"FrmNmWsinc");
  EXPECT_EQ(f->FontName(), u"Tahoma");
  EXPECT_EQ(f->ClientWidth(), 776);
  EXPECT_EQ(f->ClientHeight(), 556);
  EXPECT_EQ(f->NotasBrelca->TituloForma, u"Interfaz contable Zelto webservice");
  EXPECT_EQ(f->DCOMCnction->ServerName, u"QNmWsinc.QNmWsincDmr");
  EXPECT_FALSE(f->DCOMCnction->ServerGUID.empty());
  EXPECT_FALSE(f->QSDBQbe1->Visible);
  // The dataset comes from the data module, which must therefore exist before the form.
  EXPECT_EQ(f->QSDBQbe1->Dataset(), entry::DtmNmWsinc->QryNulo);
  EXPECT_EQ(host::gStNombProg, u"QNmWsinc");
  EXPECT_EQ(f->BitBtnAyuda->Top(), 56);
  EXPECT_EQ(f->BitBtnCancela->Top(), 63);
  EXPECT_EQ(f->BitBtnClear->Top(), 9);
  EXPECT_EQ(f->BitBtnSave->Top(), 9);
  EXPECT_EQ(f->BitBtnClear->Height(), 28);
  EXPECT_LT(f->BitBtnClear->Left(), f->BitBtnSave->Left());
  EXPECT_LE(f->BitBtnSave->Left() + f->BitBtnSave->Width(), f->PnlOkCancel->Width());
  // Top to bottom: services, pages, memo, all inside the working area.
  EXPECT_LT(f->RdgServicio->Top() + f->RdgServicio->Height(), f->PageControl1->Top() + 1);
  // As with the labels, the added 1 lets the two controls touch but not overlap.
  EXPECT_LT(f->PageControl1->Top() + f->PageControl1->Height(), f->MemInfo->Top() + 1);
  EXPECT_LE(f->MemInfo->Top() + f->MemInfo->Height(), f->ScBFrm->Height());
  // The memo follows the width of the working area and keeps its height.
  const int ancho = f->MemInfo->Width(), alto = f->MemInfo->Height();
  f->CambiarTamano(900, 600);
  // The client width grows from 776 to 900, which is 124, and the memo takes all of it. The height
  // grows from 556 to 600 and the memo ignores it.
  EXPECT_EQ(f->MemInfo->Width(), ancho + 124);
  EXPECT_EQ(f->MemInfo->Height(), alto);
}

// --- Service switch -----------------------------------------------------------

std::vector<bool> Pestanas(TFrmNmWsinc* f) {
  // The sheets are listed in the order of the items in RdgServicio, so position i is the tab for
  // service i.
  return {f->TbsContabilidad->TabVisible(), f->TbsCxp->TabVisible(), f->TbsPresupuesto->TabVisible()};
}

// Contents are put on two sheets, the services are switched back and forth, and both sheets are
// then checked for what was left on them.
TEST_F(PantallaEstado, OnlyTheChosenServicesSheetShowsAndSheetsKeepTheirContents) {
  EXPECT_EQ(f->PageControl1->ActivePage(), f->TbsContabilidad);
  EXPECT_EQ(Pestanas(f), (std::vector<bool>{true, false, false}));

  // The annul operation is chosen first because EdtComprobante is disabled until then.
  f->RdgOperacion->UserClick(1);
  f->EdtComprobante->TypeText(u"77");
  struct Paso {
    int servicio;
    fw::TTabSheet* hoja;
    std::vector<bool> pestanas;
  } pasos[] = {
      {1, f->TbsCxp, {false, true, false}},          {2, f->TbsPresupuesto, {false, false, true}},
      {0, f->TbsContabilidad, {true, false, false}}, {2, f->TbsPresupuesto, {false, false, true}},
      {1, f->TbsCxp, {false, true, false}},          {0, f->TbsContabilidad, {true, false, false}},
  };
  // The steps go through each of the six possible changes between two services except 1 to 2,
  // which is the second step itself, so start and end are both Contabilidad.
  for (const auto& p : pasos) {
    f->RdgServicio->UserClick(p.servicio);
    EXPECT_EQ(f->PageControl1->ActivePage(), p.hoja) << p.servicio;
    EXPECT_EQ(Pestanas(f), p.pestanas) << p.servicio;
    // Service 1 is visited twice, so an "X" is added twice and the box must end with "XX". A sheet
    // that was reset on hiding would show a single one.
    if (p.servicio == 1) f->EdtTipOpCxp->TypeText(u"X");
  }
  EXPECT_EQ(f->RdgOperacion->ItemIndex(), 1);
  EXPECT_EQ(f->EdtComprobante->Text(), u"77");
  EXPECT_TRUE(f->EdtComprobante->Enabled());
  EXPECT_EQ(f->EdtComprobante->Color(), fw::clWhite);
  EXPECT_FALSE(f->EdtFeciNIC->Enabled());
  EXPECT_EQ(f->EdtTipOpCxp->Text(), u"XX");

  // No item chosen: the tabs stay as they are.
  f->RdgServicio->SetItemIndex(-1);
  // The handler is called directly with index -1. The last step left service 0 showing, so that is
  // the state expected to stay.
  f->RdgServicioClick(f->RdgServicio);
  EXPECT_EQ(Pestanas(f), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(f->PageControl1->ActivePage(), f->TbsContabilidad);
}

// --- Operation switch ---------------------------------------------------------

constexpr TColor kGuarda = 0xFFFFFFFFu;  // the control keeps the colour it had

// What one control must look like in both layouts. Its enabled state in the annul layout is the
// opposite of enInsercion, so it needs no field of its own.
struct Campo {
  fw::TControl* control;
  bool enInsercion;  // enabled in the insert layout
  TColor colorInsercion, colorAnulacion;
};

// Goes through the three sheets and switches each one's operation to annul and back twice,
// checking every listed control after each click.
TEST_F(PantallaEstado, OperationSwitchEnablesThenColoursEachSheetsFields) {
  const auto w = fw::clWhite, off = fw::clActiveBorder;
  struct Hoja {
    int servicio;
    fw::TRadioGroup* grupo;
    std::vector<Campo> campos;
  } hojas[] = {
      {0,
       f->RdgOperacion,
       {{f->EdtFeciNIC, true, w, off},
        {f->EdtFecFINA, true, w, off},
        {f->EdtNumDoc, true, w, off},
        {f->EdtTOP_CODI, true, w, off},
        {f->QsFchFecInic, true, kGuarda, kGuarda},
        {f->QsFchFecFina, true, kGuarda, kGuarda},
        {f->EdtComprobante, false, off, w},
        {f->CmbTipo, true, kGuarda, kGuarda}}},
      {1,
       f->RdgOpcCxP,
       {{f->EdtFecPCxp, true, w, off},
        {f->CmbTipCxP, true, w, off},
        {f->EdtCompCxP, false, off, w},
        {f->EdtTipOpCxp, true, w, off},
        {f->EdtNumDocCxP, true, w, off}}},
      {2,
       f->RdgOpcPresup,
       {{f->EdtCompPresup, false, off, w}, {f->EdtFecProcPres, true, w, off}, {f->QsFecProcPresu, true, kGuarda, kGuarda}}},
  };
  for (auto& h : hojas) {
    f->RdgServicio->UserClick(h.servicio);
    std::vector<TColor> inicial;
    // Recorded before any click on this sheet's operation group and in the order of campos, so
    // that inicial[i] belongs to campos[i].
    for (const auto& c : h.campos) inicial.push_back(c.control->Color());
    // Begins with 1 because operation 0 is already chosen at start. The second round shows that a
    // switch does not depend on it being the first.
    for (int operacion : {1, 0, 1, 0}) {
      h.grupo->UserClick(operacion);
      const bool insercion = operacion == 0;
      for (std::size_t i = 0; i < h.campos.size(); ++i) {
        const Campo& c = h.campos[i];
        SCOPED_TRACE(fw::ToUtf8(c.control->Name()) + " operation " + std::to_string(operacion));
        // For EdtComprobante enInsercion is false: at operation 1 insercion is false too, the two
        // are equal, and the box must be enabled. At operation 0 they differ and it must be
        // disabled.
        EXPECT_EQ(c.control->Enabled(), c.enInsercion == insercion);
        const TColor esperado = insercion ? c.colorInsercion : c.colorAnulacion;
        // The pickers and CmbTipo are enabled and disabled without a change of colour, while
        // CmbTipCxP is coloured like the edit boxes.
        EXPECT_EQ(c.control->Color(), esperado == kGuarda ? inicial[i] : esperado);
      }
    }
  }
  // The fields keep their contents through the switches.
  f->RdgServicio->UserClick(0);
  f->EdtNumDoc->TypeText(u"D1");
  f->RdgOperacion->UserClick(1);
  f->RdgOperacion->UserClick(0);
  EXPECT_EQ(f->EdtNumDoc->Text(), u"D1");
}

// Enabled state is set before any colour, so a peer never shows a field in
// the colour of the other layout.
TEST_F(PantallaEstado, EnabledStatesComeBeforeColours) {
  // A peer that draws nothing and only notes the kind of each change. All controls share one log,
  // so the order of changes across different controls can be seen.
  struct Registro : fw::ControlPeer {
    Registro(std::vector<fw::Change>* log) : log(log) {}
    void Changed(fw::Change what) override {
      // Other kinds of change are left out, so that a log that is not empty means an enabled state
      // or a colour did change.
      if (what == fw::Change::Enabled || what == fw::Change::Color) log->push_back(what);
    }
    fw::THandle Handle() const override { return 0; }
    std::vector<fw::Change>* log;
  };
  std::vector<fw::Change> log;
  // The list type is written out because the elements are pointers to different control classes.
  // Each control takes ownership of its own peer.
  for (fw::TControl* c : std::initializer_list<fw::TControl*>{
           f->EdtFeciNIC, f->EdtFecFINA, f->EdtNumDoc, f->EdtTOP_CODI, f->QsFchFecInic, f->QsFchFecFina,
           f->EdtComprobante, f->CmbTipo, f->EdtFecPCxp, f->CmbTipCxP, f->EdtCompCxP, f->EdtTipOpCxp,
           f->EdtNumDocCxP, f->EdtCompPresup, f->EdtFecProcPres, f->QsFecProcPresu})
    c->AttachPeer(std::make_unique<Registro>(&log));
  TFrmNmWsinc* form = f;
  const std::function<void()> metodos[] = {[form] { form->HabilitarControles(false); },
                                           [form] { form->HabilitarControlCxP(false); },
                                           [form] { form->HabilitarControlPres(false); }};
  for (const auto& habilitar : metodos) {
    // Peers are still attached from the earlier method, so the log is emptied to judge each method
    // alone.
    log.clear();
    habilitar();
    // An empty log would pass the search below without proving anything.
    ASSERT_FALSE(log.empty());
    auto primerColor = std::find(log.begin(), log.end(), fw::Change::Color);
    // Looks for an enabled change after the first colour. Enabled, Enabled, Color, Color passes;
    // Enabled, Color, Enabled fails. With no colour at all the range is empty and the expectation
    // holds.
    EXPECT_EQ(std::find(primerColor, log.end(), fw::Change::Enabled), log.end());
  }
}

// What a screen reader announces for each control the user can reach: every
// one has a name, the value of a combo is never taken for it.
TEST_F(PantallaEstado, EveryControlTheUserReachesHasAName) {
  // Shows where names come from: the form gives its title and not its caption FrmNmWsinc,
  // EdtFecProcPres has no label and gives the caption of its group box, and CmbTipo gives "Tipo"
  // and not its text "Nomina".
  const struct {
    fw::TControl* control;
    const char16_t* nombre;
  } casos[] = {
      {f, u"Interfaz contable Zelto webservice"},
      {f->MemInfo, u"Log"},
      {f->RdgServicio, u"Servicio"},
      {f->EdtFecProcPres, u"Fecha de Proceso"},
      {f->QsFchFecInic, u"Fecha"},
      {f->QsFchFecFina, u"Fecha"},
      {f->QsFecProcPresu, u"Fecha"},
      {f->CmbTipo, u"Tipo"},
      {f->CmbTipCxP, u"Tipo"},
      {f->EdtFeciNIC, u"Inicial"},
      {f->EdtNumDoc, u"Núm. de Documento"},
      {f->RdgOperacion, u"Operación a Efectuar"},
  };
  for (const auto& c : casos) EXPECT_EQ(fw::AccessibleNameOf(*c.control), c.nombre) << fw::ToUtf8(c.control->Name());
  // A std::function, because the lambda calls itself and must have a name to capture.
  std::function<void(fw::TWinControl&)> todos = [&](fw::TWinControl& padre) {
    for (int i = 0; i < padre.ControlCount(); ++i) {
      fw::TControl* c = padre.Controls(i);
      // Only windowed controls can hold others or take the focus, so labels are passed over here.
      if (auto* w = dynamic_cast<fw::TWinControl*>(c)) {
        // A page control is announced by its tabs' captions.
        if (w->TabStop() && !dynamic_cast<fw::TPageControl*>(w)) {
          EXPECT_FALSE(fw::AccessibleNameOf(*w).empty()) << fw::ToUtf8(w->Name());
        }
        // Stands outside the tab stop condition, so the walk also goes into containers that are
        // not tab stops and into the page control. Visibility is not asked, so the sheets hidden
        // at the moment are covered too.
        todos(*w);
      }
    }
  };
  todos(*f);
}

// --- Date pickers and the key filter -----------------------------------------

TEST_F(PantallaEstado, PickersFillTheirBoxUnlessTheDateTextIsExactlyUnknown) {
  // Ties a picker to the box it fills, the service whose sheet holds both, and its click handler
  // for direct calls.
  struct Par {
    host::TQsFecha* picker;
    fw::TEdit* caja;
    int servicio;
    std::function<void(fw::TObject*)> handler;
  };
  TFrmNmWsinc* form = f;
  const Par pares[] = {{f->QsFchFecInic, f->EdtFeciNIC, 0, [form](fw::TObject* s) { form->QsFchFecInicClick(s); }},
                       {f->QsFchFecFina, f->EdtFecFINA, 0, [form](fw::TObject* s) { form->QsFchFecFinaClick(s); }},
                       {f->QsFecProcPresu, f->EdtFecProcPres, 2,
                        [form](fw::TObject* s) { form->QsFecProcPresuClick(s); }}};
  for (const auto& p : pares) {
    SCOPED_TRACE(fw::ToUtf8(p.picker->Name()));
    // Brings up the sheet that holds the picker before it is used; the process date picker is on
    // the third.
    f->RdgServicio->UserClick(p.servicio);
    // A picked day, through the picker as the user uses it.
    ui.pickAnswers.push_back(fw::EncodeDate(2024, 7, 14));
    // The answer is queued before the click because the click asks for it at once. The day comes
    // out as day, month, year with leading zeros.
    p.picker->Click();
    EXPECT_EQ(p.caja->Text(), u"14/07/2024");
    // Closed without a day: the picker says "Unknown", the box keeps its text.
    ui.pickAnswers.push_back(std::nullopt);
    p.picker->Click();
    EXPECT_EQ(p.picker->Fecha, u"Unknown");
    EXPECT_EQ(p.caja->Text(), u"14/07/2024");
    // Any other text, one differing only in letter case included, replaces it.
    for (const char16_t* texto : {u"unknown", u"UNKNOWN", u"Unknown ", u""}) {
      // Only the exact text "Unknown" leaves the box alone. "Unknown " with a blank is copied like
      // any other text, and an empty text empties the box.
      p.picker->Fecha = texto;
      // Called directly, because a real click would open the picker again and put its own result
      // in Fecha.
      p.handler(p.picker);
      EXPECT_EQ(p.caja->Text(), texto);
    }
  }
  EXPECT_TRUE(ui.errors.empty());
}

// A picker starts from the date in its box; with none there, from today.
TEST_F(PantallaEstado, PickersStartFromTheDateInTheirBox) {
  // An absent start stands for today. Dates are read day first, so 1/2/2023 is 1 February;
  // impossible dates such as 31/02/2024 and digits without separators count as no date.
  const struct {
    const char16_t* texto;
    std::optional<fw::TDateTime> inicio;
  } casos[] = {
      {u"14/07/2024", fw::EncodeDate(2024, 7, 14)},
      {u"1/2/2023", fw::EncodeDate(2023, 2, 1)},
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u"31/02/2024", std::nullopt},
      {u"14072024", std::nullopt},
  };
  const std::pair<host::TQsFecha*, fw::TEdit*> pares[] = {
      {f->QsFchFecInic, f->EdtFeciNIC}, {f->QsFchFecFina, f->EdtFecFINA}, {f->QsFecProcPresu, f->EdtFecProcPres}};
  for (const auto& [picker, caja] : pares) {
    for (const auto& c : casos) {
      SCOPED_TRACE(fw::ToUtf8(picker->Name() + u" " + c.texto));
      caja->SetText(c.texto);
      ui.pickStarts.clear();
      // Closing without a day keeps the box as it was, so the same row can also check that opening
      // the picker does not alter the text.
      ui.pickAnswers.push_back(std::nullopt);
      picker->Click();
      // Stops before the first element is read if the picker was not opened, or was opened more
      // than once.
      ASSERT_EQ(ui.pickStarts.size(), 1u);
      EXPECT_EQ(ui.pickStarts[0], c.inicio);
      EXPECT_EQ(caja->Text(), c.texto) << "closed without a day";
    }
  }
}

TEST_F(PantallaEstado, ProcessDateKeepsOnlyTypedDigitsUpToTen) {
  f->RdgServicio->UserClick(1);
  fw::TEdit* e = f->EdtFecPCxp;
  e->TypeText(u"05/03-2024 x.");
  // Slashes, dash, blank, letter and full stop are dropped one by one, and the eight digits around
  // them stay.
  EXPECT_EQ(e->Text(), u"05032024");
  // Character 8 is the backspace. It must get through the filter, and it removes the last 4.
  e->TypeChar(8);
  EXPECT_EQ(e->Text(), u"0503202");
  // Seven digits are left, so of the four typed here 4, 5 and 6 fill the box to ten and the 7 is
  // refused by the length limit, not by the filter.
  e->TypeText(u"\t\r4567");
  EXPECT_EQ(e->Text(), u"0503202456");  // the eleventh digit is refused
  // The filter itself: digits and backspace pass, everything else is nulled.
  for (char16_t k = 0; k < 0x200; ++k) {
    // The handler changes the key in place, so it gets a copy and the loop counter stays intact.
    char16_t key = k;
    f->EdtFecPCxpKeyPress(e, key);
    // The range goes past ASCII to show that only 0 to 9 count as digits: the superscript two at
    // 0xB2 is nulled.
    EXPECT_EQ(key, (k >= u'0' && k <= u'9') || k == 8 ? k : 0) << static_cast<int>(k);
  }
}

// --- Clear and save -----------------------------------------------------------

namespace fs = std::filesystem;

// Reads in binary so that line breaks and encoding are compared as stored. A file that cannot be
// opened also gives an empty string, so a test that expects an empty file must check that it
// exists as well.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test an empty folder named after the process, so that test processes running side by
// side do not share files.
class Guardar : public PantallaTest {
 protected:
  Guardar() {
    carpeta_ = fs::temp_directory_path() / ("vzsave" + std::to_string(getpid()));
    // Clears what an earlier process with the same number may have left behind.
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
  }
  ~Guardar() override {
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    fs::remove_all(carpeta_, ec);
  }
  // The file's path as the dialog gives it, and as the test reads it.
  std::pair<String, fs::path> Archivo(const std::string& nombre) {
    fs::path p = carpeta_ / nombre;
    return {p.u16string(), p};
  }
  // Queues the path the save dialog will return. It must be called before the click on the save
  // button.
  void Confirmar(const String& dialogo) { ui.saveAnswers.push_back(dialogo); }

  fs::path carpeta_;
};

TEST_F(Guardar, EmptyMemoAtStartSavesAnEmptyFile) {
  auto [dialogo, nativo] = Archivo("vacio.txt");
  ASSERT_TRUE(f->BitBtnSave->Enabled());
  Confirmar(dialogo);
  f->BitBtnSave->Click();
  EXPECT_EQ(ui.saveDialogsShown, 1);
  EXPECT_TRUE(ui.errors.empty()) << (ui.errors.empty() ? "" : fw::ToUtf8(ui.errors[0]));
  // Needed beside the comparison of bytes, because Bytes returns the same empty string for a
  // missing file.
  EXPECT_TRUE(os::FileExists(dialogo));
  EXPECT_EQ(Bytes(nativo), "");
}

// The button follows the memo's text after a clear, not the number of characters in its lines: one
// empty line is enough to enable it again.
TEST_F(Guardar, ClearDisablesSaveUntilTheNextLine) {
  f->MemInfo->Lines().Add(u"uno");
  EXPECT_TRUE(f->BitBtnSave->Enabled());
  f->BitBtnClear->Click();
  EXPECT_TRUE(f->MemInfo->Lines().Items().empty());
  EXPECT_FALSE(f->BitBtnSave->Enabled());
  f->MemInfo->Lines().Add(u"");  // an empty line still makes text (its line break)
  EXPECT_TRUE(f->BitBtnSave->Enabled());
}

TEST_F(Guardar, CancelledDialogWritesNothing) {
  auto [dialogo, nativo] = Archivo("cancelado.txt");
  f->MemInfo->Lines().Add(u"uno");
  // An empty answer stands for a dialog closed without a file name.
  ui.saveAnswers.push_back(std::nullopt);
  f->BitBtnSave->Click();
  EXPECT_EQ(ui.saveDialogsShown, 1);
  EXPECT_FALSE(os::FileExists(dialogo));
  EXPECT_EQ(f->MemInfo->Lines().Items(), std::vector<String>{u"uno"});
}

TEST_F(Guardar, LinesGoAsAnsiWithCrLfOrAsUtf8WhenAnsiCannotHoldThem) {
  struct Caso {
    // The lines to put in the memo and the exact bytes expected on disk, each line ending in CR
    // LF, the last one included.
    std::vector<String> lineas;
    std::string bytes;
  } casos[] = {
      {{u"Invocación", u"", u"año 2024"}, "Invocaci\xF3n\r\n\r\na\xF1o 2024\r\n"},
      // A character of the server's log that no ANSI page holds: all UTF-8.
      {{u"Invocación", u"nieve \u2603"}, "\xEF\xBB\xBFInvocaci\xC3\xB3n\r\nnieve \xE2\x98\x83\r\n"},
  };
  int n = 0;
  for (const auto& c : casos) {
    auto [dialogo, nativo] = Archivo("log" + std::to_string(n++) + ".txt");
    // Removes the previous row's lines. It also disables the save button, which the lines added
    // next enable again.
    f->BitBtnClear->Click();
    for (const auto& l : c.lineas) f->MemInfo->Lines().Add(l);
    Confirmar(dialogo);
    f->BitBtnSave->Click();
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(Bytes(nativo), c.bytes);
    // Saving must leave the memo itself unchanged.
    EXPECT_EQ(f->MemInfo->Lines().Items(), c.lineas);
  }
}

// Saves the log of a real annul run and reads it back, so it covers whatever lines a run writes
// without listing them here.
TEST_F(Guardar, ARunsLogIsSavedLineForLine) {
  auto [dialogo, nativo] = Archivo("corrida.txt");
  f->RdgOperacion->UserClick(1);
  // Possible only after the switch to annul above, as the box is disabled in the insert layout.
  f->EdtComprobante->TypeText(u"5");
  f->BitBtnAcepta->Click();
  Confirmar(dialogo);
  f->BitBtnSave->Click();
  const auto leido = os::ReadTextFile(dialogo);
  EXPECT_EQ(leido.encoding, os::Encoding::Ansi);
  // Compared with the memo and not with fixed text, so a change in the run's wording does not
  // touch this test.
  EXPECT_EQ(leido.lines, f->MemInfo->Lines().Items());
}

TEST_F(Guardar, AFailedSaveLeavesTheOldFileAndReachesTheErrorHandler) {
  auto [dialogo, nativo] = Archivo("viejo.txt");
  {
    // The stream is a temporary that closes at the end of the statement, so the old contents are
    // on disk before the save begins.
    std::ofstream(nativo, std::ios::binary) << "contenido viejo\r\n";
  }
  // The temporary file beside the target cannot be made: a folder has its
  // name.
  fs::path temporal = nativo;
  // This must be the very name the save uses for its temporary file: the target path, ".tmp" and
  // the process number. With another name nothing blocks the save, it succeeds, and the
  // expectation of one error fails.
  temporal += ".tmp" + std::to_string(getpid());
  ASSERT_TRUE(fs::create_directory(temporal));
  f->MemInfo->Lines().Add(u"nuevo");
  Confirmar(dialogo);
  f->BitBtnSave->Click();
  // Taken away before the checks, as it has done its work once the save has failed.
  fs::remove(temporal);
  EXPECT_EQ(ui.errors.size(), 1u);
  // The old contents must be whole, which holds only if the target is not opened for writing
  // before the new file is complete.
  EXPECT_EQ(Bytes(nativo), "contenido viejo\r\n");
  EXPECT_EQ(f->MemInfo->Lines().Items(), std::vector<String>{u"nuevo"});

  // A folder that does not exist.
  ui.errors.clear();
  // The parent folder is missing, so neither the file nor a temporary one beside it can be made.
  // The errors were emptied above, so one more means this save alone.
  Confirmar((carpeta_ / "no-existe" / "x.txt").u16string());
  f->BitBtnSave->Click();
  EXPECT_EQ(ui.errors.size(), 1u);
}

}  // namespace
}  // namespace screen::testing

namespace screen::testing {
namespace {

// Uses no fixture and sets up its own user interface, since it needs the form's creation to fail.
TEST(PantallaSinModulo, WithoutTheDataModuleTheFormIsNotMade) {
  fw::HeadlessUi ui;
  // Declared after ui and so destroyed before it, which keeps ui alive for as long as the scope
  // refers to it.
  fw::ScopedUi scope(ui);
  // The precondition of the test: a data module left over from an earlier test would let the form
  // be made, so the test stops here instead.
  ASSERT_EQ(entry::DtmNmWsinc, nullptr);
  EXPECT_THROW(fw::Application().CreateForm(screen::FrmNmWsinc), fw::Exception);
  // A failed creation must leave the global pointer null, so that no code takes a half-made form
  // for a real one.
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
}

}  // namespace
}  // namespace screen::testing
