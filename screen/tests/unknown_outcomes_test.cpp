// Requests whose outcome is unknown, on the control models: a call that got
// no answer is remembered, the same request is sent again only after a Yes,
// also after a restart; a late answer reaches the run log and ends the
// doubt; the busy box's two choices; traces during a press.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "entry/startup/UCrearProceso.h"
#include "framework/trace.h"
#include "screen/doubts.h"
#include "screen/tests/headless_screen.h"
#include "screen/tests/request_kinds.h"

namespace screen::tests {
using namespace testkit;
namespace {

bool Contains(const String& text, const String& part) { return text.find(part) != String::npos; }

std::string U8(const String& s) { return fw::ToUtf8(s); }

// --- The memory ---------------------------------------------------------------

class UnknownOutcomes : public ::testing::Test {
 protected:
  TestFolder folder;
  const String file = folder(u"dudas.txt");
};

// What one screen notes, another started later reads back exactly: every
// element type, texts that the file's own separators and escapes could
// break, doubles to the last bit.
TEST_F(UnknownOutcomes, ANewScreenReadsBackEveryDoubtExactly) {
  const std::vector<Doubt> doubts = {
      {RequestKind::InsertarContable,
       {Variant(0), Variant(AutomationDate{45292.123456789012}), Variant(AutomationDate{45322.0}), Variant(-2147483647 - 1),
        Variant(u"a\tb\r\nc\\d\u0001\"; e"), Variant(u"")},
       45400.5,
       u"Error al invocar Procesar: la llamada remota falló (0x800706BE)\r\nsegunda línea"},
      {RequestKind::InsertarCxP,
       {Variant(0), Variant(20240131.0), Variant(u"\xD800solo"), Variant(u"\U0001F600 ñandú \\u0041")},
       0.1,
       u""},
      {RequestKind::AnularPresup, {Variant(1), Variant(2147483647)}, 1e-300, u"\\"},
  };
  {
    Doubts first(file);
    for (const Doubt& d : doubts) first.Note(d);
  }
  Doubts second(file);
  for (const Doubt& d : doubts) {
    SCOPED_TRACE(U8(d.reason));
    const auto readBack = second.Find(d.kind, d.elements);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->elements, d.elements);
    EXPECT_EQ(readBack->sentAt, d.sentAt);
    EXPECT_EQ(readBack->reason, d.reason);
  }
}

// Only the very same request: kind, and each element's type and value.
TEST_F(UnknownOutcomes, OnlyTheSameKindTypesAndValuesAreTheSameRequest) {
  Doubts doubts(file);
  const fw::VariantArray elements{Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(u"987")};
  doubts.Note({RequestKind::InsertarCxP, elements, 45400.0, u"x"});
  struct Case {
    const char* what;
    RequestKind kind;
    fw::VariantArray elements;
    bool same;
  } cases[] = {
      {"the same", RequestKind::InsertarCxP, elements, true},
      {"another kind", RequestKind::AnularCxP, elements, false},
      {"a text as a number", RequestKind::InsertarCxP, {Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(987)},
       false},
      {"another value", RequestKind::InsertarCxP,
       {Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(u"987 ")}, false},
      {"one element less", RequestKind::InsertarCxP, {Variant(0), Variant(5032024.0), Variant(u"FC")}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Doubts(file).Find(c.kind, c.elements).has_value(), c.same) << c.what;
}

// A doubt noted again replaces the earlier one; the last one forgotten
// takes the file with it; a line that does not read leaves the others.
TEST_F(UnknownOutcomes, NotedAgainReplacesForgottenGoesAndABadLineIsSkipped) {
  const fw::VariantArray a{Variant(1), Variant(8)}, b{Variant(1), Variant(9)};
  Doubts doubts(file);
  doubts.Note({RequestKind::AnularContable, a, 1.0, u"primera"});
  doubts.Note({RequestKind::AnularContable, a, 2.0, u"segunda"});
  doubts.Note({RequestKind::AnularContable, b, 3.0, u"otra"});
  EXPECT_EQ(Doubts(file).Find(RequestKind::AnularContable, a)->reason, u"segunda");

  {
    std::ofstream out(folder.NativePath(u"dudas.txt"), std::ios::app | std::ios::binary);
    out << "AnularContable\tno es un número\tx\tI4:1\tI4:7\r\n";
  }
  EXPECT_TRUE(Doubts(file).Find(RequestKind::AnularContable, b));
  EXPECT_FALSE(Doubts(file).Find(RequestKind::AnularContable, {Variant(1), Variant(7)}));

  doubts.Forget(RequestKind::AnularContable, a);
  EXPECT_FALSE(Doubts(file).Find(RequestKind::AnularContable, a));
  doubts.Forget(RequestKind::AnularContable, b);
  EXPECT_FALSE(std::filesystem::exists(folder.NativePath(u"dudas.txt"))) << "nothing in doubt, no file";
}

// A file that cannot be written or read (a folder stands in its place)
// never raises: the screen that noted the doubt still knows it.
TEST_F(UnknownOutcomes, AFileThatCannotBeWrittenKeepsTheDoubtInMemory) {
  std::filesystem::create_directories(folder.NativePath(u"dudas.txt"));
  Doubts doubts(file);
  const fw::VariantArray a{Variant(1), Variant(8)};
  EXPECT_NO_THROW(doubts.Note({RequestKind::AnularContable, a, 1.0, u"x"}));
  EXPECT_TRUE(doubts.Find(RequestKind::AnularContable, a));
  EXPECT_NO_THROW(doubts.Forget(RequestKind::AnularContable, a));
  EXPECT_FALSE(doubts.Find(RequestKind::AnularContable, a));
}

// --- The screen -----------------------------------------------------------------

class UnknownOutcomesOnScreen : public HeadlessScreen {
 protected:
  String DoneWord(const KindClass& c) const { return c.IsCancel() ? u"anulado" : u"registrado"; }
  // The lines of a press of a request in doubt that the person did not send.
  std::vector<String> NotSent(const KindClass& c, const String& sentAt) const {
    auto l = c.WriteHeader();
    l.push_back(T + u" - No se envió: la misma solicitud se envió el " + sentAt +
                u" y no se sabe si el comprobante quedó " + DoneWord(c));
    return l;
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
    expectedLines.push_back(T + u" - La llamada al servidor terminó sin respuesta: no se sabe si el comprobante quedó " +
                        DoneWord(c) + u". Verifique en Zelto antes de repetir el proceso");
    EXPECT_EQ(p.added, expectedLines);
    EXPECT_EQ(p.box.kind, BoxKind::Error);
    EXPECT_EQ(p.box.text, u"Error al invocar: la llamada remota falló (0x800706BE).\r\n\r\nEl comprobante puede "
                          u"haber quedado " +
                              DoneWord(c) + u" o no. Verifique en Zelto antes de repetir el proceso.");
    server->noAnswer.reset();

    // No (the default, as Enter answers): nothing is sent, no box.
    face.now += 1.0 / 24;
    p = PressAccept(face);
    EXPECT_EQ(server->invocations, 1) << "sent without a Yes";
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(Contains(ui.questions[0], u"se envió al servidor de aplicaciones el " + sentAt))
        << U8(ui.questions[0]);
    EXPECT_TRUE(Contains(ui.questions[0], u"no se sabe si el comprobante quedó " + DoneWord(c))) << U8(ui.questions[0]);
    EXPECT_TRUE(Contains(ui.questions[0], u"la llamada remota falló (0x800706BE)")) << U8(ui.questions[0]);
    EXPECT_EQ(p.added, NotSent(c, sentAt));
    EXPECT_FALSE(p.box.Shown());

    // A new start of the plug-in knows it still.
    face.Restart();
    c.fill(face.Screen());
    p = PressAccept(face);
    EXPECT_EQ(server->invocations, 0);
    EXPECT_EQ(ui.questions.size(), 2u) << "a restart forgot the doubt";

    // Yes: sent once; answered, the doubt goes.
    ui.yesNoAnswers = {true};
    p = PressAccept(face);
    EXPECT_EQ(server->invocations, 1);
    EXPECT_EQ(p.added, c.AllLines(c.afterSuccess));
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
      const auto antes = face.Screen().Log();
      server->AnswerLate();
      const auto after = face.Screen().Log();
      ASSERT_GE(after.size(), antes.size());
      std::vector<String> lateOnes(after.begin() + static_cast<std::ptrdiff_t>(antes.size()), after.end());
      const String line = u" - Respuesta tardía de la llamada que se dejó de esperar el " + givenUp + u": ";
      std::vector<String> expectedLines{
          fw::DateTimeToText(face.now) + line +
              (success ? u"proceso terminado exitosamente" : u"proceso terminado con errores"),
          u"LOG del servidor"};
      const bool withErrorText = c.kind == RequestKind::InsertarCxP || c.kind == RequestKind::InsertarPresup;
      if (!success && withErrorText) expectedLines.push_back(u"Error al ejecutar el proceso: ERR del servidor");
      EXPECT_EQ(lateOnes, expectedLines);

      const auto questions = ui.questions.size();
      server->delays = 0;
      p = PressAccept(face);
      EXPECT_EQ(ui.questions.size(), questions) << "still in doubt after its answer came";
      EXPECT_EQ(server->invocations, 2);
    }
  }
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
    const String antes = log.Text();
    const Pressed p = PressAccept(face);
    EXPECT_EQ(duringTheCall, antes) << "written from inside the press";
    EXPECT_TRUE(Contains(log.Text(), u"]DCOMCnction: una nota")) << U8(log.Text());
    EXPECT_EQ(p.box.kind, BoxKind::Information) << U8(p.box.text);
    EXPECT_TRUE(ui.errors.empty());
  }
}

}  // namespace
}  // namespace screen::tests
