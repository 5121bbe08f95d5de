// What the plug-in uses from the host's process-form package: the globals of
// the start parameters and the base class of process forms.
#pragma once

#include <memory>

#include "framework/forms.h"
#include "framework/strings.h"
#include "host/OBrelcaOPR.h"

namespace host {

using fw::String;

// --- Globals written by the start ------------------------------------------
extern fw::THandle gHandleTareas;
extern String gStProtocolo, gStAliasCnx, gStParSrv, gStParUsu, gStParPas, gStParEmp, gStParHpv;
extern String gStVersionCliente, gStFechaCliente;
extern String gStServerGUID, gStServerName, gStServerGUIDNet, gStServerNameNet, gStPublicKeyToken;
// The extra parameters, split. Whoever puts a new list here frees the old one.
extern std::unique_ptr<fw::TStringList> gSlParams;
// The program name; the process form fills it when the host left it empty.
extern String gStNombProg;

// The notes component of the top band: the screen's title.
class TNotasBrelca : public fw::TComponent {
 public:
  using TComponent::TComponent;
  String TituloForma;
};

// The base class of process forms: the frame (title band, scroll box with
// the working area, button panel, progress and status panels, main menu) and
// the connection, save dialog and query-by-example components.
class TFrmFormaProcesos : public fw::TCustomForm {
 public:
  explicit TFrmFormaProcesos(fw::TComponent* owner);
  ~TFrmFormaProcesos() override;

  // The base creation handler; a derived form's handler calls it as its
  // inherited step.
  virtual void FormCreate(fw::TObject* sender);
  // Resize the form's client area (width and height, or height alone).
  void CambiarTamano(int ancho, int alto);
  void CambiarAltura(int alto);

  // Frame.
  TNotasBrelca* NotasBrelca;
  fw::TPanel* PnlTitulo;
  fw::TLabel* LblTitulo;
  fw::TImage* ImgLogo;
  fw::TScrollBox* ScBFrm;
  fw::TPanel* PnlOkCancel;
  fw::TButton* BitBtnAcepta;
  fw::TButton* BitBtnAyuda;
  fw::TButton* BitBtnCancela;
  fw::TPanel* PnlProgreso;
  fw::TPanel* PnlEstado;
  fw::TMainMenu* MnuPrincipal;
  // Non-visual.
  TDCOMConnection* DCOMCnction;
  TQSDBQbe* QSDBQbe1;
  fw::TSaveDialog* Exportar;
};

}  // namespace host
