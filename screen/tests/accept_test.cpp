// Presses of Accept as only the control models show them: a press with no
// service chosen, a second press or a stop inside the call, a call given up
// from inside its wait, the progress band, the clock read for every line.
// The six kinds and the twenty checks run on both faces (accept_suite.cpp,
// checks_suite.cpp).
#include <string>

#include "entry/datamodule/DNmWsinc.h"
#include "entry/startup/UCrearProceso.h"
#include "screen/tests/headless_screen.h"
#include "screen/tests/request_kinds.h"

namespace screen::tests {
using namespace testkit;
namespace {

class AcceptPress : public HeadlessScreen {};

TEST_F(AcceptPress, NoServiceChosenDoesNothing) {
  f->RdgServicio->SetChosenItem(-1);
  f->BitBtnAcepta->Click();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(server->invocations, 0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.errors.empty());
}

// The call waits in a message loop; a press of Accept that arrives there
// must not start a second run, and once the call is over Accept works again.
TEST_F(AcceptPress, APressDuringTheCallDoesNotPostTwice) {
  f->RdgOperacion->UserClick(1);
  TypeInto(f->EdtComprobante, u"8");
  server->duringCall = [this] { f->BitBtnAcepta->Click(); };
  f->BitBtnAcepta->Click();
  EXPECT_EQ(server->invocations, 1);
  EXPECT_EQ(ui.messages.size(), 1u);
  server->duringCall = nullptr;
  server->exception = u"caído";
  f->BitBtnAcepta->Click();
  server->exception.reset();
  f->BitBtnAcepta->Click();
  EXPECT_EQ(server->invocations, 3);
  EXPECT_EQ(ui.messages.size(), 2u);
}

// The host may stop the plug-in while a press waits in the call (or in its
// message box): the form and the connection the press still uses live until
// it returns, and the stop takes effect then.
TEST_F(AcceptPress, AStopDuringThePressFreesTheFormAfterIt) {
  f->RdgOperacion->UserClick(1);
  TypeInto(f->EdtComprobante, u"8");
  server->duringCall = [] { entry::Stop(); };
  f->BitBtnAcepta->Click();
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
  EXPECT_EQ(entry::FrmProceso, nullptr);
  EXPECT_EQ(entry::DtmNmWsinc, nullptr);
  EXPECT_EQ(server->invocations, 1);
  EXPECT_EQ(ui.messages.size(), 1u) << "the press ends as it would have";
  f = nullptr;
  entry::Start(0x4242, entry::StartTexts{});
  f = screen::FrmNmWsinc;
  ASSERT_NE(f, nullptr);
}

// A call whose wait the person gave up, for each kind: neither a finished
// line nor the run's own message; the outcome is unknown, and the person is
// told to check before repeating.
TEST_F(AcceptPress, AGivenUpCallLeavesAnUnknownOutcomeForEveryKind) {
  for (const KindClass& c : KindClasses()) {
    SCOPED_TRACE(c.name);
    face.Restart();
    server->Restart();
    server->duringCall = [] { throw fw::CallAbandoned(u"Se dejó de esperar la respuesta"); };
    c.fill(face.Screen());
    const Pressed p = PressAccept(face);
    EXPECT_EQ(server->invocations, 1);
    auto expectedLines = c.UntilTheCall();
    expectedLines.push_back(T + u" - Se dejó de esperar la respuesta del servidor: no se sabe si el comprobante quedó " +
                            c.DoneWord());
    EXPECT_EQ(p.added, expectedLines);
    EXPECT_EQ(p.box.kind, BoxKind::Error);
    EXPECT_EQ(p.box.count, 1);
    EXPECT_EQ(p.box.text, u"Se dejó de esperar la respuesta.\r\n\r\nEl comprobante puede haber quedado " + c.DoneWord() +
                              u" o no. Verifique en Zelto antes de repetir el proceso.");
  }
}

// The progress band says that the screen waits for the server, for the
// length of the call only, whether it ends well or not.
TEST_F(AcceptPress, TheProgressBandShowsTheWaitDuringTheCallOnly) {
  f->RdgOperacion->UserClick(1);
  TypeInto(f->EdtComprobante, u"8");
  String whileWaiting;
  server->duringCall = [&] { whileWaiting = f->PnlProgreso->Caption(); };
  for (bool failure : {false, true}) {
    SCOPED_TRACE(failure);
    whileWaiting.clear();
    if (failure) server->exception = u"caído";
    f->BitBtnAcepta->Click();
    EXPECT_EQ(whileWaiting, u"Esperando la respuesta del servidor de aplicaciones...");
    EXPECT_EQ(f->PnlProgreso->Caption(), u"");
  }
}

// T is taken anew for each line and message; at exactly midnight the time
// is left out.
TEST_F(AcceptPress, EveryStampIsTakenAnew) {
  int second = 86398;  // 23:59:58, one second more at every reading
  fw::SetClockForTesting([&] {
    const int s = second++;
    return fw::MakeDate(2024, 3, 5 + s / 86400) + (s % 86400) / 86400.0;
  });
  FillAnularContable(face.Screen());
  f->BitBtnAcepta->Click();
  EXPECT_EQ(Lines(), (std::vector<String>{
                          u"===============Nueva Invocación Anulación de Comprobante================",
                          u"05/03/2024 23:59:58 - Iniciando proceso ",
                          u"05/03/2024 23:59:59 - Generando datos para ejecutar el proceso",
                          u"06/03/2024 Procediendo a anular comprobante",
                          u"06/03/2024 00:00:01 Anulación terminada",
                      }));
  EXPECT_EQ(ui.messages,
            std::vector<String>{u"06/03/2024 00:00:02 - Proceso terminado exitosamenteLOG del servidor"});
}

TEST(AcceptChecks, TheConversionErrorsAreTheFrameworksOwn) {
  // Guards the check table (checks_suite.cpp) against a check that reports a fixed text of
  // its own where the framework's conversion error belongs.
  EXPECT_NE(ConversionErrorOf([] { fw::TextToInteger(u"12a"); }).find(u"12a"), String::npos);
  EXPECT_NE(ConversionErrorOf([] { fw::TextToDate(u"31/02/2024"); }).find(u"31/02/2024"), String::npos);
}

}  // namespace
}  // namespace screen::tests
