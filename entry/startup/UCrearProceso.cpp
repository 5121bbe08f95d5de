#include "entry/startup/UCrearProceso.h"

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "entry/startup/parameter_parser.h"
#include "framework/components.h"
#include "framework/convert.h"
#include "remote/server_identity.h"
#include "screen/UNmWsinc.h"

namespace entry {

host::TFrmFormaProcesos* FrmProceso = nullptr;

namespace {

void CrearProceso() {
  // A host that starts again without stopping, or after a start whose form
  // failed, would otherwise leave the earlier objects behind.
  Stop();
  fw::Application().CreateOwned(DtmNmWsinc);
  fw::Application().CreateOwned(screen::FrmNmWsinc);
  FrmProceso = screen::FrmNmWsinc;
}

}  // namespace

fw::NativeHandle Start(fw::NativeHandle tasksWindow, const StartTexts& t) {
  using namespace host;
  gHandleTareas = tasksWindow;
  fw::Application().SetHandle(gHandleTareas);

  gStParSrv = t.server;
  gStParUsu = t.user;
  gStParPas = t.password;
  gStParEmp = t.company;
  gStParHpv = t.parameters;
  gStAliasCnx = t.connectionAlias;
  if (!fw::Trim(gStParHpv).empty()) SepararParametros(gStParHpv);
  gStProtocolo = t.protocol;

  gStServerGUID = remote::kServerGUID;
  gStServerName = remote::kServerName;
  gStServerGUIDNet = remote::kServerGUIDNet;
  gStServerNameNet = remote::kServerNameNet;
  gStPublicKeyToken = remote::kPublicKeyToken;

  // version;date. Without a ";" the whole text is the version and the date
  // is empty; a further ";" stays in the date.
  const auto semicolon = t.clientVersion.find(u';');
  gStVersionCliente = t.clientVersion.substr(0, semicolon);
  gStFechaCliente = semicolon == String::npos ? String() : t.clientVersion.substr(semicolon + 1);

  CrearProceso();
  return FrmProceso->Handle();
}

void Stop() {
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
void AlLog(const String& line) noexcept {
  try {
    if (DtmNmWsinc && DtmNmWsinc->grzDevLog) DtmNmWsinc->grzDevLog->Add(line).GuardarLog(u"");
  } catch (...) {
  }
}
}  // namespace

void RecordFailure(StringView pStExport, StringView pStMessage) noexcept {
  AlLog(u"Error en " + String(pStExport) + u": " + String(pStMessage));
}

void TraceToDevLog(const String& line) {
  fw::WhenIdle([line] { AlLog(line); });
}

// Without a form the resize calls have nothing to act on.
void CambiarTamano(int width, int height) {
  if (FrmProceso) FrmProceso->CambiarTamano(width, height);
}

void ResizeFromTexts(StringView width, StringView height) {
  const int w = fw::TextToInteger(width);
  const int h = fw::TextToInteger(height);
  CambiarTamano(w, h);
}

void CambiarAltura(int height) {
  if (FrmProceso) FrmProceso->CambiarAltura(height);
}

}  // namespace entry
