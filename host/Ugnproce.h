// What the plug-in uses from the host's process-form package: the globals of
// the start parameters and the base class of process forms.
#pragma once

#include <memory>

#include "framework/fields.h"
#include "framework/forms.h"
#include "framework/menus.h"
#include "framework/panes.h"
#include "framework/pictures.h"
#include "framework/save_dialog.h"
#include "framework/strings.h"
#include "host/OBrelcaOPR.h"

namespace host {

using fw::String;

// --- Globals written by the start ------------------------------------------
extern fw::NativeHandle gHandleTareas;
extern String gStProtocolo, gStAliasCnx, gStParSrv, gStParUsu, gStParPas, gStParEmp, gStParHpv;
extern String gStVersionCliente, gStFechaCliente;
extern String gStServerGUID, gStServerName, gStServerGUIDNet, gStServerNameNet, gStPublicKeyToken;
// The extra parameters, split. Whoever puts a new list here frees the old one.
extern std::unique_ptr<fw::StringList> gSlParams;
// The program name; the process form fills it when the host left it empty.
extern String gStNombProg;

// The notes component of the top band: the screen's title.
class Notes : public fw::Component {
 public:
  using Component::Component;
  String TituloForma;
};

// The base class of process forms: the frame (title band, scroll box with
// the working area, button panel, progress and status panels, main menu) and
// the connection, save dialog and query-by-example components.
class TFrmFormaProcesos : public fw::Form {
 public:
  explicit TFrmFormaProcesos(fw::Component* owner);
  ~TFrmFormaProcesos() override;

  // The base creation handler; a derived form's handler calls it as its
  // inherited step.
  virtual void FormCreate(fw::Object* sender);
  // Resize the form's client area (width and height, or height alone).
  void CambiarTamano(int width, int height);
  void CambiarAltura(int height);

  // Frame.
  Notes* NotasBrelca;
  fw::Panel* PnlTitulo;
  fw::Label* LblTitulo;
  fw::Image* ImgLogo;
  fw::ScrollBox* ScBFrm;
  fw::Panel* PnlOkCancel;
  fw::PushButton* BitBtnAcepta;
  fw::PushButton* BitBtnAyuda;
  fw::PushButton* BitBtnCancela;
  fw::Panel* PnlProgreso;
  fw::Panel* PnlEstado;
  fw::MainMenu* MnuPrincipal;
  // Non-visual.
  ServerConnection* DCOMCnction;
  TQSDBQbe* QSDBQbe1;
  fw::SaveDialog* Exportar;
};

}  // namespace host
