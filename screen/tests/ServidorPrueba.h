// A voucher server for tests, put behind the connection with
// host::SetServerActivator: it records each call (method, arguments as they
// came in) and answers with a scripted result, log text and error text, or
// raises.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/automation.h"
#include "framework/exception.h"
#include "host/OBrelcaOPR.h"

namespace screen::testing {

using fw::String;
using fw::Variant;

struct Argumento {
  bool esVariante = false;  // by-reference variant; otherwise a by-reference string
  Variant variante;
  String texto;
};

struct Llamada {
  String metodo;
  std::vector<Argumento> argumentos;
};

class ServidorPrueba : public fw::AutomationObject {
 public:
  Variant Invoke(fw::StringView metodo, std::span<const fw::ByRef> args) override {
    ++invocaciones;
    if (registrar) {
      Llamada llamada{String(metodo), {}};
      for (const auto& a : args)
        llamada.argumentos.push_back(a.variant ? Argumento{true, *a.variant, {}} : Argumento{false, {}, *a.string});
      llamadas.push_back(std::move(llamada));
    }
    if (duranteLlamada) duranteLlamada();
    if (excepcion) throw fw::Exception(*excepcion);
    if (args.size() >= 2 && args[1].variant)
      *args[1].variant = respuestaCruda ? *respuestaCruda
                         : log          ? fw::VarArrayOf({Variant(*log)})
                                        : fw::VarArrayOf({});
    if (args.size() >= 3 && args[2].string) *args[2].string = error;
    return resultado;
  }

  // Script.
  Variant resultado = Variant(std::int32_t{0});
  std::optional<String> log = String(u"LOG del servidor");  // nothing: a response without element 0
  std::optional<Variant> respuestaCruda;                     // the whole response, when set
  String error = u"ERR del servidor";
  std::optional<String> excepcion;  // raised instead of answering
  bool registrar = true;
  // Runs inside the call, as the messages a modal wait delivers do.
  std::function<void()> duranteLlamada;

  // Record.
  std::vector<Llamada> llamadas;
  long invocaciones = 0;

  // The script and the record as they start.
  void Reiniciar() { *this = ServidorPrueba(); }
};

// Puts a server behind every connection for a scope.
class ServidorEnUso {
 public:
  explicit ServidorEnUso(std::shared_ptr<fw::AutomationObject> servidor) {
    host::SetServerActivator([servidor](const host::TDCOMConnection&) { return servidor; });
  }
  ~ServidorEnUso() { host::SetServerActivator({}); }
  ServidorEnUso(const ServidorEnUso&) = delete;
  ServidorEnUso& operator=(const ServidorEnUso&) = delete;
};

}  // namespace screen::testing
