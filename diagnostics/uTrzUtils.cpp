#include "diagnostics/uTrzUtils.h"

#include <vector>

#include "framework/exception.h"
#include "framework/strings.h"
#include "platform/os.h"

namespace diagnostics {

namespace {

// Every character up to and including the last separator; empty when the
// path has none. Windows takes "/" as a separator too.
String CarpetaDe(StringView ruta) {
  const auto pos = ruta.find_last_of(u"\\/");
  return pos == StringView::npos ? String() : String(ruta.substr(0, pos + 1));
}

void CrearCarpetaDe(StringView ruta) {
  const String carpeta = CarpetaDe(ruta);
  // A failure shows in the write that follows.
  if (!carpeta.empty() && !os::FolderExists(carpeta)) os::CreateFolders(carpeta);
}

}  // namespace

String RutaCarpetaEspecial(int pInCsidl, bool pBoCrear) {
  if (pInCsidl != kCsidlLocalAppData) return String();
  return os::LocalAppDataFolder(pBoCrear);
}

String RutaDatosUsuario(StringView pStSubRuta, bool pBoCrearCarpeta) {
  const String base = RutaCarpetaEspecial(kCsidlLocalAppData, false);
  // Without the folder the sub-path alone would name the root of the drive
  // or, with its leading "\\", a network share.
  if (base.empty()) return String();
  if (pStSubRuta.empty()) return base;
  String ruta = base + u"\\" + String(pStSubRuta);
  if (pBoCrearCarpeta) CrearCarpetaDe(ruta);
  return ruta;
}

String RutaProducto(StringView pStNombre) {
  return RutaDatosUsuario(u"\\Quorvane\\Brelca\\" + String(pStNombre), true);
}

namespace {

String RutaCompleta(StringView pStRuta, bool pBoRutaUsuario) {
  String ruta(pStRuta);
  if (pBoRutaUsuario) {
    const String base = RutaDatosUsuario(u"", true);
    if (base.empty())
      throw fw::Exception(u"No se encuentra la carpeta local de datos de aplicación del usuario para guardar \"" +
                          ruta + u"\"");
    ruta = base + u"\\" + ruta;
  }
  CrearCarpetaDe(ruta);
  return ruta;
}

}  // namespace

String GuardarTextoArchivo(StringView pStTexto, StringView pStRuta, bool pBoUTF8, bool pBoRutaUsuario,
                           bool pBoAnexar) {
  const String ruta = RutaCompleta(pStRuta, pBoRutaUsuario);
  std::vector<String> lineas;
  os::Encoding codificacion = os::Encoding::Ansi;
  if (pBoAnexar && os::FileExists(ruta)) {
    os::TextFile previo = os::ReadTextFile(ruta);
    if (!previo.lines.empty()) {
      // Kept lines keep their encoding; with none, the default one.
      codificacion = previo.encoding;
      // The kept lines, one CR and the new text, split again: the new lines
      // follow after exactly one empty line.
      String texto;
      for (const String& l : previo.lines) texto += l + u"\r\n";
      texto += u'\r';
      texto += pStTexto;
      lineas = fw::SplitLines(texto);
    }
  }
  if (lineas.empty()) lineas = fw::SplitLines(pStTexto);
  os::WriteTextFile(ruta, lineas, pBoUTF8 ? os::Encoding::Utf8 : codificacion);
  return ruta;
}

String GuardarBytesArchivo(std::string_view pBytes, StringView pStRuta, bool pBoRutaUsuario) {
  const String ruta = RutaCompleta(pStRuta, pBoRutaUsuario);
  os::WriteFileBytes(ruta, pBytes);
  return ruta;
}

bool EnEntornoDesarrollo() {
  if (os::DebuggerAttached()) return true;
  const String inspector = u"Object Inspector";
  return os::TopLevelWindowExists(u"TAppBuilder", nullptr) &&
         os::TopLevelWindowExists(u"TPropertyInspector", &inspector);
}

}  // namespace diagnostics
