// Requests whose outcome is unknown, on the control models: a call that got
// no answer is remembered, a request for the same voucher is sent again
// only after a Yes, also after a restart and after a field was corrected; a
// late answer reaches the run log, a box and the status panel and ends the
// doubt; nothing goes while a call given up is still out; the busy box's two
// choices; traces during a press.
#include <algorithm>
#include <filesystem>
#include <string>

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "entry/startup/UCrearProceso.h"
#include "framework/trace.h"
#include "screen/doubts.h"
#include "screen/tests/headless_screen.h"
#include "screen/tests/request_kinds.h"
#include "testkit/scratch.h"

namespace screen::tests {
using namespace testkit;
namespace {

bool Contains(const String& text, const String& part) { return text.find(part) != String::npos; }

std::string U8(const String& s) { return fw::ToUtf8(s); }

// --- The screen -----------------------------------------------------------------

class UnknownOutcomesOnScreen : public HeadlessScreen {
 protected:
  // The lines of a press of a request in doubt that the person did not send.
  std::vector<String> NotSent(const KindClass& c, const String& sentAt) const {
    auto l = c.WriteHeader();
    l.push_back(T + u" - No se envió: una solicitud para el mismo comprobante se envió el " + sentAt +
                u" y no se sabe si el comprobante quedó " + c.DoneWord());
    return l;
  }
  // The lines of a press sent again after a Yes, answered with success.
  std::vector<String> SentAgain(const KindClass& c, const String& sentAt) const {
    auto l = c.WriteHeader();
    l.push_back(T + u" - Se envía de nuevo por decisión del usuario: no se sabe si la solicitud del " + sentAt +
                u" para el mismo comprobante quedó " + c.DoneWord());
    l.push_back(c.call);
    l.push_back(c.finished);
    l.insert(l.end(), c.afterSuccess.begin(), c.afterSuccess.end());
    return l;
  }
  // The call of the first press of c goes out and no answer comes.
  String LeaveInDoubt(const KindClass& c) {
    server->noAnswer = u"Error al invocar: la llamada remota falló (0x800706BE)";
    c.fill(face.Screen());
    PressAccept(face);
    server->noAnswer.reset();
    return fw::DateTimeToText(face.now);
  }
};

// For every kind: the server's process ends during the call. The run says
// the outcome is unknown; the same request again asks first, and only Yes
// sends it; a restart of the plug-in still asks; once sent and answered,
// it is asked no more.
TEST_F(UnknownOutcomesOnScreen, ACallWithoutAnswerIsAskedForBeforeItGoesAgain) {
  for (const KindClass& c : KindClasses()) {
    SCOPED_TRACE(c.name);
    face.Restart();
    server->Restart();
    ui.questions.clear();
    face.now = fw::MakeDateTime({2024, 3, 5, 14, 7, 9});
    const String sentAt = fw::DateTimeToText(face.now);
    server->noAnswer = u"Error al invocar: la llamada remota falló (0x800706BE)";
    c.fill(face.Screen());
    Pressed p = PressAccept(face);
    EXPECT_EQ(server->invocations, 1);
    auto expectedLines = c.UntilTheCall();
    expectedLines.push_back(T +
                            u" - La llamada al servidor terminó sin respuesta: no se sabe si el comprobante quedó " +
                            c.DoneWord() + u". Verifique en Zelto antes de repetir el proceso");
    EXPECT_EQ(p.added, expectedLines);
    EXPECT_EQ(p.box.kind, BoxKind::Error);
    EXPECT_EQ(p.box.text, u"Error al invocar: la llamada remota falló (0x800706BE).\r\n\r\nEl comprobante puede "
                          u"haber quedado " +
                              c.DoneWord() + u" o no. Verifique en Zelto antes de repetir el proceso.");
    server->noAnswer.reset();

    // No (the default, as Enter answers): nothing is sent, no box.
    face.now += 1.0 / 24;
    p = PressAccept(face);
    EXPECT_EQ(server->invocations, 1) << "sent without a Yes";
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(Contains(ui.questions[0], u" se envió al servidor de aplicaciones el " + sentAt))
        << U8(ui.questions[0]);
    EXPECT_TRUE(Contains(ui.questions[0], u"no se sabe si el comprobante quedó " + c.DoneWord())) << U8(ui.questions[0]);
    EXPECT_TRUE(Contains(ui.questions[0], u"la llamada remota falló (0x800706BE)")) << U8(ui.questions[0]);
    EXPECT_EQ(p.added, NotSent(c, sentAt));
    EXPECT_FALSE(p.box.Shown());

    // A new start of the plug-in knows it still.
    face.Restart();
    c.fill(face.Screen());
    p = PressAccept(face);
    EXPECT_EQ(server->invocations, 0);
    EXPECT_EQ(ui.questions.size(), 2u) << "a restart forgot the doubt";

    // Yes: sent once, and the run log says the person chose to; answered,
    // the doubt goes.
    ui.yesNoAnswers = {true};
    p = PressAccept(face);
    EXPECT_EQ(server->invocations, 1);
    EXPECT_EQ(p.added, SentAgain(c, sentAt));
    EXPECT_EQ(p.box.text, c.successMessage);
    p = PressAccept(face);
    EXPECT_EQ(server->invocations, 2);
    EXPECT_EQ(ui.questions.size(), 3u) << "asked again once the outcome was known";
  }
}

// Only the request in doubt is asked for; a failure the server answered,
// or one before the call went, leaves nothing in doubt.
TEST_F(UnknownOutcomesOnScreen, OnlyTheRequestInDoubtIsAskedFor) {
  FillAnularContable(face.Screen());
  server->noAnswer = u"murió";
  PressAccept(face);
  server->noAnswer.reset();
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u"1235"));
  EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Information);
  server->exception = u"El servidor falló";
  PressAccept(face);
  server->exception.reset();
  face.SetReachable(false);
  face.Restart();
  ASSERT_TRUE(face.Screen().Choose(u"RdgOperacion", 1));
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u"1236"));
  EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Error);
  face.SetReachable(true);
  for (const char16_t* number : {u"1235", u"1236"}) {
    ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", number));
    EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Information);
  }
  EXPECT_TRUE(ui.questions.empty());
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u"1234"));
  PressAccept(face);
  EXPECT_EQ(ui.questions.size(), 1u);
}

