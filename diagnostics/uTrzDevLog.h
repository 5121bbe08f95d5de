// The developer log: timestamped trace lines kept in memory and written to
// the work folder, recorded only in debug mode.
#pragma once

#include <string>

#include "framework/components.h"
#include "framework/strings.h"

namespace fw {
class MainMenu;
}

namespace diagnostics {

using fw::String;
using fw::StringView;

// The environment tag of the lines: none, client side [CLI], server side [SRV].
enum TTipoEntorno { teNoDefinido, teCliente, teServidor };

class TrzDevLog : public fw::Component {
 public:
  explicit TrzDevLog(fw::Component* aOwner);
  ~TrzDevLog() override;

  // Appends "Opciones" with a "Debug" item under it to the menu bar; the
  // item's check mark switches debug mode and starts cleared.
  void ConfigurarMenuDebug(fw::MainMenu* pMainMenu);
  // A flag file beside the log (extension .bgr) switches debug mode on and
  // is consumed.
  TrzDevLog& CheckDebugRequest();
  // Archivo becomes Wrk\<code>.log in the product folder, which is created;
  // in any mode.
  TrzDevLog& setRutaArchivo(StringView pStCodProg);
  TrzDevLog& ClearLog();
  TrzDevLog& Clear();
  // Rewrites the file whole: Wrk\<code>.log when a code is given (Archivo
  // then points to it), else Archivo. Write errors go to the caller.
  TrzDevLog& GuardarLog(StringView pStCodProg);
  TrzDevLog& SetLog(StringView pTexto);
  // A stamped line, after a dated header when the log is empty.
  TrzDevLog& Add(StringView pTexto);
  TrzDevLog& AddBreak();
  // The text's lines, unstamped, after one empty line, then an empty line.
  TrzDevLog& AttachLog(StringView pTexto);
  String GetLog() const;
  String Text() const;
  bool HayLog() const;
  TrzDevLog& PrintParams(const fw::TParams* pParams);
  // Opens the log file with its program, maximised.
  TrzDevLog& ShowLog();

  TTipoEntorno Entorno() const { return FEntorno; }
  void SetEntorno(TTipoEntorno v) { FEntorno = v; }
  bool DebugMode() const { return FDebugMode; }
  void SetDebugMode(bool v) { FDebugMode = v; }
  const String& Archivo() const { return FArchivo; }
  void SetArchivo(String v) { FArchivo = std::move(v); }

 private:
  void MenuDebugClick(fw::Object* Sender);
  // The file as a save writes it (UTF-8: the byte-order mark, then each
  // line ended by CR LF), brought up to date with the lines added since the
  // last save: a log saved after every entry encodes each entry once.
  const std::string& Encoded();
  void ForgetEncoded();

  fw::StringList FlstLOG;
  std::string FEncoded;
  std::size_t FEncodedLines = 0;
  TTipoEntorno FEntorno = teNoDefinido;
  bool FDebugMode = false;
  String FArchivo;
};

// Argument n of the command line as the framework reads it, to be traced:
// the mask when it holds a non-empty password anywhere, found by its place
// in the line as either reading puts it (the host, a program in C, may have
// read the line by the C runtime's rules while the framework reads it by its
// own, and the two copies of a quoted password differ).
String TracedArgument(StringView pStLine, int n, StringView pStPassword);
// An argument in the password's place, whatever password the start got: the
// mask when it holds anything, empty when it is empty. The mask is always
// the same, so it tells nothing of the length.
String MaskAlways(StringView pStTexto);

}  // namespace diagnostics
