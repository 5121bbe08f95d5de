// A voucher server for tests, put behind the connection with
// host::SetServerActivator: it records each call (method, arguments as they
// came in) and answers with a scripted result, log text and error text, or
// raises; a slow one waits as the connection does, and may answer late.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "framework/automation.h"
#include "framework/exception.h"
#include "framework/forms.h"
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

class RecordingServer : public fw::AutomationObject {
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
    if (demoras > 0) Esperar(metodo, args);
    if (sinRespuesta) throw fw::ECallOutcomeUnknown(*sinRespuesta);
    return Responder(args);
  }

  // The answer of the call whose wait was given up, as the script says now,
  // to the connection that made it, as the connection hands it on: on the
  // GUI thread with no handler running.
  void ResponderTarde() {
    if (!dejada) throw std::logic_error("no call was given up");
    fw::LateAnswer answer{dejada->metodo, dejada->cuando, dejada->variantes, dejada->textos, {}, {}};
    std::vector<fw::ByRef> args;
    for (std::size_t i = 0; i < answer.variants.size(); ++i)
      args.push_back(i < dejada->esTexto.size() && dejada->esTexto[i] ? fw::ByRef{nullptr, &answer.strings[i]}
                                                                     : fw::ByRef{&answer.variants[i], nullptr});
    if (args.size() >= 1) args[0].back = fw::ReadBack::Nothing;
    try {
      if (sinRespuesta) throw fw::ECallOutcomeUnknown(*sinRespuesta);
      answer.result = Responder(args);
    } catch (...) {
      answer.error = std::current_exception();
    }
    dejada.reset();
    if (!conexion || !conexion->OnLateAnswer) throw std::logic_error("no connection hears late answers");
    conexion->OnLateAnswer(answer);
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
  // The call went out and no answer came (its process ended): this error.
  std::optional<String> sinRespuesta;
  // Busy delays the call takes: it waits through the user interface in
  // place, as the connection does, and raises fw::ECallAbandoned when the
  // person gives up, leaving the call for ResponderTarde.
  int demoras = 0;

  // Record.
  std::vector<Llamada> llamadas;
  long invocaciones = 0;
  // The connection the server was last reached through.
  const host::TDCOMConnection* conexion = nullptr;
  struct Dejada {
    String metodo;
    fw::TDateTime cuando = 0;
    std::vector<Variant> variantes;
    std::vector<String> textos;
    std::vector<bool> esTexto;
  };
  std::optional<Dejada> dejada;  // the call given up, until it is answered

  // The script and the record as they start; the connection stays.
  void Reiniciar() {
    const host::TDCOMConnection* c = conexion;
    *this = RecordingServer();
    conexion = c;
  }

 private:
  Variant Responder(std::span<const fw::ByRef> args) {
    if (excepcion) throw fw::Exception(*excepcion);
    if (args.size() >= 2 && args[1].variant)
      *args[1].variant = respuestaCruda ? *respuestaCruda
                         : log          ? fw::VarArrayOf({Variant(*log)})
                                        : fw::VarArrayOf({});
    if (args.size() >= 3 && args[2].string) *args[2].string = error;
    return resultado;
  }

  // The call waits; each WaitDone that is not for good is one busy delay.
  void Esperar(fw::StringView metodo, std::span<const fw::ByRef> args) {
    struct Demora : fw::TPendingCall {
      int quedan;
      explicit Demora(int n) : quedan(n) {}
      bool WaitDone(unsigned ms) override { return ms == kForever || quedan-- <= 0; }
      fw::THandle Event() const override { return 0; }
    } demora(demoras);
    if (fw::CurrentUi().WaitForServer({u"RecordingServer", String(metodo), 8000, &demora}) == fw::TWaitEnd::Done)
      return;
    Dejada d{String(metodo), fw::Now(), {}, {}, {}};
    for (const auto& a : args) {
      d.variantes.push_back(a.variant ? *a.variant : Variant());
      d.textos.push_back(a.string ? *a.string : String());
      d.esTexto.push_back(a.string != nullptr);
    }
    dejada = std::move(d);
    throw fw::ECallAbandoned(u"Se dejó de esperar la respuesta de " + String(metodo));
  }
};

// Puts a server behind every connection for a scope.
class ServidorEnUso {
 public:
  explicit ServidorEnUso(std::shared_ptr<RecordingServer> servidor) {
    host::SetServerActivator([servidor](const host::TDCOMConnection& c) {
      servidor->conexion = &c;
      return servidor;
    });
  }
  ~ServidorEnUso() { host::SetServerActivator({}); }
  ServidorEnUso(const ServidorEnUso&) = delete;
  ServidorEnUso& operator=(const ServidorEnUso&) = delete;
};

}  // namespace screen::testing
