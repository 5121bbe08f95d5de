// The work folder below the user's local application-data folder, the
// development-environment test and a writer of whole text files.
#pragma once

#include <string_view>

#include "framework/text.h"

namespace diagnostics {

using fw::String;
using fw::StringView;

// The Windows identifier of the user's local (non-roaming) application-data
// folder.
constexpr int kCsidlLocalAppData = 28;

// Every character of the path up to and including its last separator; empty
// when it has none. Windows takes "/" as a separator too.
String FolderOf(StringView path);

// A Windows special folder, without a trailing separator. Only the local
// application-data folder is known; any other identifier, or a folder the
// platform cannot supply, gives an empty text.
String RutaCarpetaEspecial(int pInCsidl, bool pBoCrear);

// The local application-data folder, then "\" and the sub-path when there is
// one (a sub-path that begins with "\" gives a doubled separator, which reads
// as one). pBoCrearCarpeta creates the folder part of the result. Empty, and
// nothing created, when the local application-data folder is unknown.
String RutaDatosUsuario(StringView pStSubRuta, bool pBoCrearCarpeta);

// RutaDatosUsuario of "\Quorvane\Brelca\" and the name, its folder created.
String RutaProducto(StringView pStNombre);

// Writes the text into the file, replacing it whole, lines ended by CR LF;
// UTF-8 with its byte-order mark, or else the encoding of the kept lines or
// the ANSI code page. pBoAnexar keeps the lines already in the file, then
// one empty line. The folder is created when missing. The target is replaced
// only once the new content is complete, or written over in place when
// another program holds it open (os::WriteTextFile); a failure raises
// fw::Exception. Answers the path written.
String GuardarTextoArchivo(StringView pStTexto, StringView pStRuta, bool pBoUTF8, bool pBoRutaUsuario,
                           bool pBoAnexar);

// GuardarTextoArchivo without append, for content already encoded (a
// byte-order mark and lines ended by CR LF), written as it is.
String WriteBytesFile(std::string_view pBytes, StringView pStRuta, bool pBoRutaUsuario);

// The window classes of the development environment's main window and of
// its object inspector, and the inspector's title.
inline constexpr char16_t kIdeMainWindowClass[] = u"TAppBuilder";
inline constexpr char16_t kIdeInspectorClass[] = u"TPropertyInspector";
inline constexpr char16_t kIdeInspectorTitle[] = u"Object Inspector";

// True under the development environment: a debugger attached, or its main
// window and its object inspector on the desktop.
bool EnEntornoDesarrollo();

}  // namespace diagnostics
