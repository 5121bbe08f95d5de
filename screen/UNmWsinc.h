// The voucher transfer screen.
#pragma once

#include <optional>

#include "framework/automation.h"
#include "framework/containers.h"
#include "framework/fields.h"
#include "host/Ugnproce.h"
#include "screen/doubts.h"
#include "screen/request_kinds.h"

namespace screen {

class TFrmNmWsinc : public host::TFrmFormaProcesos {
 public:
  explicit TFrmNmWsinc(fw::Component* owner);
  ~TFrmNmWsinc() override;

  // Components, in the order of the form description.
  fw::Memo* MemInfo;
  fw::RadioGroup* RdgServicio;
  fw::PageControl* PageControl1;
  fw::TabSheet* TbsContabilidad;
  fw::TabSheet* TbsCxp;
  fw::RadioGroup* RdgOperacion;
  fw::GroupBox* GroupBox1;
  host::TQsFecha* QsFchFecInic;
  fw::Label* Label1;
  fw::Label* Label2;
  host::TQsFecha* QsFchFecFina;
  fw::EditBox* EdtFeciNIC;
  fw::EditBox* EdtFecFINA;
  fw::GroupBox* GroupBox2;
  fw::Label* Label3;
  fw::Label* Label4;
  fw::Label* Label5;
  fw::Label* Label6;
  fw::EditBox* EdtTOP_CODI;
  fw::EditBox* EdtNumDoc;
  fw::EditBox* EdtComprobante;
  fw::ComboBox* CmbTipo;
  fw::RadioGroup* RdgOpcCxP;
  fw::GroupBox* GroupBox3;
  fw::Label* Label7;
  fw::EditBox* EdtFecPCxp;
  fw::GroupBox* GroupBox4;
  fw::Label* Label11;
  fw::EditBox* EdtCompCxP;
  fw::ComboBox* CmbTipCxP;
  fw::Label* Label10;
  fw::TabSheet* TbsPresupuesto;
  fw::RadioGroup* RdgOpcPresup;
  fw::GroupBox* GroupBox5;
  fw::EditBox* EdtFecProcPres;
  host::TQsFecha* QsFecProcPresu;
  fw::GroupBox* GroupBox6;
  fw::EditBox* EdtCompPresup;
  fw::Label* Label8;
  fw::Label* Label9;
  fw::EditBox* EdtTipOpCxp;
  fw::PushButton* BitBtnClear;
  fw::PushButton* BitBtnSave;
  fw::EditBox* EdtNumDocCxP;
  fw::Label* Label12;

  // Event handlers.
  void FormCreate(fw::Object* sender) override;
  void QsFchFecInicClick(fw::Object* sender);
  void QsFchFecFinaClick(fw::Object* sender);
  void BitBtnAceptaClick(fw::Object* sender);
  void RdgOperacionClick(fw::Object* sender);
  void RdgServicioClick(fw::Object* sender);
  void RdgOpcCxPClick(fw::Object* sender);
  void QsFecProcPresuClick(fw::Object* sender);
  void RdgOpcPresupClick(fw::Object* sender);
  void BitBtnClearClick(fw::Object* sender);
  void EdtFecPCxpKeyPress(fw::Object* sender, char16_t& Key);
  void BitBtnSaveClick(fw::Object* sender);
  void MemInfoChange(fw::Object* sender);
  // The answer of a call whose wait was given up: to the run log, a box and
  // the status panel.
  void DCOMCnctionLateAnswer(const fw::LateAnswer& answer);

  // The requests sent whose outcome is unknown.
  Doubts& OpenDoubts() { return FDoubts; }
  // Runs the row's checks of one stage, in their order; raises fw::Exception
  // at the first that fails.
  void RunChecks(const Description& d, Stage stage);

  // Insert layout (true) or cancel layout (false) of each sheet.
  void HabilitarControles(bool pBoActivar);
  void HabilitarControlCxP(bool pBoActivar);
  void HabilitarControlPres(bool pBoActivar);

 private:
  // The checks that run before anything else of the accounting and the
  // accounts-payable insert (their rows' first stage).
  void ValidarDatosContabilidad();
  void ValidarDatosCxP();
  friend std::span<const Description> Descriptions();

  // Set while a press of Accept runs. The remote call waits in a message
  // loop that can deliver a second press; that one must not post again.
  bool FRunning = false;
  Doubts FDoubts{DoubtsFile()};
  // The host's own text of the status panel, taken before the first late
  // answer is told there: a notice goes beside it, never in its place.
  std::optional<String> FHostStatus;
};

extern TFrmNmWsinc* FrmNmWsinc;

}  // namespace screen
