#include "screen/UNmWsinc.h"

#include "entry/DNmWsinc.h"
#include "entry/ServerIdentity.h"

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
  if (host::gStNombProg.empty()) host::gStNombProg = u"QNmWsinc";
  QSDBQbe1->SetDataset(entry::DtmNmWsinc->QryNulo);
  TFrmFormaProcesos::FormCreate(sender);
}

}  // namespace screen