// A call given up in the busy box, for every kind, answered later: its
// answer goes to the run log after a line that names when the call was
// left, as a run would write it; the doubt goes with it.
TEST_F(UnknownOutcomesOnScreen, TheLateAnswerGoesToTheRunLogAndEndsTheDoubt) {
  for (bool success : {true, false}) {
    for (const KindClass& c : KindClasses()) {
      SCOPED_TRACE(std::string(c.name) + (success ? " answered" : " failed"));
      face.Restart();
      server->Restart();
      server->delays = 1;
      ui.busyAnswers = {true};
      c.fill(face.Screen());
      Pressed p = PressAccept(face);
      ASSERT_TRUE(server->givenUp);
      EXPECT_EQ(ui.busyBoxes.back(), c.method);
      EXPECT_EQ(p.box.kind, BoxKind::Error);
      const String givenUp = fw::DateTimeToText(server->givenUp->when);

      if (!success) server->result = Variant(7);
      face.Form()->PnlEstado->SetCaption(u"Usuario: ana    Empresa: 12");  // as the host's start leaves it
      const auto before = face.Screen().Log();
      server->AnswerLate();
      const auto after = face.Screen().Log();
      ASSERT_GE(after.size(), before.size());
      std::vector<String> lateOnes(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
      const String line = u" - Respuesta tardía de la llamada que se dejó de esperar el " + givenUp + u": ";
      std::vector<String> expectedLines{
          fw::DateTimeToText(face.now) + line +
              (success ? u"proceso terminado exitosamente" : u"proceso terminado con errores"),
          u"LOG del servidor"};
      const bool withErrorText = c.kind == RequestKind::InsertarCxP || c.kind == RequestKind::InsertarPresup;
      if (!success && withErrorText) expectedLines.push_back(u"Error al ejecutar el proceso: ERR del servidor");
      EXPECT_EQ(lateOnes, expectedLines);
      // A person who moved on is told too: a box, and the status panel.
      const String told = u"La llamada a " + String(c.method) + u" que se dejó de esperar el " + givenUp +
                          u" respondió: " +
                          (success ? u"proceso terminado exitosamente" : u"proceso terminado con errores") + u".";
      ASSERT_FALSE(ui.boxes.empty());
      EXPECT_EQ(ui.boxes.back().text, told);
      EXPECT_EQ(ui.boxes.back().kind, success ? BoxKind::Information : BoxKind::Failure);
      const String status = face.Form()->PnlEstado->Caption();
      EXPECT_TRUE(status.starts_with(u"Usuario: ana    Empresa: 12    ")) << "the host's text stays: " << U8(status);
      EXPECT_TRUE(Contains(status, u"Respuesta tardía de la llamada a " + String(c.method) + u" del " + givenUp))
          << U8(status);

      const auto questions = ui.questions.size();
      server->delays = 0;
      p = PressAccept(face);
      EXPECT_EQ(ui.questions.size(), questions) << "still in doubt after its answer came";
      EXPECT_EQ(server->invocations, 2);
    }
  }
}

// A request corrected after its call got no answer still asks: the same
// document, date or voucher, whatever else changed; the question names what
// went then and what differs now.
TEST_F(UnknownOutcomesOnScreen, ACorrectedRequestForTheSameVoucherStillAsks) {
  const KindClass& post = KindClasses()[0];
  const String sentAt = LeaveInDoubt(post);
  struct Case {
    const char* what;
    const char16_t* box;
    String text;
    const char16_t* differs;
  } cases[] = {
      {"the final date", u"EdtFecFINA", TypedDate(2024, 2, 29), u"Ahora cambia: Final 29/02/2024."},
      {"the operation type", u"EdtTOP_CODI", u"43", u"Ahora cambia: Tipo de Operación 43."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    post.fill(face.Screen());
    ASSERT_TRUE(face.Screen().Type(c.box, c.text));
    ui.questions.clear();
    const Pressed p = PressAccept(face);
    EXPECT_EQ(server->invocations, 1) << "sent again without a question";
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(Contains(ui.questions[0], u"Una solicitud de Contabilidad para el documento \"D-77\" se envió al "
                                          u"servidor de aplicaciones el " + sentAt))
        << U8(ui.questions[0]);
    EXPECT_TRUE(Contains(ui.questions[0], u"Se envió: Inicial 01/01/2024, Final 31/01/2024, Tipo de Operación 42, "
                                          u"Núm. de Documento \"D-77\", Tipo \"A\"."))
        << U8(ui.questions[0]);
    EXPECT_TRUE(Contains(ui.questions[0], c.differs)) << U8(ui.questions[0]);
    EXPECT_EQ(p.added, NotSent(post, sentAt));
  }
  // Another document is another voucher.
  post.fill(face.Screen());
  ASSERT_TRUE(face.Screen().Type(u"EdtNumDoc", u"D-78"));
  ui.questions.clear();
  EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Information);
  EXPECT_TRUE(ui.questions.empty());
}

// While a call given up has not been answered, a press is refused before
// its call line, and the run log says that nothing was sent.
TEST_F(UnknownOutcomesOnScreen, NothingGoesWhileACallGivenUpIsStillOut) {
  const KindClass& c = KindClasses()[1];
  server->delays = 1;
  ui.busyAnswers = {true};
  c.fill(face.Screen());
  PressAccept(face);
  ASSERT_TRUE(server->givenUp);
  const String givenUp = fw::DateTimeToText(server->givenUp->when);
  server->delays = 0;
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u"999"));
  const Pressed p = PressAccept(face);
  EXPECT_EQ(server->invocations, 1);
  auto expected = c.WriteHeader();
  expected.push_back(T + u" - No se envió: el servidor de aplicaciones aún no ha respondido a la llamada a Procesar que "
                         u"se dejó de esperar el " +
                     givenUp);
  EXPECT_EQ(p.added, expected);
  EXPECT_EQ(p.box.kind, BoxKind::Error);
  EXPECT_TRUE(Contains(p.box.text, u"aún no ha respondido a la llamada a Procesar")) << U8(p.box.text);
  server->AnswerLate();
  EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Information) << "still refused once answered";
}

