#include "screen/UNmWsinc.h"

#include "diagnostics/uTrzDevLog.h"
#include "entry/DNmWsinc.h"
#include "entry/ServerIdentity.h"
#include "platform/os.h"

namespace screen {

TFrmNmWsinc* FrmNmWsinc = nullptr;

TFrmNmWsinc::TFrmNmWsinc(fw::TComponent* owner) : TFrmFormaProcesos(owner) {
  SetName(u"FrmNmWsinc");
  SetCaption(u"FrmNmWsinc");
  NotasBrelca->TituloForma = u"Interfaz contable Zelto webservice";
  QSDBQbe1->Visible = false;
  DCOMCnction->ServerGUID = entry::kServerGUID;
  DCOMCnction->ServerName = entry::kServerName;
}

TFrmNmWsinc::~TFrmNmWsinc() { DestroyComponents(); }

void TFrmNmWsinc::FormCreate(fw::TObject* sender) {
  diagnostics::TrzDevLog& devLog = *entry::DtmNmWsinc->grzDevLog;
  devLog.Add(u"Entra a : TFrmNmWsinc.FormCreate").GuardarLog(u"");
  if (host::gStNombProg.empty()) host::gStNombProg = u"QNmWsinc";
  // The host passes the user and the password in these positions.
  devLog.Add(u"ParamStr(5)" + diagnostics::OcultarClave(os::CommandLineArgument(5), host::gStParPas));
  devLog.Add(u"ParamStr(6)" + diagnostics::OcultarClave(os::CommandLineArgument(6), host::gStParPas));
  devLog.Add(host::gStNombProg).GuardarLog(u"");
  QSDBQbe1->SetDataset(entry::DtmNmWsinc->QryNulo);
  TFrmFormaProcesos::FormCreate(sender);
  devLog.Add(u"pasa el inherited").GuardarLog(u"");
}

}  // namespace screen
