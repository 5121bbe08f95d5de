#include "entry/datamodule/DNmWsinc.h"

#include "diagnostics/uTrzDevLog.h"
#include "diagnostics/uTrzUtils.h"

namespace entry {

TDtmNmWsinc* DtmNmWsinc = nullptr;

namespace {
using host::FieldType;

host::FieldDefinition Def(const char16_t* name, FieldType type, int size, bool required, bool fixed) {
  return {name, type, size, required, fixed};
}
}  // namespace

TDtmNmWsinc::TDtmNmWsinc(fw::Component* owner) : TDataModule(owner) {
  SetName(u"DtmNmWsinc");
  QryNulo = fw::Make<host::ClientDataset>(this, u"QryNulo");
  QryNulo->Command = u"SELECT * FROM NM_MOVSE\r\n";
  QryNulo->SQL.Add(u"SELECT * FROM NM_MOVSE");
  QryNulo->Provider = u"DtsPNulo";
  QryNulo->MainTable = u"NM_MOVSE";
  QryNulo->AuditFields = true;
  QryNulo->Company = 0;
  QryNulo->ConnectionName = u"FrmNmWsinc.DCOMCnction";
  QryNulo->StoreDefs = true;
  using T = FieldType;
  QryNulo->FieldDefinitions = {
      Def(u"ACT_USUA", T::String, 8, true, true),   Def(u"ACT_HORA", T::DateTime, 0, true, false),
      Def(u"ACT_ESTA", T::String, 1, true, true),   Def(u"COD_EMPR", T::Integer16, 0, true, false),
      Def(u"FEC_PROC", T::DateTime, 0, true, false), Def(u"COD_CONC", T::Integer16, 0, true, false),
      Def(u"CUE_CODI", T::String, 16, true, false), Def(u"COD_CCOS", T::String, 15, false, false),
      Def(u"ARB_SUCU", T::Integer32, 0, false, false), Def(u"ARB_CSUC", T::String, 15, false, false),
      Def(u"ARB_PROY", T::Integer32, 0, false, false), Def(u"ARB_CPRO", T::String, 15, false, false),
      Def(u"ARB_AREA", T::Integer32, 0, false, false), Def(u"ARB_CARE", T::String, 15, false, false),
      Def(u"TIP_APLI", T::String, 2, true, true),   Def(u"COD_TERC", T::Double, 0, false, false),
      Def(u"VAL_TRAN", T::Double, 0, false, false),  Def(u"NAT_TRAN", T::String, 1, true, true),
      Def(u"MOV_DESC", T::String, 40, false, true), Def(u"MOV_REFE", T::String, 15, false, true),
      Def(u"PRO_NECH", T::Double, 0, false, false),  Def(u"EST_MOVI", T::String, 1, false, true),
      Def(u"EMP_CODI", T::Integer16, 0, false, false), Def(u"VAL_BASE", T::Double, 0, false, false),
      Def(u"TER_CODA", T::String, 40, false, true), Def(u"NRO_DOCU", T::Integer32, 0, false, false),
  };
  OnCreate = [this](fw::Object* sender) { DataModuleCreate(sender); };
}

TDtmNmWsinc::~TDtmNmWsinc() { DestroyComponents(); }

void TDtmNmWsinc::DataModuleCreate(fw::Object*) {
  grzDevLog = new diagnostics::TrzDevLog(this);
  grzDevLog->SetDebugMode(diagnostics::EnEntornoDesarrollo());
  // Sets the file and creates the work folder, in any mode.
  grzDevLog->setRutaArchivo(u"QNmWsinc");
  grzDevLog->Add(u"Ingresa").GuardarLog(u"");
}

}  // namespace entry