// A doubt that cannot be written is said in the run log and the box: it is
// kept only until the screen closes.
TEST_F(UnknownOutcomesOnScreen, ADoubtThatCannotBeWrittenIsSaid) {
  std::filesystem::create_directories(face.folder.NativePath(u"dudas.txt"));
  const KindClass& c = KindClasses()[1];
  server->noAnswer = u"murió";
  c.fill(face.Screen());
  // The record that cannot be read is asked about first.
  ui.yesNoAnswers = {true};
  const Pressed p = PressAccept(face);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_TRUE(Contains(ui.questions[0], u"No se puede leer " + face.doubts)) << U8(ui.questions[0]);
  ASSERT_FALSE(p.added.empty());
  EXPECT_TRUE(Contains(p.added.back(), u" - No se pudo guardar el registro de esta solicitud en " + face.doubts))
      << U8(p.added.back());
  EXPECT_TRUE(Contains(p.added.back(), u"se recuerda solo hasta que se cierre esta pantalla")) << U8(p.added.back());
  EXPECT_TRUE(Contains(p.box.text, u"se recuerda solo hasta que se cierre esta pantalla")) << U8(p.box.text);
  server->noAnswer.reset();
  // This screen still asks before it sends the same voucher.
  PressAccept(face);
  EXPECT_EQ(ui.questions.size(), 2u);
  EXPECT_TRUE(Contains(ui.questions[1], u" se envió al servidor de aplicaciones el ")) << U8(ui.questions[1]);
  EXPECT_EQ(server->invocations, 1);
}

