#include "entry/datamodule/DNmWsinc.h"

#include "diagnostics/uTrzDevLog.h"
#include "diagnostics/uTrzUtils.h"

namespace entry {

TDtmNmWsinc* DtmNmWsinc = nullptr;

namespace {
using host::TFieldType;

host::TFieldDef Def(const char16_t* name, TFieldType type, int size, bool required, bool fixed) {
  return {name, type, size, required, fixed};
}
}  // namespace

TDtmNmWsinc::TDtmNmWsinc(fw::TComponent* owner) : TDataModule(owner) {
  SetName(u"DtmNmWsinc");
  QryNulo = fw::Make<host::TClientDataSet>(this, u"QryNulo");
  QryNulo->CommandText = u"SELECT * FROM NM_MOVSE\r\n";
  QryNulo->SQL.Add(u"SELECT * FROM NM_MOVSE");
  QryNulo->ProviderName = u"DtsPNulo";
  QryNulo->MainTable = u"NM_MOVSE";
  QryNulo->AuditFields = true;
  QryNulo->Company = 0;
  QryNulo->RemoteServerName = u"FrmNmWsinc.DCOMCnction";
  QryNulo->StoreDefs = true;
  using T = TFieldType;
  QryNulo->FieldDefs = {
      Def(u"ACT_USUA", T::String, 8, true, true),   Def(u"ACT_HORA", T::DateTime, 0, true, false),
      Def(u"ACT_ESTA", T::String, 1, true, true),   Def(u"COD_EMPR", T::Smallint, 0, true, false),
      Def(u"FEC_PROC", T::DateTime, 0, true, false), Def(u"COD_CONC", T::Smallint, 0, true, false),
      Def(u"CUE_CODI", T::String, 16, true, false), Def(u"COD_CCOS", T::String, 15, false, false),
      Def(u"ARB_SUCU", T::Integer, 0, false, false), Def(u"ARB_CSUC", T::String, 15, false, false),
      Def(u"ARB_PROY", T::Integer, 0, false, false), Def(u"ARB_CPRO", T::String, 15, false, false),
      Def(u"ARB_AREA", T::Integer, 0, false, false), Def(u"ARB_CARE", T::String, 15, false, false),
      Def(u"TIP_APLI", T::String, 2, true, true),   Def(u"COD_TERC", T::Float, 0, false, false),
      Def(u"VAL_TRAN", T::Float, 0, false, false),  Def(u"NAT_TRAN", T::String, 1, true, true),
      Def(u"MOV_DESC", T::String, 40, false, true), Def(u"MOV_REFE", T::String, 15, false, true),
      Def(u"PRO_NECH", T::Float, 0, false, false),  Def(u"EST_MOVI", T::String, 1, false, true),
      Def(u"EMP_CODI", T::Smallint, 0, false, false), Def(u"VAL_BASE", T::Float, 0, false, false),
      Def(u"TER_CODA", T::String, 40, false, true), Def(u"NRO_DOCU", T::Integer, 0, false, false),
  };
  OnCreate = [this](fw::TObject* sender) { DataModuleCreate(sender); };
}

TDtmNmWsinc::~TDtmNmWsinc() { DestroyComponents(); }

void TDtmNmWsinc::DataModuleCreate(fw::TObject*) {
  grzDevLog = new diagnostics::TrzDevLog(this);
  grzDevLog->SetDebugMode(diagnostics::EnEntornoDesarrollo());
  // Sets the file and creates the work folder, in any mode.
  grzDevLog->setRutaArchivo(u"QNmWsinc");
  grzDevLog->Add(u"Ingresa").GuardarLog(u"");
}

}  // namespace entry
