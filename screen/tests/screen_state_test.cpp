// The screen's controls as only the models show them: the components and
// their places, the frame, the order of a peer's changes, the names screen
// readers get, the handlers called with what a person cannot give. What a
// person sees and does runs on both faces (screen_suite.cpp).
#include <filesystem>
#include <functional>

#include "entry/datamodule/DNmWsinc.h"
#include "framework/accessible_name.h"
#include "platform/os.h"
#include "screen/tests/headless_screen.h"

namespace screen::tests {
using namespace testkit;
namespace {

class ScreenState : public HeadlessScreen {};

TEST_F(ScreenState, ComponentsInDeclarationOrderWithTheirKindsAndPlaces) {
  struct Case {
    const char16_t* name;
    const char16_t* parent;
    bool (*ofItsClass)(fw::Component*);
  };
  auto radio = [](fw::Component* c) { return dynamic_cast<fw::RadioGroup*>(c) != nullptr; };
  auto group = [](fw::Component* c) { return dynamic_cast<fw::GroupBox*>(c) != nullptr; };
  auto label = [](fw::Component* c) { return dynamic_cast<fw::Label*>(c) != nullptr; };
  auto edit = [](fw::Component* c) { return dynamic_cast<fw::EditBox*>(c) != nullptr; };
  auto combo = [](fw::Component* c) { return dynamic_cast<fw::ComboBox*>(c) != nullptr; };
  auto date = [](fw::Component* c) { return dynamic_cast<host::TQsFecha*>(c) != nullptr; };
  auto sheet = [](fw::Component* c) { return dynamic_cast<fw::TabSheet*>(c) != nullptr; };
  auto button = [](fw::Component* c) {
    return dynamic_cast<fw::PushButton*>(c) != nullptr && dynamic_cast<host::TQsFecha*>(c) == nullptr;
  };
  const Case cases[] = {
      {u"MemInfo", u"ScBFrm", [](fw::Component* c) { return dynamic_cast<fw::Memo*>(c) != nullptr; }},
      {u"RdgServicio", u"ScBFrm", radio},
      {u"PageControl1", u"ScBFrm", [](fw::Component* c) { return dynamic_cast<fw::PageControl*>(c) != nullptr; }},
      {u"TbsContabilidad", u"PageControl1", sheet},
      {u"TbsCxp", u"PageControl1", sheet},
      {u"RdgOperacion", u"TbsContabilidad", radio},
      {u"GroupBox1", u"TbsContabilidad", group},
      {u"QsFchFecInic", u"GroupBox1", date},
      {u"Label1", u"GroupBox1", label},
      {u"Label2", u"GroupBox1", label},
      {u"QsFchFecFina", u"GroupBox1", date},
      {u"EdtFeciNIC", u"GroupBox1", edit},
      {u"EdtFecFINA", u"GroupBox1", edit},
      {u"GroupBox2", u"TbsContabilidad", group},
      {u"Label3", u"GroupBox2", label},
      {u"Label4", u"GroupBox2", label},
      {u"Label5", u"GroupBox2", label},
      {u"Label6", u"GroupBox2", label},
      {u"EdtTOP_CODI", u"GroupBox2", edit},
      {u"EdtNumDoc", u"GroupBox2", edit},
      {u"EdtComprobante", u"GroupBox2", edit},
      {u"CmbTipo", u"GroupBox2", combo},
      {u"RdgOpcCxP", u"TbsCxp", radio},
      {u"GroupBox3", u"TbsCxp", group},
      {u"Label7", u"GroupBox3", label},
      {u"EdtFecPCxp", u"GroupBox3", edit},
      {u"GroupBox4", u"TbsCxp", group},
      {u"Label11", u"GroupBox4", label},
      {u"EdtCompCxP", u"GroupBox4", edit},
      {u"CmbTipCxP", u"GroupBox4", combo},
      {u"Label10", u"GroupBox4", label},
      {u"TbsPresupuesto", u"PageControl1", sheet},
      {u"RdgOpcPresup", u"TbsPresupuesto", radio},
      {u"GroupBox5", u"TbsPresupuesto", group},
      {u"EdtFecProcPres", u"GroupBox5", edit},
      {u"QsFecProcPresu", u"GroupBox5", date},
      {u"GroupBox6", u"TbsPresupuesto", group},
      {u"EdtCompPresup", u"GroupBox6", edit},
      {u"Label8", u"GroupBox6", label},
      {u"Label9", u"GroupBox4", label},
      {u"EdtTipOpCxp", u"GroupBox4", edit},
      {u"BitBtnClear", u"PnlOkCancel", button},
      {u"BitBtnSave", u"PnlOkCancel", button},
      {u"EdtNumDocCxP", u"GroupBox4", edit},
      {u"Label12", u"GroupBox4", label},
  };
  int previous = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(fw::ToUtf8(c.name));
    int index = -1;
    for (int i = 0; i < f->ComponentCount(); ++i)
      if (f->Components(i)->Name() == c.name) index = i;
    ASSERT_GE(index, 0);
    EXPECT_GT(index, previous);
    previous = index;
    auto* control = dynamic_cast<fw::Control*>(f->Components(index));
    ASSERT_TRUE(control);
    EXPECT_TRUE(c.ofItsClass(control));
    ASSERT_TRUE(control->Parent());
    EXPECT_EQ(control->Parent()->Name(), c.parent);
  }
}

TEST_F(ScreenState, LabelsNameTheirFieldsAndTheLogIsReadOnly) {
  EXPECT_EQ(fw::clActiveBorder, fw::SystemColor(10));
  EXPECT_EQ(fw::kWhite, fw::Rgb(255, 255, 255));
  const std::pair<fw::Label*, fw::WindowedControl*> labels[] = {
      {f->Label1, f->EdtFeciNIC},  {f->Label2, f->EdtFecFINA},      {f->Label3, f->EdtTOP_CODI},
      {f->Label4, f->EdtNumDoc},   {f->Label5, f->EdtComprobante},  {f->Label6, f->CmbTipo},
      {f->Label7, f->EdtFecPCxp},  {f->Label8, f->EdtCompPresup},   {f->Label9, f->EdtTipOpCxp},
      {f->Label10, f->EdtCompCxP}, {f->Label11, f->CmbTipCxP},      {f->Label12, f->EdtNumDocCxP},
  };
  for (const auto& [l, field] : labels) {
    SCOPED_TRACE(fw::ToUtf8(l->Name()));
    EXPECT_EQ(l->NamedField(), field);
    // The label stands at the left of its field, on its row.
    EXPECT_LT(l->Left() + l->Width(), field->Left() + 1);
    EXPECT_LT(std::abs(l->Top() - field->Top()), 8);
  }
  EXPECT_EQ(f->RdgServicio->Columns(), 3);
  EXPECT_TRUE(f->MemInfo->ReadOnly());
  EXPECT_EQ(f->MemInfo->ScrollBarsShown(), fw::ScrollBars::Both);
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
  const int width = f->MemInfo->Width(), height = f->MemInfo->Height();
  f->CambiarTamano(900, 600);
  EXPECT_EQ(f->MemInfo->Width(), width + 124);
  EXPECT_EQ(f->MemInfo->Height(), height);
}

// A person always has a service chosen; with none, the tabs stay as they are.
TEST_F(ScreenState, NoServiceChosenLeavesTheTabsAsTheyAre) {
  f->RdgServicio->SetChosenItem(-1);
  f->RdgServicioClick(f->RdgServicio);
  EXPECT_EQ(face.Screen().Tabs(u"PageControl1"), std::vector<String>{u"Contabilidad"});
  EXPECT_EQ(f->PageControl1->ActivePage(), f->TbsContabilidad);
}

// Enabled state is set before any colour, so a peer never shows a field in
// the colour of the other layout.
TEST_F(ScreenState, EnabledStatesComeBeforeColours) {
  struct ChangeLog : fw::ControlPeer {
    ChangeLog(std::vector<fw::Change>* log) : log(log) {}
    void Changed(fw::Change what) override {
      if (what == fw::Change::Enabled || what == fw::Change::Background) log->push_back(what);
    }
    fw::NativeHandle Handle() const override { return 0; }
    std::vector<fw::Change>* log;
  };
  std::vector<fw::Change> log;
  for (fw::Control* c : std::initializer_list<fw::Control*>{
           f->EdtFeciNIC, f->EdtFecFINA, f->EdtNumDoc, f->EdtTOP_CODI, f->QsFchFecInic, f->QsFchFecFina,
           f->EdtComprobante, f->CmbTipo, f->EdtFecPCxp, f->CmbTipCxP, f->EdtCompCxP, f->EdtTipOpCxp,
           f->EdtNumDocCxP, f->EdtCompPresup, f->EdtFecProcPres, f->QsFecProcPresu})
    c->AttachPeer(std::make_unique<ChangeLog>(&log));
  TFrmNmWsinc* form = f;
  const std::function<void()> methods[] = {[form] { form->HabilitarControles(false); },
                                           [form] { form->HabilitarControlCxP(false); },
                                           [form] { form->HabilitarControlPres(false); }};
  for (const auto& enable : methods) {
    log.clear();
    enable();
    ASSERT_FALSE(log.empty());
    auto firstColour = std::find(log.begin(), log.end(), fw::Change::Background);
    EXPECT_EQ(std::find(firstColour, log.end(), fw::Change::Enabled), log.end());
  }
}

// What a screen reader announces for each control the user can reach: every
// one has a name, the value of a combo is never taken for it.
TEST_F(ScreenState, EveryControlTheUserReachesHasAName) {
  const struct {
    fw::Control* control;
    const char16_t* name;
  } cases[] = {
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
  for (const auto& c : cases) EXPECT_EQ(fw::AccessibleNameOf(*c.control), c.name) << fw::ToUtf8(c.control->Name());
  std::function<void(fw::WindowedControl&)> all = [&](fw::WindowedControl& parent) {
    for (int i = 0; i < parent.ChildCount(); ++i) {
      fw::Control* c = parent.Child(i);
      if (auto* w = dynamic_cast<fw::WindowedControl*>(c)) {
        // A page control is announced by its tabs' captions.
        if (w->TabStop() && !dynamic_cast<fw::PageControl*>(w)) {
          EXPECT_FALSE(fw::AccessibleNameOf(*w).empty()) << fw::ToUtf8(w->Name());
        }
        all(*w);
      }
    }
  };
  all(*f);
}

// --- Date pickers and the key filter -----------------------------------------

// The picker says "Unknown" when closed without a day; any other text, one
// differing only in letter case or empty included, replaces the box's.
TEST_F(ScreenState, AnyPickerTextButExactlyUnknownReplacesTheBox) {
  struct Pair {
    host::TQsFecha* picker;
    fw::EditBox* box;
    std::function<void(fw::Object*)> handler;
  };
  TFrmNmWsinc* form = f;
  const Pair pairs[] = {{f->QsFchFecInic, f->EdtFeciNIC, [form](fw::Object* s) { form->QsFchFecInicClick(s); }},
                       {f->QsFchFecFina, f->EdtFecFINA, [form](fw::Object* s) { form->QsFchFecFinaClick(s); }},
                       {f->QsFecProcPresu, f->EdtFecProcPres,
                        [form](fw::Object* s) { form->QsFecProcPresuClick(s); }}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(fw::ToUtf8(p.picker->Name()));
    p.box->SetText(u"14/07/2024");
    ui.pickAnswers.push_back(std::nullopt);
    p.picker->Click();
    EXPECT_EQ(p.picker->DateText, u"Unknown");
    EXPECT_EQ(p.box->Text(), u"14/07/2024");
    for (const char16_t* text : {u"unknown", u"UNKNOWN", u"Unknown ", u""}) {
      p.picker->DateText = text;
      p.handler(p.picker);
      EXPECT_EQ(p.box->Text(), text);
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
  const fs::path folder = fs::temp_directory_path() / "vzsave-no-existe";
  fs::remove_all(folder);
  f->MemInfo->Lines().Add(u"uno");
  ui.saveAnswers.push_back((folder / "x.txt").u16string());
  f->BitBtnSave->Click();
  EXPECT_EQ(ui.errors.size(), 1u);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(f->MemInfo->Lines().Items(), std::vector<String>{u"uno"});
}

}  // namespace
}  // namespace screen::tests

namespace screen::tests {
namespace {

TEST(ScreenWithoutDataModule, WithoutTheDataModuleTheFormIsNotMade) {
  fw::HeadlessUi ui;
  fw::ScopedUi scope(ui);
  ASSERT_EQ(entry::DtmNmWsinc, nullptr);
  EXPECT_THROW(fw::Application().CreateOwned(screen::FrmNmWsinc), fw::Exception);
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
}

}  // namespace
}  // namespace screen::tests