// A damaged record asks before a press of its service, naming the file
// where it was kept aside; No sends nothing, Yes sends and says so.
TEST_F(UnknownOutcomesOnScreen, ADamagedRecordAsksBeforeItsService) {
  testkit::WriteBytes(face.folder.NativePath(u"dudas.txt"),
                      "\xEF\xBB\xBF# Solicitudes enviadas al servidor de aplicaciones cuyo resultado no se conoce "
                      "(VUzEdida)\r\nAnularContable\t45400.25\tmurió\tI4:1\tI4:8\tcrc32:00000000\r\n");
  const KindClass& c = KindClasses()[1];
  c.fill(face.Screen());
  Pressed p = PressAccept(face);
  EXPECT_EQ(server->invocations, 0);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_TRUE(Contains(ui.questions[0], u"se guardó aparte, sin cambios, en " + face.folder(u"dudas.ilegible.")))
      << U8(ui.questions[0]);
  EXPECT_TRUE(Contains(ui.questions[0], u"AnularContable")) << U8(ui.questions[0]);
  ASSERT_FALSE(p.added.empty());
  EXPECT_TRUE(Contains(p.added.back(), u" - No se envió: el registro de las solicitudes de resultado desconocido está "
                                       u"dañado"))
      << U8(p.added.back());
  // Another service's press is not asked.
  KindClasses()[3].fill(face.Screen());
  EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Information);
  EXPECT_EQ(ui.questions.size(), 1u);

  ui.yesNoAnswers = {true};
  c.fill(face.Screen());
  p = PressAccept(face);
  EXPECT_EQ(server->invocations, 2);
  EXPECT_EQ(p.box.kind, BoxKind::Information);
  EXPECT_TRUE(Contains(p.added[3], u" - Se envía por decisión del usuario, aunque el registro")) << U8(p.added[3]);
  PressAccept(face);
  EXPECT_EQ(ui.questions.size(), 2u) << "asked again once answered";
}

