// The press of Accept: one driver for the six request kinds, each run from
// its row (request_kinds.cpp). The order of a press: the checks of the first
// stage; the header; the checks after it; the request's elements, whose
// conversions are checks too; what must be settled before anything is sent
// (a call still out, a request in doubt for the same voucher, a damaged
// record); the call line and the call; the finished line and the row's
// lines and box for the result.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "framework/exception.h"
#include "framework/scope_exit.h"
#include "screen/UNmWsinc.h"

namespace screen {

namespace {

using fw::String;
using fw::StringView;
using remote::RequestKind;

// The time stamp of a run-log line or message, taken anew each time.
String T() { return fw::DateTimeToText(fw::Now()); }

String DoneWord(RequestKind kind) { return remote::IsCancel(kind) ? u"anulado" : u"registrado"; }

// Payroll type letter by item of the combo; no item chosen sends none.
String PayrollLetter(int item) {
  static constexpr char16_t kLetters[] = u"NAPSOT";
  const bool chosen = item >= 0 && item < 6;
  return String(chosen ? 1 : 0, chosen ? kLetters[item] : u'\0');
}

// An element as the question before a resend shows it.
String Shown(const FieldRow& f, const fw::Variant& v) {
  switch (f.from) {
    case FieldRow::Date: return fw::DateToText(v.Get<fw::AutomationDate>()->value);
    case FieldRow::DateTime: return fw::DateTimeToText(v.Get<fw::AutomationDate>()->value);
    case FieldRow::Integer:
    case FieldRow::Double: return v.AsText();
    case FieldRow::Text:
    case FieldRow::PayrollLetter: break;
  }
  // Quoted, so that blanks show.
  String quoted(1, u'"');
  quoted += v.AsText();
  quoted += u'"';
  return quoted;
}

String Render(const Pieces& text, const remote::Response& r) {
  String out;
  for (const Piece& p : text) {
    switch (p.kind) {
      case Piece::Stamp: out += T(); break;
      case Piece::Literal: out += p.text; break;
      case Piece::ResponseText: out += r.Text(p.element); break;
      case Piece::ErrorText: out += r.error; break;
    }
  }
  return out;
}

bool HasErrorText(const Pieces& t) {
  return std::any_of(t.begin(), t.end(), [](const Piece& p) { return p.kind == Piece::ErrorText; });
}

class Press {
 public:
  Press(TFrmNmWsinc& form, const Description& d) : f_(form), d_(d) {}

  void Run() {
    if (d_.firstChecks) (f_.*d_.firstChecks)();
    else f_.RunChecks(d_, Stage::First);
    Add(d_.banner);
    Add(T() + u" - Iniciando proceso ");
    Add(T() + u" - Generando datos para ejecutar el proceso");
    f_.RunChecks(d_, Stage::AfterHeader);
    remote::Sent sent{d_.kind, Request()};
    if (!Settled(sent)) return;
    sent.at = fw::Now();
    Add(fw::DateTimeToText(sent.at) + d_.calling);
    const remote::Response r = Call(sent);
    Add(T() + d_.finished);
    for (const Pieces& line : d_.always) Add(Render(line, r));
    const Outcome& o = r.result == 0 ? d_.success : d_.failure;
    for (const Pieces& line : o.lines) Add(Render(line, r));
    fw::ShowSimpleMessage(Render(o.box, r), r.result == 0 ? fw::MessageKind::Information : fw::MessageKind::Failure);
  }

 private:
  void Add(String line) { f_.MemInfo->Lines().Add(std::move(line)); }

  // Element 0 is the operation's index; the others come from the fields,
  // their conversions in order.
  fw::VariantArray Request() const {
    fw::VariantArray elements{fw::Variant((f_.*d_.operation)->ChosenItem())};
    for (const FieldRow& field : d_.fields) {
      const String text = field.box ? (f_.*field.box)->Text() : String();
      switch (field.from) {
        case FieldRow::Text: elements.emplace_back(text); break;
        case FieldRow::Integer: elements.emplace_back(fw::TextToInteger(text)); break;
        case FieldRow::Date: elements.emplace_back(fw::AutomationDate{fw::TextToDate(text)}); break;
        case FieldRow::DateTime: elements.emplace_back(fw::AutomationDate{fw::TextToDateTime(text)}); break;
        case FieldRow::Double: elements.emplace_back(fw::TextToDouble(text)); break;
        case FieldRow::PayrollLetter: elements.emplace_back(PayrollLetter(f_.CmbTipo->ChosenItem())); break;
      }
    }
    return elements;
  }

