// The requests whose outcome is unknown: sent to the server, and no answer
// came back (its process ended during the call, or the person stopped
// waiting). The same request is not sent again without asking. They are kept
// in a small file of the user's own, so that a start after a crash still
// knows them.
#pragma once

#include <optional>
#include <vector>

#include "framework/variant.h"
#include "remote/VoucherService.h"

namespace screen {

using fw::String;

struct TDuda {
  remote::RequestKind tipo = remote::RequestKind::InsertarContable;
  fw::VariantArray elementos;  // the request as it was sent
  fw::TDateTime enviada = 0;
  String motivo;  // why its outcome is unknown
};

// The file is read again at every question and written whole (replaced
// only once complete) at every change, so two screens of the user share it.
// A file that cannot be read or written never stops a press: what this
// screen knows then stays in memory.
class TDudas {
 public:
  // Empty: memory only.
  explicit TDudas(String archivo) : archivo_(std::move(archivo)) {}

  const String& Archivo() const { return archivo_; }
  // The doubt about exactly this request (kind, and every element of the
  // same type and value), if there is one.
  std::optional<TDuda> Buscar(remote::RequestKind tipo, const fw::VariantArray& elementos);
  // Notes the doubt, in place of one about the same request.
  void Anotar(TDuda duda);
  // The request's outcome is known: its doubt goes.
  void Olvidar(remote::RequestKind tipo, const fw::VariantArray& elementos);

 private:
  void Leer();
  void Guardar();

  String archivo_;
  std::vector<TDuda> dudas_;
  bool sinGuardar_ = false;  // dudas_ holds a change the file lacks
};

// %LOCALAPPDATA%\Quorvane\Brelca\QNmWsinc.dudas.txt, beside the work folder
// of the developer log; empty when that folder is unknown.
String ArchivoDudas();
// Tests: the file every screen started from now on uses; empty restores.
void SetArchivoDudasForTesting(String archivo);

}  // namespace screen
