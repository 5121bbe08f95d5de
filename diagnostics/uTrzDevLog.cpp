#include "diagnostics/uTrzDevLog.h"

#include <algorithm>
#include <iterator>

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
  OlvidarContenido();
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
  const String escrita = GuardarBytesArchivo(Contenido(), ruta, rutaUsuario);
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
  OlvidarContenido();
  if (HayLog())
    FlstLOG.SetText(FlstLOG.Text() + u"\r" + String(pTexto));
  else
    FlstLOG.SetText(pTexto);
  return AddBreak();
}

namespace {

void AnexarLinea(std::string& contenido, StringView linea) {
  const std::size_t desde = contenido.size();
  contenido.resize(desde + linea.size() * fw::kUtf8Max + 2);
  const std::size_t n = fw::EncodeUtf8(linea, contenido.data() + desde);
  contenido[desde + n] = '\r';
  contenido[desde + n + 1] = '\n';
  contenido.resize(desde + n + 2);
}

}  // namespace

const std::string& TrzDevLog::Contenido() {
  const std::vector<String>& lineas = FlstLOG.Items();
  if (FContenido.empty()) FContenido = "\xEF\xBB\xBF";
  // Room for the new lines as ASCII, which most are: one allocation.
  std::size_t ascii = FContenido.size();
  for (std::size_t i = FCodificadas; i < lineas.size(); ++i) ascii += lineas[i].size() + 2;
  if (ascii > FContenido.capacity()) FContenido.reserve(std::max(ascii, 2 * FContenido.capacity()));
  for (; FCodificadas < lineas.size(); ++FCodificadas) {
    const String& entrada = lineas[FCodificadas];
    // An entry with breaks inside is as many lines of the file as the split
    // of the log's text gives it.
    if (entrada.find_first_of(u"\r\n") == String::npos) {
      AnexarLinea(FContenido, entrada);
    } else {
      for (const String& linea : fw::SplitAtBreaks(entrada)) AnexarLinea(FContenido, linea);
    }
  }
  return FContenido;
}

void TrzDevLog::OlvidarContenido() {
  FContenido.clear();
  FCodificadas = 0;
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
namespace {
constexpr char16_t kMascara[] = u"********";
constexpr std::size_t kLargoMascara = std::size(kMascara) - 1;
}  // namespace

String OcultarClave(StringView pStTexto, StringView pStClave) {
  String texto(pStTexto);
  if (pStClave.empty()) return texto;
  for (std::size_t at = texto.find(pStClave); at != String::npos; at = texto.find(pStClave, at + kLargoMascara))
    texto.replace(at, pStClave.size(), kMascara);
  return texto;
}

String OcultarSiempre(StringView pStTexto) { return pStTexto.empty() ? String() : String(kMascara); }

}  // namespace diagnostics
