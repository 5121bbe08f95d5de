#include "diagnostics/uTrzUtils.h"

#include <vector>

#include "framework/exception.h"
#include "framework/strings.h"
#include "platform/os.h"

namespace diagnostics {

String FolderOf(StringView path) {
  const auto pos = path.find_last_of(u"\\/");
  return pos == StringView::npos ? String() : String(path.substr(0, pos + 1));
}

namespace {

void CreateFolderOf(StringView path) {
  const String folder = FolderOf(path);
  // A failure shows in the write that follows.
  if (!folder.empty() && !os::IsFolder(folder)) os::CreateFolders(folder);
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
  String path = base + u"\\" + String(pStSubRuta);
  if (pBoCrearCarpeta) CreateFolderOf(path);
  return path;
}

String RutaProducto(StringView pStNombre) {
  return RutaDatosUsuario(u"\\Quorvane\\Brelca\\" + String(pStNombre), true);
}

namespace {

String FullPath(StringView pStRuta, bool pBoRutaUsuario) {
  String path(pStRuta);
  if (pBoRutaUsuario) {
    const String base = RutaDatosUsuario(u"", true);
    if (base.empty())
      throw fw::Exception(u"No se encuentra la carpeta local de datos de aplicación del usuario para guardar \"" +
                          path + u"\"");
    path = base + u"\\" + path;
  }
  CreateFolderOf(path);
  return path;
}

}  // namespace

String GuardarTextoArchivo(StringView pStTexto, StringView pStRuta, bool pBoUTF8, bool pBoRutaUsuario,
                           bool pBoAnexar) {
  const String path = FullPath(pStRuta, pBoRutaUsuario);
  std::vector<String> lines;
  os::Encoding encoding = os::Encoding::Ansi;
  if (pBoAnexar && os::IsFile(path)) {
    os::TextFile previous = os::ReadTextFile(path);
    if (!previous.lines.empty()) {
      // Kept lines keep their encoding; with none, the default one.
      encoding = previous.encoding;
      // The kept lines, one CR and the new text, split again: the new lines
      // follow after exactly one empty line.
      String text;
      for (const String& l : previous.lines) text += l + u"\r\n";
      text += u'\r';
      text += pStTexto;
      lines = fw::SplitLines(text);
    }
  }
  if (lines.empty()) lines = fw::SplitLines(pStTexto);
  os::WriteTextFile(path, lines, pBoUTF8 ? os::Encoding::Utf8 : encoding);
  return path;
}

String WriteBytesFile(std::string_view pBytes, StringView pStRuta, bool pBoRutaUsuario) {
  const String path = FullPath(pStRuta, pBoRutaUsuario);
  os::WriteFileBytes(path, pBytes);
  return path;
}

bool EnEntornoDesarrollo() {
  if (os::DebuggerAttached()) return true;
  const String inspector = kIdeInspectorTitle;
  return os::TopLevelWindowExists(kIdeMainWindowClass, nullptr) &&
         os::TopLevelWindowExists(kIdeInspectorClass, &inspector);
}

}  // namespace diagnostics
