// The voucher transfer screen.
#pragma once

#include "framework/automation.h"
#include "host/Ugnproce.h"
#include "screen/Dudas.h"

namespace screen {

class TFrmNmWsinc : public host::TFrmFormaProcesos {
 public:
  explicit TFrmNmWsinc(fw::TComponent* owner);
  ~TFrmNmWsinc() override;

  // Components, in the order of the form description.
  fw::TMemo* MemInfo;
  fw::TRadioGroup* RdgServicio;
  fw::TPageControl* PageControl1;
  fw::TTabSheet* TbsContabilidad;
  fw::TTabSheet* TbsCxp;
  fw::TRadioGroup* RdgOperacion;
  fw::TGroupBox* GroupBox1;
  host::TQsFecha* QsFchFecInic;
  fw::TLabel* Label1;
  fw::TLabel* Label2;
  host::TQsFecha* QsFchFecFina;
  fw::TEdit* EdtFeciNIC;
  fw::TEdit* EdtFecFINA;
  fw::TGroupBox* GroupBox2;
  fw::TLabel* Label3;
  fw::TLabel* Label4;
  fw::TLabel* Label5;
  fw::TLabel* Label6;
  fw::TEdit* EdtTOP_CODI;
  fw::TEdit* EdtNumDoc;
  fw::TEdit* EdtComprobante;
  fw::TComboBox* CmbTipo;
  fw::TRadioGroup* RdgOpcCxP;
  fw::TGroupBox* GroupBox3;
  fw::TLabel* Label7;
  fw::TEdit* EdtFecPCxp;
  fw::TGroupBox* GroupBox4;
  fw::TLabel* Label11;
  fw::TEdit* EdtCompCxP;
  fw::TComboBox* CmbTipCxP;
  fw::TLabel* Label10;
  fw::TTabSheet* TbsPresupuesto;
  fw::TRadioGroup* RdgOpcPresup;
  fw::TGroupBox* GroupBox5;
  fw::TEdit* EdtFecProcPres;
  host::TQsFecha* QsFecProcPresu;
  fw::TGroupBox* GroupBox6;
  fw::TEdit* EdtCompPresup;
  fw::TLabel* Label8;
  fw::TLabel* Label9;
  fw::TEdit* EdtTipOpCxp;
  fw::TButton* BitBtnClear;
  fw::TButton* BitBtnSave;
  fw::TEdit* EdtNumDocCxP;
  fw::TLabel* Label12;

  // Event handlers.
  void FormCreate(fw::TObject* sender) override;
  void QsFchFecInicClick(fw::TObject* sender);
  void QsFchFecFinaClick(fw::TObject* sender);
  void BitBtnAceptaClick(fw::TObject* sender);
  void RdgOperacionClick(fw::TObject* sender);
  void RdgServicioClick(fw::TObject* sender);
  void RdgOpcCxPClick(fw::TObject* sender);
  void QsFecProcPresuClick(fw::TObject* sender);
  void RdgOpcPresupClick(fw::TObject* sender);
  void BitBtnClearClick(fw::TObject* sender);
  void EdtFecPCxpKeyPress(fw::TObject* sender, char16_t& Key);
  void BitBtnSaveClick(fw::TObject* sender);
  void MemInfoChange(fw::TObject* sender);
  // The answer of a call whose wait was given up: to the run log.
  void DCOMCnctionLateAnswer(const fw::LateAnswer& answer);

  // The requests sent whose outcome is unknown.
  TDudas& Dudas() { return FDudas; }

  // Insert layout (true) or cancel layout (false) of each sheet.
  void HabilitarControles(bool pBoActivar);
  void HabilitarControlCxP(bool pBoActivar);
  void HabilitarControlPres(bool pBoActivar);

 private:
  // The checks that run before anything else of an insert; each raises
  // fw::Exception at the first one that fails.
  void ValidarDatosContabilidad();
  void ValidarDatosCxP();

  // Set while a press of Accept runs. The remote call waits in a message
  // loop that can deliver a second press; that one must not post again.
  bool FEnProceso = false;
  TDudas FDudas{ArchivoDudas()};
};

extern TFrmNmWsinc* FrmNmWsinc;

}  // namespace screen