  // Nothing goes while a call given up has not been answered (the server
  // takes one call at a time), nor without a Yes for a request that may
  // touch a voucher whose fate is unknown. A refusal says so after the
  // header and sends nothing.
  bool Settled(const remote::Sent& sent) {
    if (const std::optional<fw::CallStillOut> out = f_.DCOMCnction->StillOut()) {
      Add(T() + u" - No se envió: el servidor de aplicaciones aún no ha respondido a la llamada a " + out->method +
          u" que se dejó de esperar el " + fw::DateTimeToText(out->leftAt));
      throw fw::Exception(fw::StillOutText(u"", *out));
    }
    const std::vector<Question> questions = f_.OpenDoubts().Before(sent);
    for (const Question& q : questions) {
      if (fw::CurrentUi().AskYesNo(QuestionText(q, sent))) continue;
      if (q.doubt)
        Add(T() + u" - No se envió: una solicitud para el mismo comprobante se envió el " +
            fw::DateTimeToText(q.doubt->sent.at) + u" y no se sabe si el comprobante quedó " + DoneWord(d_.kind));
      else
        Add(T() + u" - No se envió: el registro de las solicitudes de resultado desconocido está dañado (" +
            q.damaged->path + u")");
      return false;
    }
    for (const Question& q : questions) {
      if (q.doubt)
        Add(T() + u" - Se envía de nuevo por decisión del usuario: no se sabe si la solicitud del " +
            fw::DateTimeToText(q.doubt->sent.at) + u" para el mismo comprobante quedó " + DoneWord(d_.kind));
      else
        Add(T() + u" - Se envía por decisión del usuario, aunque el registro de las solicitudes de resultado "
                  u"desconocido está dañado (" +
            q.damaged->path + u")");
    }
    f_.OpenDoubts().Answered(questions);
    return true;
  }

  // The request's fields as the question names them; with `then`, only
  // those that differ from it.
  String Fields(const fw::VariantArray& request, const fw::VariantArray* then = nullptr) const {
    String out;
    for (std::size_t i = 0; i < d_.fields.size() && i + 1 < request.size(); ++i) {
      if (then && (i + 1 >= then->size() || (*then)[i + 1] == request[i + 1])) continue;
      out += (out.empty() ? u"" : u", ") + String(d_.fields[i].name) + u" " + Shown(d_.fields[i], request[i + 1]);
    }
    return out;
  }

  String QuestionText(const Question& q, const remote::Sent& sent) const {
    if (q.doubt) {
      const fw::VariantArray& then = q.doubt->sent.request;
      const String key = d_.key.element < then.size() ? Shown(d_.fields[d_.key.element - 1], then[d_.key.element])
                                                        : String();
      const String changes = Fields(sent.request, &then);
      return u"Una solicitud de " + String(d_.serviceName) + u" para " + d_.key.what + u" " + key +
             u" se envió al servidor de aplicaciones el " + fw::DateTimeToText(q.doubt->sent.at) +
             u" y no se sabe si el comprobante quedó " + DoneWord(d_.kind) + u":\r\n" + q.doubt->reason +
             u".\r\n\r\nSe envió: " + Fields(then) + u".\r\n" +
             (changes.empty() ? String(u"Ahora se envía lo mismo.") : u"Ahora cambia: " + changes + u".") +
             u"\r\n\r\nVerifique en Zelto antes de enviarla de nuevo.\r\n\r\n¿Desea enviarla de nuevo?";
    }
    const DamagedRecord& r = *q.damaged;
    String where;
    if (r.path == f_.OpenDoubts().File())
      where = u"No se puede leer " + r.path + u": " + r.reason + u".";
    else
      where = u"Lo que no se pudo leer se guardó aparte, sin cambios, en " + r.path + u":\r\n" + r.excerpt;
    return u"El registro de las solicitudes enviadas cuyo resultado no se conoce está dañado.\r\n" + where +
           u"\r\n\r\nPuede haber una solicitud de " + (r.scope.empty() ? String(u"cualquier servicio") : d_.serviceName) +
           u" cuyo comprobante no se sabe si quedó registrado o anulado. Verifique en Zelto antes de "
           u"enviar.\r\n\r\n¿Desea enviar esta solicitud?";
  }

