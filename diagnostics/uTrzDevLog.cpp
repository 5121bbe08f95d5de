#include "diagnostics/uTrzDevLog.h"

#include "diagnostics/uTrzDateTimeHelper.h"
#include "diagnostics/uTrzUtils.h"
#include "framework/controls.h"
#include "framework/forms.h"
#include "platform/os.h"

namespace diagnostics {

namespace {

// The path with the extension of its file name replaced, or added when the
// name has none.
String CambiarExtension(StringView ruta, StringView extension) {
  const auto pos = ruta.find_last_of(u".\\/:");
  const auto corte = pos != StringView::npos && ruta[pos] == u'.' ? pos : ruta.size();
  return String(ruta.substr(0, corte)) + String(extension);
}

}  // namespace

TrzDevLog::TrzDevLog(fw::TComponent* aOwner) : TComponent(aOwner) {}

TrzDevLog::~TrzDevLog() { DestroyComponents(); }

void TrzDevLog::ConfigurarMenuDebug(fw::TMainMenu* pMainMenu) {
  fw::TMenuItem* raiz = pMainMenu->Items();
  auto* opciones = new fw::TMenuItem(this);
  opciones->SetCaption(u"Opciones");
  raiz->Add(opciones);
  fw::TMenuItem* ultimo = raiz->Items(raiz->Count() - 1);
  auto* debug = new fw::TMenuItem(this);
  debug->SetCaption(u"Debug");
  debug->SetAutoCheck(false);
  debug->SetChecked(false);
  debug->OnClick = [this](fw::TObject* sender) { MenuDebugClick(sender); };
  ultimo->Add(debug);
}

void TrzDevLog::MenuDebugClick(fw::TObject* Sender) {
  auto* item = dynamic_cast<fw::TMenuItem*>(Sender);
  if (!item) return;
  item->SetChecked(!item->Checked());
  SetDebugMode(item->Checked());
}

TrzDevLog& TrzDevLog::CheckDebugRequest() {
  if (fw::Trim(FArchivo).empty()) return *this;
  const String bandera = CambiarExtension(FArchivo, u".bgr");
  if (os::FileExists(bandera)) {
    os::DeleteFile(bandera);  // the request counts even when it stays
    SetDebugMode(true);
  }
  return *this;
}

TrzDevLog& TrzDevLog::setRutaArchivo(StringView pStCodProg) {
  SetArchivo(RutaProducto(u"\\Wrk\\" + fw::Trim(pStCodProg) + u".log"));
  return *this;
}

TrzDevLog& TrzDevLog::ClearLog() {
  FlstLOG.Clear();
  return *this;
}

TrzDevLog& TrzDevLog::Clear() { return ClearLog(); }

TrzDevLog& TrzDevLog::GuardarLog(StringView pStCodProg) {
  if (!FDebugMode || !HayLog()) return *this;
  String ruta;
  bool rutaUsuario = false;
  if (!pStCodProg.empty()) {
    ruta = u"\\Quorvane\\Brelca\\Wrk\\" + fw::Trim(pStCodProg) + u".log";
    rutaUsuario = true;
  } else if (!FArchivo.empty()) {
    ruta = FArchivo;
  } else {
    return *this;
  }
  // Entries without breaks are the file's lines as they stand; only a log
  // with a multi-line entry goes through its text.
  bool multilinea = false;
  for (const String& l : FlstLOG.Items()) {
    char16_t hay = 0;
    for (char16_t c : l) hay |= static_cast<char16_t>(c == u'\r' || c == u'\n');
    if (hay) {
      multilinea = true;
      break;
    }
  }
  const String escrita = multilinea ? GuardarTextoArchivo(Text(), ruta, true, rutaUsuario, false)
                                    : GuardarLineasArchivo(FlstLOG.Items(), ruta, true, rutaUsuario);
  if (rutaUsuario) SetArchivo(escrita);
  return *this;
}

TrzDevLog& TrzDevLog::SetLog(StringView pTexto) { return Add(pTexto); }

TrzDevLog& TrzDevLog::Add(StringView pTexto) {
  if (!FDebugMode) return *this;
  if (!HayLog()) {
    const String fecha = SelloFechaHora(true, true, true);
    switch (FEntorno) {
      case teCliente: FlstLOG.Add(u"[CLI] " + fecha); break;
      case teServidor: FlstLOG.Add(u"[SRV] " + fecha); break;
      default: FlstLOG.Add(fecha); break;
    }
  }
  const String hora = SelloFechaHora(true, false, true);
  switch (FEntorno) {
    case teCliente: FlstLOG.Add(u"[CLI " + hora + u"] " + String(pTexto)); break;
    case teServidor: FlstLOG.Add(u"[SRV " + hora + u"] " + String(pTexto)); break;
    default: FlstLOG.Add(u"[" + hora + u"]" + String(pTexto)); break;
  }
  return *this;
}

TrzDevLog& TrzDevLog::AddBreak() {
  if (FDebugMode) FlstLOG.Add(String());
  return *this;
}

TrzDevLog& TrzDevLog::AttachLog(StringView pTexto) {
  if (!FDebugMode || pTexto.empty()) return *this;
  if (HayLog())
    FlstLOG.SetText(FlstLOG.Text() + u"\r" + String(pTexto));
  else
    FlstLOG.SetText(pTexto);
  return AddBreak();
}

String TrzDevLog::GetLog() const { return FlstLOG.Text(); }

String TrzDevLog::Text() const { return GetLog(); }

bool TrzDevLog::HayLog() const { return FlstLOG.Count() > 0; }

TrzDevLog& TrzDevLog::PrintParams(const fw::TParams* pParams) {
  if (!pParams) return *this;
  Add(u"TParams:");
  for (int i = 0; i < pParams->Count(); ++i) {
    const fw::TParam& p = pParams->Items(i);
    Add(p.name + u" " + p.AsString());
  }
  return *this;
}

TrzDevLog& TrzDevLog::ShowLog() {
  if (FDebugMode && os::FileExists(FArchivo)) os::OpenWithAssociatedProgram(fw::Application().Handle(), FArchivo);
  return *this;
}

// Every occurrence is masked, so an argument that carries the password
// inside it ("/p=secreto") does not show it either.
String OcultarClave(StringView pStTexto, StringView pStClave) {
  String texto(pStTexto);
  if (pStClave.empty()) return texto;
  for (std::size_t at = texto.find(pStClave); at != String::npos; at = texto.find(pStClave, at + 8))
    texto.replace(at, pStClave.size(), u"********");
  return texto;
}

}  // namespace diagnostics