// A late answer that is no answer either (the server's process ended after
// the person left) says so and keeps the doubt; a late error the server
// answered ends it.
TEST_F(UnknownOutcomesOnScreen, ALateFailureSaysWhatItKnows) {
  struct Case {
    bool noAnswer;
    const char16_t* error;
    bool stillInDoubt;
    const char16_t* voucher;
  } cases[] = {{true, u"la llamada remota falló (0x800706BE)", true, u"2001"},
               {false, u"El servidor falló", false, u"2002"}};
  for (const Case& testCase : cases) {
    SCOPED_TRACE(U8(testCase.error));
    server->Restart();
    server->delays = 1;
    ui.busyAnswers = {true};
    FillCancel(face.Screen(), 0, u"RdgOperacion", u"EdtComprobante", testCase.voucher);
    PressAccept(face);
    ASSERT_TRUE(server->givenUp);
    if (testCase.noAnswer) server->noAnswer = testCase.error;
    else server->exception = testCase.error;
    server->AnswerLate();
    const String last = Lines().back();
    EXPECT_TRUE(Contains(last, u" - Respuesta tardía de la llamada que se dejó de esperar el ")) << U8(last);
    EXPECT_TRUE(Contains(last, testCase.error)) << U8(last);
    EXPECT_EQ(Contains(last, u"no se sabe si el comprobante quedó anulado"), testCase.stillInDoubt) << U8(last);
    server->Restart();
    const auto questions = ui.questions.size();
    PressAccept(face);
    EXPECT_EQ(ui.questions.size(), questions + (testCase.stillInDoubt ? 1 : 0));
  }
}

// The busy box, headless: it comes after each delay; "keep waiting" lets the
// answer come as a run's; "stop waiting" leaves the outcome unknown.
TEST_F(UnknownOutcomesOnScreen, TheBusyBoxKeepsWaitingOrGivesUp) {
  FillAnularContable(face.Screen());
  const KindClass& c = KindClasses()[1];
  server->delays = 2;
  ui.busyAnswers = {false};
  Pressed p = PressAccept(face);
  EXPECT_EQ(ui.busyBoxes, (std::vector<String>{u"Procesar", u"Procesar"})) << "the box stays up until the answer";
  EXPECT_EQ(p.added, c.AllLines(c.afterSuccess));
  EXPECT_EQ(p.box.text, c.successMessage);

  ui.busyBoxes.clear();
  ui.busyAnswers = {false, true};
  p = PressAccept(face);
  EXPECT_EQ(ui.busyBoxes.size(), 2u);
  auto expectedLines = c.UntilTheCall();
  expectedLines.push_back(T + u" - Se dejó de esperar la respuesta del servidor: no se sabe si el comprobante quedó anulado");
  EXPECT_EQ(p.added, expectedLines);
  EXPECT_EQ(p.box.kind, BoxKind::Error);
  EXPECT_TRUE(server->givenUp);
}

// A trace that comes during a press (the connection's, as it opens) goes to
// the developer log only once the press is over, and a log that cannot be
// written never turns the call into a failure.
TEST_F(UnknownOutcomesOnScreen, ATraceDuringAPressWaitsForItsEndAndNeverFailsIt) {
  fw::ScopedTraceSink sink(&entry::TraceToDevLog);
  diagnostics::TrzDevLog& log = *entry::DtmNmWsinc->grzDevLog;
  log.SetDebugMode(true);
  FillAnularContable(face.Screen());
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable);
    log.SetArchivo(writable ? face.folder(u"QNmWsinc.log") : face.folder(u""));  // the folder itself: no file
    String duringTheCall;
    server->duringCall = [&] {
      fw::Trace(u"DCOMCnction: una nota");
      duringTheCall = log.Text();
    };
    const String before = log.Text();
    const Pressed p = PressAccept(face);
    EXPECT_EQ(duringTheCall, before) << "written from inside the press";
    EXPECT_TRUE(Contains(log.Text(), u"]DCOMCnction: una nota")) << U8(log.Text());
    EXPECT_EQ(p.box.kind, BoxKind::Information) << U8(p.box.text);
    EXPECT_TRUE(ui.errors.empty());
  }
}

}  // namespace
}  // namespace screen::tests