  // The connection is reached only here, after the call line, so its errors
  // leave that line last. While the call waits, the progress band says so.
  // The request is noted before it goes, so that a call this process does
  // not live to see answered stays in doubt; an answer, or a failure that
  // says nothing ran, ends the doubt. A call that went out and got no answer
  // may or may not have been done by the server: the run says exactly that
  // and writes nothing as if it had ended.
  remote::Response Call(const remote::Sent& sent) {
    fw::Panel* panel = f_.PnlProgreso;
    const fw::ScopeExit restore([panel, before = panel->Caption()] { panel->SetCaption(before); });
    panel->SetCaption(u"Esperando la respuesta del servidor de aplicaciones...");
    Doubts& doubts = f_.OpenDoubts();
    doubts.Note({sent, u"la llamada no había terminado: el programa se cerró durante ella, o aún espera la respuesta"});
    try {
      remote::Response r = remote::Call(f_.DCOMCnction->DispatchInterface(), sent, ResponseTextsOf(d_));
      doubts.Forget(sent);
      return r;
    } catch (const fw::CallOutcomeUnknown& e) {
      const Written written = doubts.Note({sent, e.Message()});
      const String done = DoneWord(d_.kind);
      if (dynamic_cast<const fw::CallAbandoned*>(&e))
        Add(T() + u" - Se dejó de esperar la respuesta del servidor: no se sabe si el comprobante quedó " + done);
      else
        Add(T() + u" - La llamada al servidor terminó sin respuesta: no se sabe si el comprobante quedó " + done +
            u". Verifique en Zelto antes de repetir el proceso");
      String notKept;
      if (!written.ok) {
        notKept = u"No se pudo guardar el registro de esta solicitud en " + doubts.File() + u" (" + written.reason +
                  u"): se recuerda solo hasta que se cierre esta pantalla";
        Add(T() + u" - " + notKept);
      }
      throw fw::Exception(e.Message() + u".\r\n\r\nEl comprobante puede haber quedado " + done +
                          u" o no. Verifique en Zelto antes de repetir el proceso." +
                          (notKept.empty() ? String() : u"\r\n\r\n" + notKept + u"."));
    } catch (...) {
      doubts.Forget(sent);
      throw;
    }
  }

