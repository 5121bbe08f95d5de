// End to end under Wine and Xvfb: each kind of request typed into the real
// window against the reference server and its journal, server faults, an
// unregistered and a killed server. The checks and the other rules of the
// screen run on both faces in the screen's suites (screen/tests/*_suite.cpp).
#include "platform/win32/owners.h"
#include "testkit/win32/wine_marks.h"
#include "tools/demohost/win32/tests/e2e_fixture.h"

namespace {

using namespace demohost::win32::tests;
using namespace testkit::win32;

// Each kind typed into the real window reaches the server with exactly the
// typed values and element types; its answer comes back into the memo and
// the message box.
TEST_F(EndToEnd, SixKindsReachTheServerAsTypedAndTheAnswerComesBack) {
  struct Service {
    int index;
    const char16_t* group;
    const char* method;
    const char16_t* serviceName;
    std::function<std::string(EndToEnd&)> fill;  // the insert's fields; returns the journal fields
    const char16_t* voucherBox;
    const char16_t* cancelFinished;  // the cancel's last memo line ends so
    const char16_t* cancelSuccess;   // the cancel's message before the server's text
  };
  const Service services[] = {
      {0, u"RdgOperacion", "Procesar", u"Contabilidad", [](EndToEnd& t) { return t.FillAccountingPost(); },
       u"EdtComprobante", u" Anulación terminada", u" - Proceso terminado exitosamente"},
      {1, u"RdgOpcCxP", "ProcesarCXP", u"Cuentas por Pagar",
       [](EndToEnd& t) {
         const Text doc = Unique();
         EXPECT_TRUE(t.screen_.Type(u"EdtFecPCxp", u"20240315"));
         EXPECT_TRUE(t.screen_.Type(u"EdtTipOpCxp", u"NC"));
         EXPECT_TRUE(t.screen_.Type(u"EdtNumDocCxP", doc));
         return "I4:0\tR8:20240315\tBSTR:NC\tBSTR:" + U8(doc);
       },
       u"EdtCompCxP", u" - Anulación CxP terminada", u" - Proceso terminado exitosamente "},
      {2, u"RdgOpcPresup", "ProcesarPresup", u"Presupuesto",
       [](EndToEnd& t) {
         const double date = FreshBudgetDate();
         EXPECT_TRUE(t.screen_.Type(u"EdtFecProcPres", demohost::win32::ShortDate(date)));
         return "I4:0\tDATE:" + Num(date);
       },
       u"EdtCompPresup", u" Anulación Presupuesto terminada", u" - Proceso terminado exitosamente"},
  };
  for (const Service& s : services) {
    SCOPED_TRACE(s.method);
    ASSERT_TRUE(screen_.Choose(u"RdgServicio", s.index));
    ASSERT_TRUE(screen_.Choose(s.group, 0));
    const std::string fields = s.fill(*this);

    const std::string journal = ReadJournal();
    auto before = screen_.Log();
    const Box post = screen_.PressAccept();
    ASSERT_TRUE(post.Shown());
    EXPECT_EQ(post.kind, BoxKind::Information) << U8(post.text);
    EXPECT_TRUE(EndsWith(post.text, u" - Proceso terminado exitosamente")) << U8(post.text);
    EXPECT_EQ(post.text.find(u"Comprobante"), Text::npos) << "no server text in the insert's message";
    auto after = screen_.Log();
    ExpectKept(before, after);
    ASSERT_FALSE(after.empty());
    const int number = demohost::win32::VoucherNumberIn(after.back());
    ASSERT_GT(number, 0) << U8(after.back());
    EXPECT_EQ(after.back(), u"Comprobante " + Number(number) + u" registrado en " + s.serviceName);
    auto gained = Lines(ReadJournal().substr(journal.size()));
    ASSERT_EQ(gained.size(), 1u) << ReadJournal().substr(journal.size());
    EXPECT_EQ(gained[0], std::string("ALTA\t") + s.method + "\t" + std::to_string(number) + "\t" + fields);

    ASSERT_TRUE(screen_.Choose(s.group, 1));
    ASSERT_TRUE(screen_.Type(s.voucherBox, Number(number)));
    const std::string journal2 = ReadJournal();
    before = screen_.Log();
    const Box cancel = screen_.PressAccept();
    ASSERT_TRUE(cancel.Shown());
    EXPECT_EQ(cancel.kind, BoxKind::Information) << U8(cancel.text);
    const Text answer = u"Comprobante " + Number(number) + u" anulado en " + s.serviceName;
    EXPECT_TRUE(EndsWith(cancel.text, s.cancelSuccess + answer)) << U8(cancel.text);
    after = screen_.Log();
    ExpectKept(before, after);
    EXPECT_TRUE(EndsWith(after.back(), s.cancelFinished)) << U8(after.back());
    gained = Lines(ReadJournal().substr(journal2.size()));
    ASSERT_EQ(gained.size(), 1u);
    EXPECT_EQ(gained[0], std::string("ANULA\t") + s.method + "\t" + std::to_string(number));

    // A second cancel of the same voucher is the server's refusal, shown
    // as a failure of the run, and changes nothing.
    const Box again = screen_.PressAccept();
    EXPECT_EQ(again.kind, BoxKind::Failure);
    EXPECT_EQ(again.text, u"Proceso terminado con errores por favor verifique el log");
    EXPECT_NE(screen_.Log().back().find(u"ya está anulado"), Text::npos);
    EXPECT_EQ(ReadJournal().size(), journal2.size() + gained[0].size() + 2);
    ASSERT_TRUE(screen_.Choose(s.group, 0));
  }
}

// The server fails the call: an error box names it, the memo keeps its
// lines, nothing is posted, and the next press works again.
TEST_F(EndToEnd, ServerFaultsShowAnErrorAndTheNextPressWorks) {
  struct Case {
    const wchar_t* mode;
    const char16_t* inMessage;
    const char16_t* lastLine;  // the memo's last line ends so
  };
  const Case cases[] = {
      {L"excepcion", u"Fallo simulado del servidor de comprobantes", u"Por favor espere..."},
      {L"sin-elemento-0", u"", u" - Proceso de carga terminado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.mode));
    FillAccountingPost();
    SetServerMode(c.mode);
    const std::string journal = ReadJournal();
    const auto before = screen_.Log();
    const Box box = screen_.PressAccept();
    EXPECT_EQ(box.kind, BoxKind::Error);
    EXPECT_FALSE(box.text.empty());
    EXPECT_NE(box.text.find(c.inMessage), Text::npos) << U8(box.text);
    const auto after = screen_.Log();
    ExpectKept(before, after);
    EXPECT_TRUE(EndsWith(after.back(), c.lastLine)) << U8(after.back());
    EXPECT_EQ(ReadJournal(), journal);

    SetServerMode(L"");
    const Box next = screen_.PressAccept();
    EXPECT_EQ(next.kind, BoxKind::Information) << U8(next.text);
    EXPECT_TRUE(EndsWith(next.text, u" - Proceso terminado exitosamente")) << U8(next.text);
    EXPECT_GT(demohost::win32::VoucherNumberIn(screen_.Log().back()), 0);
  }
}

// The server left over from an earlier test ends after its idle time; only
// then does an unregistered class really mean "no server".
bool WaitForServerExit() {
  const os::win32::UniqueKernelHandle p(OpenProcess(SYNCHRONIZE, FALSE, ServerPid()));
  return !p || WaitForSingleObject(p.get(), 60000) == WAIT_OBJECT_0;
}

TEST_F(EndToEnd, UnregisteredServerShowsAnErrorUntilItIsRegistered) {
  ASSERT_TRUE(WaitForServerExit()) << "the server of the earlier case stays";
  ASSERT_EQ(RunServerTool(L"/UnregServer /Machine"), 0u);
  FillAccountingPost();
  const std::string journal = ReadJournal();
  const auto before = screen_.Log();
  const Box box = screen_.PressAccept();
  EXPECT_EQ(box.kind, BoxKind::Error);
  EXPECT_NE(box.text.find(u"No se puede conectar con el servidor de aplicaciones"), Text::npos) << U8(box.text);
  auto after = screen_.Log();
  ExpectKept(before, after);
  EXPECT_TRUE(EndsWith(after.back(), u"Por favor espere...")) << "the call line stays last";
  EXPECT_EQ(ReadJournal(), journal);

  ASSERT_TRUE(RegisterServer());
  const Box next = screen_.PressAccept();
  EXPECT_EQ(next.kind, BoxKind::Information) << U8(next.text);
  EXPECT_TRUE(EndsWith(next.text, u" - Proceso terminado exitosamente")) << U8(next.text);
}

// Last in the file: under Wine a killed server poisons activation for the
// client process that was connected to it.
TEST_F(EndToEnd, KilledServerShowsAnErrorAndTheHostSurvives) {
  ASSERT_TRUE(WaitForServer()) << "the reference server cannot be activated";
  FillAccountingPost();
  const Box post = screen_.PressAccept();
  ASSERT_EQ(post.kind, BoxKind::Information) << U8(post.text);
  const int number = demohost::win32::VoucherNumberIn(screen_.Log().back());
  ASSERT_GT(number, 0);

  {
    const os::win32::UniqueKernelHandle server(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ServerPid()));
    ASSERT_TRUE(server);
    TerminateProcess(server.get(), 9);
    ASSERT_EQ(WaitForSingleObject(server.get(), 60000), WAIT_OBJECT_0) << "the killed server did not end";
  }

  ASSERT_TRUE(screen_.Choose(u"RdgOperacion", 1));
  ASSERT_TRUE(screen_.Type(u"EdtComprobante", Number(number)));
  const std::string journal = ReadJournal();
  const auto before = screen_.Log();
  const Box box = screen_.PressAccept();
  EXPECT_EQ(box.kind, BoxKind::Error);
  EXPECT_NE(box.text.find(u"Error al invocar Procesar"), Text::npos) << U8(box.text);
  const auto after = screen_.Log();
  ExpectKept(before, after);
  EXPECT_TRUE(EndsWith(after.back(), u" Procediendo a anular comprobante")) << "the call line stays last";
  EXPECT_EQ(ReadJournal(), journal);
  EXPECT_TRUE(IsWindow(form_)) << "the host and its form survive";

  // The dead interface was dropped: the next press activates the server
  // anew; Windows starts a new server process, which reads its journal
  // back and cancels the voucher.
  VZ_TODO_WINE("Wine 8.0 and 10.0 keep the killed server's class object in rpcss and answer this process's next "
               "activation with REGDB_E_CLASSNOTREG (0x80040154) for as long as it lives") {
    CancelAccountingVoucher(number);
  }
  // A voucher this host could not cancel, a new one does (e2e_after_kill_test).
  if (ReadJournal().find("ANULA\tProcesar\t" + std::to_string(number) + "\r\n") == std::string::npos) {
    const DWORD value = static_cast<DWORD>(number);
    RegSetKeyValueW(HKEY_CURRENT_USER, kHandOverKey, kHandOverValue, REG_DWORD, &value, sizeof value);
  }
}

}  // namespace
