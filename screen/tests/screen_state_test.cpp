// The screen's controls as only the models show them: the components and
// their places, the frame, the order of a peer's changes, the names screen
// readers get, the handlers called with what a person cannot give. What a
// person sees and does runs on both faces (screen_suite.cpp).
#include <filesystem>
#include <functional>

#include "entry/datamodule/DNmWsinc.h"
#include "platform/os.h"
#include "screen/tests/HeadlessScreen.h"

namespace screen::testing {
namespace {

class ScreenState : public HeadlessScreen {};

TEST_F(ScreenState, ComponentsInDeclarationOrderWithTheirKindsAndPlaces) {
  struct Caso {
    const char16_t* nombre;
    const char16_t* padre;
    bool (*esDeSuClase)(fw::TComponent*);
  };
  auto radio = [](fw::TComponent* c) { return dynamic_cast<fw::TRadioGroup*>(c) != nullptr; };
  auto grupo = [](fw::TComponent* c) { return dynamic_cast<fw::TGroupBox*>(c) != nullptr; };
  auto etiqueta = [](fw::TComponent* c) { return dynamic_cast<fw::TLabel*>(c) != nullptr; };
  auto edit = [](fw::TComponent* c) { return dynamic_cast<fw::TEdit*>(c) != nullptr; };
  auto combo = [](fw::TComponent* c) { return dynamic_cast<fw::TComboBox*>(c) != nullptr; };
  auto fecha = [](fw::TComponent* c) { return dynamic_cast<host::TQsFecha*>(c) != nullptr; };
  auto hoja = [](fw::TComponent* c) { return dynamic_cast<fw::TTabSheet*>(c) != nullptr; };
  auto boton = [](fw::TComponent* c) {
    return dynamic_cast<fw::TButton*>(c) != nullptr && dynamic_cast<host::TQsFecha*>(c) == nullptr;
  };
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
  int anterior = -1;
  for (const auto& c : casos) {
    SCOPED_TRACE(fw::ToUtf8(c.nombre));
    int indice = -1;
    for (int i = 0; i < f->ComponentCount(); ++i)
      if (f->Components(i)->Name() == c.nombre) indice = i;
    ASSERT_GE(indice, 0);
    EXPECT_GT(indice, anterior);
    anterior = indice;
    auto* control = dynamic_cast<fw::TControl*>(f->Components(indice));
    ASSERT_TRUE(control);
    EXPECT_TRUE(c.esDeSuClase(control));
    ASSERT_TRUE(control->Parent());
    EXPECT_EQ(control->Parent()->Name(), c.padre);
  }
}

TEST_F(ScreenState, LabelsNameTheirFieldsAndTheLogIsReadOnly) {
  EXPECT_EQ(fw::clActiveBorder, fw::SystemColor(10));
  EXPECT_EQ(fw::clWhite, fw::Rgb(255, 255, 255));
  const std::pair<fw::TLabel*, fw::TWinControl*> etiquetas[] = {
      {f->Label1, f->EdtFeciNIC},  {f->Label2, f->EdtFecFINA},      {f->Label3, f->EdtTOP_CODI},
      {f->Label4, f->EdtNumDoc},   {f->Label5, f->EdtComprobante},  {f->Label6, f->CmbTipo},
      {f->Label7, f->EdtFecPCxp},  {f->Label8, f->EdtCompPresup},   {f->Label9, f->EdtTipOpCxp},
      {f->Label10, f->EdtCompCxP}, {f->Label11, f->CmbTipCxP},      {f->Label12, f->EdtNumDocCxP},
  };
  for (const auto& [l, campo] : etiquetas) {
    SCOPED_TRACE(fw::ToUtf8(l->Name()));
    EXPECT_EQ(l->FocusControl(), campo);
    // The label stands at the left of its field, on its row.
    EXPECT_LT(l->Left() + l->Width(), campo->Left() + 1);
    EXPECT_LT(std::abs(l->Top() - campo->Top()), 8);
  }
  EXPECT_EQ(f->RdgServicio->Columns(), 3);
  EXPECT_TRUE(f->MemInfo->ReadOnly());
  EXPECT_EQ(f->MemInfo->ScrollBars(), fw::TScrollStyle::Both);
}

TEST_F(ScreenState, FormAndFrame) {
  EXPECT_EQ(f->Caption(), u"FrmNmWsinc");
  EXPECT_EQ(f->FontName(), u"Tahoma");
  EXPECT_EQ(f->ClientWidth(), 776);
  EXPECT_EQ(f->ClientHeight(), 556);
  EXPECT_EQ(f->NotasBrelca->TituloForma, u"Interfaz contable Zelto webservice");
  EXPECT_EQ(f->DCOMCnction->ServerName, u"QNmWsinc.QNmWsincDmr");
  EXPECT_FALSE(f->DCOMCnction->ServerGUID.empty());
  EXPECT_FALSE(f->QSDBQbe1->Visible);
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
  EXPECT_LT(f->PageControl1->Top() + f->PageControl1->Height(), f->MemInfo->Top() + 1);
  EXPECT_LE(f->MemInfo->Top() + f->MemInfo->Height(), f->ScBFrm->Height());
  // The memo follows the width of the working area and keeps its height.
  const int ancho = f->MemInfo->Width(), alto = f->MemInfo->Height();
  f->CambiarTamano(900, 600);
  EXPECT_EQ(f->MemInfo->Width(), ancho + 124);
  EXPECT_EQ(f->MemInfo->Height(), alto);
}

// A person always has a service chosen; with none, the tabs stay as they are.
TEST_F(ScreenState, NoServiceChosenLeavesTheTabsAsTheyAre) {
  f->RdgServicio->SetItemIndex(-1);
  f->RdgServicioClick(f->RdgServicio);
  EXPECT_EQ(face.Screen().Tabs(u"PageControl1"), std::vector<String>{u"Contabilidad"});
  EXPECT_EQ(f->PageControl1->ActivePage(), f->TbsContabilidad);
}

// Enabled state is set before any colour, so a peer never shows a field in
// the colour of the other layout.
TEST_F(ScreenState, EnabledStatesComeBeforeColours) {
  struct Registro : fw::ControlPeer {
    Registro(std::vector<fw::Change>* log) : log(log) {}
    void Changed(fw::Change what) override {
      if (what == fw::Change::Enabled || what == fw::Change::Color) log->push_back(what);
    }
    fw::THandle Handle() const override { return 0; }
    std::vector<fw::Change>* log;
  };
  std::vector<fw::Change> log;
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
    log.clear();
    habilitar();
    ASSERT_FALSE(log.empty());
    auto primerColor = std::find(log.begin(), log.end(), fw::Change::Color);
    EXPECT_EQ(std::find(primerColor, log.end(), fw::Change::Enabled), log.end());
  }
}

// What a screen reader announces for each control the user can reach: every
// one has a name, the value of a combo is never taken for it.
TEST_F(ScreenState, EveryControlTheUserReachesHasAName) {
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
  std::function<void(fw::TWinControl&)> todos = [&](fw::TWinControl& padre) {
    for (int i = 0; i < padre.ControlCount(); ++i) {
      fw::TControl* c = padre.Controls(i);
      if (auto* w = dynamic_cast<fw::TWinControl*>(c)) {
        // A page control is announced by its tabs' captions.
        if (w->TabStop() && !dynamic_cast<fw::TPageControl*>(w)) {
          EXPECT_FALSE(fw::AccessibleNameOf(*w).empty()) << fw::ToUtf8(w->Name());
        }
        todos(*w);
      }
    }
  };
  todos(*f);
}

// --- Date pickers and the key filter -----------------------------------------

// The picker says "Unknown" when closed without a day; any other text, one
// differing only in letter case or empty included, replaces the box's.
TEST_F(ScreenState, AnyPickerTextButExactlyUnknownReplacesTheBox) {
  struct Par {
    host::TQsFecha* picker;
    fw::TEdit* caja;
    std::function<void(fw::TObject*)> handler;
  };
  TFrmNmWsinc* form = f;
  const Par pares[] = {{f->QsFchFecInic, f->EdtFeciNIC, [form](fw::TObject* s) { form->QsFchFecInicClick(s); }},
                       {f->QsFchFecFina, f->EdtFecFINA, [form](fw::TObject* s) { form->QsFchFecFinaClick(s); }},
                       {f->QsFecProcPresu, f->EdtFecProcPres,
                        [form](fw::TObject* s) { form->QsFecProcPresuClick(s); }}};
  for (const auto& p : pares) {
    SCOPED_TRACE(fw::ToUtf8(p.picker->Name()));
    p.caja->SetText(u"14/07/2024");
    ui.pickAnswers.push_back(std::nullopt);
    p.picker->Click();
    EXPECT_EQ(p.picker->Fecha, u"Unknown");
    EXPECT_EQ(p.caja->Text(), u"14/07/2024");
    for (const char16_t* texto : {u"unknown", u"UNKNOWN", u"Unknown ", u""}) {
      p.picker->Fecha = texto;
      p.handler(p.picker);
      EXPECT_EQ(p.caja->Text(), texto);
    }
  }
  EXPECT_TRUE(ui.errors.empty());
}

// The filter itself, for keys the models never type: digits and backspace
// pass, everything else is nulled.
TEST_F(ScreenState, TheKeyFilterPassesDigitsAndBackspaceOnly) {
  for (char16_t k = 0; k < 0x200; ++k) {
    char16_t key = k;
    f->EdtFecPCxpKeyPress(f->EdtFecPCxp, key);
    EXPECT_EQ(key, (k >= u'0' && k <= u'9') || k == 8 ? k : 0) << static_cast<int>(k);
  }
}

// --- Clear and save -----------------------------------------------------------

TEST_F(ScreenState, AnEmptyLineStillMakesTextToSave) {
  f->BitBtnClear->Click();
  EXPECT_FALSE(f->BitBtnSave->Enabled());
  f->MemInfo->Lines().Add(u"");  // its line break
  EXPECT_TRUE(f->BitBtnSave->Enabled());
}

// Windows' own dialog refuses a folder that does not exist; the models' save
// reaches the error handler.
TEST_F(ScreenState, SavingIntoAMissingFolderReachesTheErrorHandler) {
  namespace fs = std::filesystem;
  const fs::path carpeta = fs::temp_directory_path() / "vzsave-no-existe";
  fs::remove_all(carpeta);
  f->MemInfo->Lines().Add(u"uno");
  ui.saveAnswers.push_back((carpeta / "x.txt").u16string());
  f->BitBtnSave->Click();
  EXPECT_EQ(ui.errors.size(), 1u);
  EXPECT_FALSE(fs::exists(carpeta));
  EXPECT_EQ(f->MemInfo->Lines().Items(), std::vector<String>{u"uno"});
}

}  // namespace
}  // namespace screen::testing

namespace screen::testing {
namespace {

TEST(ScreenWithoutDataModule, WithoutTheDataModuleTheFormIsNotMade) {
  fw::HeadlessUi ui;
  fw::ScopedUi scope(ui);
  ASSERT_EQ(entry::DtmNmWsinc, nullptr);
  EXPECT_THROW(fw::Application().CreateForm(screen::FrmNmWsinc), fw::Exception);
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
}

}  // namespace
}  // namespace screen::testing