  TFrmNmWsinc& f_;
  const Description& d_;
};

// The row the service and its operation group choose; none when no
// service is chosen.
const Description* Chosen(const TFrmNmWsinc& f) {
  const int service = f.RdgServicio->ChosenItem();
  for (const Description& d : Descriptions()) {
    if (d.service != service) continue;
    if (((f.*d.operation)->ChosenItem() == 0) != remote::IsCancel(d.kind)) return &d;
  }
  return nullptr;
}

}  // namespace

void TFrmNmWsinc::BitBtnAceptaClick(fw::Object*) {
  // The remote call waits in a message loop that can deliver a second
  // press; that one must not post again.
  if (FRunning) return;
  FRunning = true;
  const fw::ScopeExit done([this] { FRunning = false; });
  if (const Description* d = Chosen(*this)) Press(*this, *d).Run();
}

namespace {

// A row without a message of its own lets the conversion's error through.
template <class Convert>
bool Converts(const CheckRow& c, Convert convert) {
  if (!c.message) {
    convert();
    return true;
  }
  try {
    convert();
    return true;
  } catch (const fw::Exception&) {
    return false;
  }
}

}  // namespace

void TFrmNmWsinc::RunChecks(const Description& d, Stage stage) {
  for (const CheckRow& c : d.checks) {
    if (c.stage != stage) continue;
    fw::EditBox* box = c.box ? this->*c.box : nullptr;
    const String text = box ? box->Text() : String();
    bool passed = true;
    switch (c.test) {
      case CheckRow::NotEmpty: passed = !text.empty(); break;
      case CheckRow::NotBlank: passed = !fw::Trim(text).empty(); break;
      case CheckRow::IsDate: passed = Converts(c, [&] { (void)fw::TextToDate(text); }); break;
      case CheckRow::IsInteger: passed = Converts(c, [&] { (void)fw::TextToInteger(text); }); break;
      case CheckRow::NotBefore: {
        const auto earlier = static_cast<std::int64_t>(fw::TextToDate((this->*c.other)->Text()));
        passed = static_cast<std::int64_t>(fw::TextToDate(text)) >= earlier;
        break;
      }
      case CheckRow::TypeIsAnItem: {
        const String& shown = CmbTipo->Text();
        const auto& items = CmbTipo->Items();
        passed = shown.empty() || CmbTipo->ChosenItem() >= 0 || std::find(items.begin(), items.end(), shown) != items.end();
        break;
      }
    }
    if (passed) continue;
    if (c.focuses && box) box->SetFocus();
    throw fw::Exception(c.message);
  }
}

void TFrmNmWsinc::ValidarDatosContabilidad() { RunChecks(DescriptionOf(RequestKind::InsertarContable), Stage::First); }

void TFrmNmWsinc::ValidarDatosCxP() { RunChecks(DescriptionOf(RequestKind::InsertarCxP), Stage::First); }

// What came of a call left unanswered, when it comes: a line that names it,
// then what the run would have written of it, a box and the status panel. A
// known outcome ends the doubt about the request.
void TFrmNmWsinc::DCOMCnctionLateAnswer(const fw::LateAnswer& answer) {
  const std::optional<remote::LateResponse> r = remote::ReadLate(answer);
  if (!r) return;
  const Description& d = DescriptionOf(r->sent.kind);
  const String left = fw::DateTimeToText(answer.leftAt);
  const String line = u" - Respuesta tardía de la llamada que se dejó de esperar el " + left + u": ";
  auto tell = [&](const String& outcome, fw::MessageKind kind) {
    if (!FHostStatus) FHostStatus = PnlEstado->Caption();
    PnlEstado->SetCaption(*FHostStatus + (FHostStatus->empty() ? u"" : u"    ") + u"Respuesta tardía de la llamada a " +
                          answer.method + u" del " + left + u": " + outcome);
    fw::ShowSimpleMessage(
        u"La llamada a " + answer.method + u" que se dejó de esperar el " + left + u" respondió: " + outcome + u".",
        kind);
  };
  if (r->failure) {
    try {
      std::rethrow_exception(r->failure);
    } catch (const fw::CallOutcomeUnknown& e) {
      const String outcome = e.Message() + u"; no se sabe si el comprobante quedó " + DoneWord(d.kind);
      MemInfo->Lines().Add(T() + line + outcome);
      tell(outcome, fw::MessageKind::Failure);
      return;
    } catch (...) {
      const String outcome = fw::MessageOf(r->failure);
      MemInfo->Lines().Add(T() + line + outcome);
      FDoubts.Forget(r->sent);
      tell(outcome, fw::MessageKind::Failure);
      return;
    }
  }
  const bool success = r->response.result == 0;
  const String outcome = success ? u"proceso terminado exitosamente" : u"proceso terminado con errores";
  MemInfo->Lines().Add(T() + line + outcome);
  String log;
  try {
    log = r->response.Text(0);
  } catch (const fw::Exception& e) {
    log = e.Message();
  }
  MemInfo->Lines().Add(log);
  // The failure's lines that carry the server's error text, as the run
  // would have written them.
  if (!success)
    for (const Pieces& t : d.failure.lines)
      if (HasErrorText(t)) MemInfo->Lines().Add(Render(t, r->response));
  FDoubts.Forget(r->sent);
  tell(outcome, success ? fw::MessageKind::Information : fw::MessageKind::Failure);
}

}  // namespace screen
