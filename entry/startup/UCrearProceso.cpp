#include "entry/startup/UCrearProceso.h"

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "remote/ServerIdentity.h"
#include "entry/startup/SepararParametros.h"
#include "framework/components.h"
#include "framework/convert.h"
#include "screen/UNmWsinc.h"

namespace entry {

host::TFrmFormaProcesos* FrmProceso = nullptr;

namespace {

void CrearProceso() {
  // A host that starts again without stopping, or after a start whose form
  // failed, would otherwise leave the earlier objects behind.
  Terminar();
  fw::Application().CreateForm(DtmNmWsinc);
  fw::Application().CreateForm(screen::FrmNmWsinc);
  FrmProceso = screen::FrmNmWsinc;
}

}  // namespace

fw::THandle Iniciar(fw::THandle handleTareas, const TextosInicio& t) {
  using namespace host;
  gHandleTareas = handleTareas;
  fw::Application().SetHandle(gHandleTareas);

  gStParSrv = t.servidor;
  gStParUsu = t.usuario;
  gStParPas = t.password;
  gStParEmp = t.empresa;
  gStParHpv = t.parametros;
  gStAliasCnx = t.aliasCnx;
  if (!fw::Trim(gStParHpv).empty()) SepararParametros(gStParHpv);
  gStProtocolo = t.protocolo;

  gStServerGUID = kServerGUID;
  gStServerName = kServerName;
  gStServerGUIDNet = kServerGUIDNet;
  gStServerNameNet = kServerNameNet;
  gStPublicKeyToken = kPublicKeyToken;

  // version;date. Without a ";" the whole text is the version and the date
  // is empty; a further ";" stays in the date.
  const auto semicolon = t.versionCliente.find(u';');
  gStVersionCliente = t.versionCliente.substr(0, semicolon);
  gStFechaCliente = semicolon == String::npos ? String() : t.versionCliente.substr(semicolon + 1);

  CrearProceso();
  return FrmProceso->Handle();
}

void Terminar() {
  screen::TFrmNmWsinc* form = screen::FrmNmWsinc;
  TDtmNmWsinc* dataModule = DtmNmWsinc;
  screen::FrmNmWsinc = nullptr;
  FrmProceso = nullptr;
  DtmNmWsinc = nullptr;
  if (form) form->Close();
  // A stop that comes while one of the form's handlers waits (in the remote
  // call or a message box) frees the objects once that handler returns.
  fw::WhenIdle([form, dataModule] {
    delete form;
    delete dataModule;
    host::ReleaseServers();
  });
}

namespace {
void AlLog(const String& linea) noexcept {
  try {
    if (DtmNmWsinc && DtmNmWsinc->grzDevLog) DtmNmWsinc->grzDevLog->Add(linea).GuardarLog(u"");
  } catch (...) {
  }
}
}  // namespace

void RegistrarFalla(StringView pStExport, StringView pStMensaje) noexcept {
  AlLog(u"Error en " + String(pStExport) + u": " + String(pStMensaje));
}

void Trazar(const String& linea) {
  fw::WhenIdle([linea] { AlLog(linea); });
}

// Without a form the resize calls have nothing to act on.
void CambiarTamano(int ancho, int alto) {
  if (FrmProceso) FrmProceso->CambiarTamano(ancho, alto);
}

void CambiarTamanoTexto(StringView ancho, StringView alto) {
  const int w = fw::StrToInt(ancho);
  const int h = fw::StrToInt(alto);
  CambiarTamano(w, h);
}

void CambiarAltura(int alto) {
  if (FrmProceso) FrmProceso->CambiarAltura(alto);
}

}  // namespace entry
