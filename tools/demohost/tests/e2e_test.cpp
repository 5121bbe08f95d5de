// End to end under Wine and Xvfb: each kind of request typed into the real
// window, failed checks, server faults, an unregistered and a killed server.
#include "tools/demohost/tests/e2e_fixture.h"

namespace {

using namespace e2e;
using demohost::Box;
using demohost::ScreenDriver;
using namespace remote::testing;

// Each kind typed into the real window reaches the server with exactly the
// typed values and element types; its answer comes back into the memo and
// the message box.
TEST_F(EndToEnd, SixKindsReachTheServerAsTypedAndTheAnswerComesBack) {
  struct Service {
    int index;
    const wchar_t* group;
    const char* method;
    const wchar_t* serviceName;
    std::function<std::string(EndToEnd&)> fill;  // the insert's fields; returns the journal fields
    const wchar_t* voucherBox;
    const wchar_t* cancelFinished;  // the cancel's last memo line ends so
    const wchar_t* cancelSuccess;   // the cancel's message before the server's text
  };
  const Service services[] = {
      {0, L"RdgOperacion", "Procesar", L"Contabilidad", [](EndToEnd& t) { return t.FillAccountingPost(); },
       L"EdtComprobante", L" Anulación terminada", L" - Proceso terminado exitosamente"},
      {1, L"RdgOpcCxP", "ProcesarCXP", L"Cuentas por Pagar",
       [](EndToEnd& t) {
         const std::wstring doc = Unique();
         EXPECT_TRUE(t.screen_.Type(L"EdtFecPCxp", L"20240315"));
         EXPECT_TRUE(t.screen_.Type(L"EdtTipOpCxp", L"NC"));
         EXPECT_TRUE(t.screen_.Type(L"EdtNumDocCxP", doc));
         return "I4:0\tR8:20240315\tBSTR:NC\tBSTR:" + U8(doc);
       },
       L"EdtCompCxP", L" - Anulación CxP terminada", L" - Proceso terminado exitosamente "},
      {2, L"RdgOpcPresup", "ProcesarPresup", L"Presupuesto",
       [](EndToEnd& t) {
         const double date = FreshBudgetDate();
         EXPECT_TRUE(t.screen_.Type(L"EdtFecProcPres", demohost::ShortDate(date)));
         return "I4:0\tDATE:" + Num(date);
       },
       L"EdtCompPresup", L" Anulación Presupuesto terminada", L" - Proceso terminado exitosamente"},
  };
  for (const Service& s : services) {
    SCOPED_TRACE(s.method);
    ASSERT_TRUE(screen_.Choose(L"RdgServicio", s.index));
    ASSERT_TRUE(screen_.Choose(s.group, 0));
    const std::string fields = s.fill(*this);

    const std::string journal = ReadJournal();
    auto before = screen_.MemoLines();
    const Box post = screen_.PressAccept();
    ASSERT_TRUE(post.shown);
    EXPECT_FALSE(post.error) << U8(post.text);
    EXPECT_TRUE(EndsWith(post.text, L" - Proceso terminado exitosamente")) << U8(post.text);
    EXPECT_EQ(post.text.find(L"Comprobante"), std::wstring::npos) << "no server text in the insert's message";
    auto after = screen_.MemoLines();
    ExpectKept(before, after);
    ASSERT_FALSE(after.empty());
    const int number = demohost::VoucherNumberIn(after.back());
    ASSERT_GT(number, 0) << U8(after.back());
    EXPECT_EQ(after.back(), L"Comprobante " + std::to_wstring(number) + L" registrado en " + s.serviceName);
    auto gained = Lines(ReadJournal().substr(journal.size()));
    ASSERT_EQ(gained.size(), 1u) << ReadJournal().substr(journal.size());
    EXPECT_EQ(gained[0], std::string("ALTA\t") + s.method + "\t" + std::to_string(number) + "\t" + fields);

    ASSERT_TRUE(screen_.Choose(s.group, 1));
    ASSERT_TRUE(screen_.Type(s.voucherBox, std::to_wstring(number)));
    const std::string journal2 = ReadJournal();
    before = screen_.MemoLines();
    const Box cancel = screen_.PressAccept();
    ASSERT_TRUE(cancel.shown);
    EXPECT_FALSE(cancel.error) << U8(cancel.text);
    const std::wstring answer = L"Comprobante " + std::to_wstring(number) + L" anulado en " + s.serviceName;
    EXPECT_TRUE(EndsWith(cancel.text, std::wstring(s.cancelSuccess) + answer)) << U8(cancel.text);
    after = screen_.MemoLines();
    ExpectKept(before, after);
    EXPECT_TRUE(EndsWith(after.back(), s.cancelFinished)) << U8(after.back());
    gained = Lines(ReadJournal().substr(journal2.size()));
    ASSERT_EQ(gained.size(), 1u);
    EXPECT_EQ(gained[0], std::string("ANULA\t") + s.method + "\t" + std::to_string(number));

    // A second cancel of the same voucher is the server's refusal, shown
    // as a failure of the run, and changes nothing.
    const Box again = screen_.PressAccept();
    EXPECT_FALSE(again.error);
    EXPECT_EQ(again.text, L"Proceso terminado con errores por favor verifique el log");
    EXPECT_NE(screen_.MemoLines().back().find(L"ya está anulado"), std::wstring::npos);
    EXPECT_EQ(ReadJournal().size(), journal2.size() + gained[0].size() + 2);
    ASSERT_TRUE(screen_.Choose(s.group, 0));
  }
}

// A failed check shows its message in an error box and sends nothing; the
// cancel kinds and a failed conversion leave the banner and header lines.
TEST_F(EndToEnd, FailedChecksSendNothing) {
  struct Case {
    const char* what;
    std::function<void(EndToEnd&)> fill;
    const wchar_t* message;
    std::size_t linesAdded;
  };
  const Case cases[] = {
      {"accounting, no document number",
       [](EndToEnd& t) {
         t.FillAccountingPost();
         t.screen_.Type(L"EdtNumDoc", L"");
       },
       L"Por favor seleccione un nùmero de documento", 0},
      {"accounting, final date before the initial",
       [](EndToEnd& t) {
         t.FillAccountingPost();
         t.screen_.Type(L"EdtFecFINA", demohost::ShortDate(demohost::AutomationDate(2024, 2, 1)));
       },
       L"La fecha inicial no puede ser mayor a la fecha final", 0},
      {"accounting, operation code not a number",
       [](EndToEnd& t) {
         t.FillAccountingPost();
         t.screen_.Type(L"EdtTOP_CODI", L"7x");
       },
       L"'7x' no es un valor entero válido", 3},
      {"accounts payable, document not numeric",
       [](EndToEnd& t) {
         t.screen_.Choose(L"RdgServicio", 1);
         t.screen_.Choose(L"RdgOpcCxP", 0);
         t.screen_.Type(L"EdtFecPCxp", L"20240315");
         t.screen_.Type(L"EdtTipOpCxp", L"NC");
         t.screen_.Type(L"EdtNumDocCxP", L"12a");
       },
       L"El número de documento debe ser de tipo numérico", 0},
      {"accounts payable cancel, voucher not a number",
       [](EndToEnd& t) {
         t.screen_.Choose(L"RdgServicio", 1);
         t.screen_.Choose(L"RdgOpcCxP", 1);
         t.screen_.Type(L"EdtCompCxP", L"abc");
       },
       L"'abc' no es un valor entero válido", 3},
      {"budget cancel, no voucher",
       [](EndToEnd& t) {
         t.screen_.Choose(L"RdgServicio", 2);
         t.screen_.Choose(L"RdgOpcPresup", 1);
         t.screen_.Type(L"EdtCompPresup", L"");
       },
       L"Por favor asigne el comprobante de presupuesto a anular", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.fill(*this);
    const std::string journal = ReadJournal();
    const auto before = screen_.MemoLines();
    const Box box = screen_.PressAccept();
    EXPECT_TRUE(box.error);
    EXPECT_EQ(box.text, c.message) << U8(box.text);
    const auto after = screen_.MemoLines();
    ExpectKept(before, after);
    EXPECT_EQ(after.size(), before.size() + c.linesAdded);
    EXPECT_EQ(ReadJournal(), journal) << "nothing reached the server";
  }
}

// The server fails the call: an error box names it, the memo keeps its
// lines, nothing is posted, and the next press works again.
TEST_F(EndToEnd, ServerFaultsShowAnErrorAndTheNextPressWorks) {
  struct Case {
    const wchar_t* mode;
    const wchar_t* inMessage;
    const wchar_t* lastLine;  // the memo's last line ends so
  };
  const Case cases[] = {
      {L"excepcion", L"Fallo simulado del servidor de comprobantes", L"Por favor espere..."},
      {L"sin-elemento-0", L"", L" - Proceso de carga terminado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.mode));
    FillAccountingPost();
    SetServerMode(c.mode);
    const std::string journal = ReadJournal();
    const auto before = screen_.MemoLines();
    const Box box = screen_.PressAccept();
    EXPECT_TRUE(box.error);
    EXPECT_FALSE(box.text.empty());
    EXPECT_NE(box.text.find(c.inMessage), std::wstring::npos) << U8(box.text);
    const auto after = screen_.MemoLines();
    ExpectKept(before, after);
    EXPECT_TRUE(EndsWith(after.back(), c.lastLine)) << U8(after.back());
    EXPECT_EQ(ReadJournal(), journal);

    SetServerMode(L"");
    const Box next = screen_.PressAccept();
    EXPECT_FALSE(next.error) << U8(next.text);
    EXPECT_TRUE(EndsWith(next.text, L" - Proceso terminado exitosamente")) << U8(next.text);
    EXPECT_GT(demohost::VoucherNumberIn(screen_.MemoLines().back()), 0);
  }
}

// The server left over from an earlier test ends after its idle time; only
// then does an unregistered class really mean "no server".
void WaitForServerExit() {
  if (HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, ServerPid())) {
    WaitForSingleObject(p, 15000);
    CloseHandle(p);
  }
}

TEST_F(EndToEnd, UnregisteredServerShowsAnErrorUntilItIsRegistered) {
  WaitForServerExit();
  ASSERT_EQ(RunServerTool(L"/UnregServer /Machine"), 0u);
  FillAccountingPost();
  const std::string journal = ReadJournal();
  const auto before = screen_.MemoLines();
  const Box box = screen_.PressAccept();
  EXPECT_TRUE(box.error);
  EXPECT_NE(box.text.find(L"No se puede conectar con el servidor de aplicaciones"), std::wstring::npos) << U8(box.text);
  auto after = screen_.MemoLines();
  ExpectKept(before, after);
  EXPECT_TRUE(EndsWith(after.back(), L"Por favor espere...")) << "the call line stays last";
  EXPECT_EQ(ReadJournal(), journal);

  ASSERT_TRUE(RegisterServer());
  const Box next = screen_.PressAccept();
  EXPECT_FALSE(next.error) << U8(next.text);
  EXPECT_TRUE(EndsWith(next.text, L" - Proceso terminado exitosamente")) << U8(next.text);
}

// Last in the file: under Wine a killed server poisons activation for the
// client process that was connected to it.
TEST_F(EndToEnd, KilledServerShowsAnErrorAndTheHostSurvives) {
  VZ_SKIP_IF_WINE_LOST_THE_SERVER();
  FillAccountingPost();
  const Box post = screen_.PressAccept();
  ASSERT_FALSE(post.error) << U8(post.text);
  const int number = demohost::VoucherNumberIn(screen_.MemoLines().back());
  ASSERT_GT(number, 0);

  HANDLE server = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ServerPid());
  ASSERT_TRUE(server);
  TerminateProcess(server, 9);
  WaitForSingleObject(server, 10000);
  CloseHandle(server);

  ASSERT_TRUE(screen_.Choose(L"RdgOperacion", 1));
  ASSERT_TRUE(screen_.Type(L"EdtComprobante", std::to_wstring(number)));
  const std::string journal = ReadJournal();
  const auto before = screen_.MemoLines();
  const Box box = screen_.PressAccept();
  EXPECT_TRUE(box.error);
  EXPECT_NE(box.text.find(L"Error al invocar Procesar"), std::wstring::npos) << U8(box.text);
  const auto after = screen_.MemoLines();
  ExpectKept(before, after);
  EXPECT_TRUE(EndsWith(after.back(), L" Procediendo a anular comprobante")) << "the call line stays last";
  EXPECT_EQ(ReadJournal(), journal);
  EXPECT_TRUE(IsWindow(form_)) << "the host and its form survive";

  // The dead interface was dropped: the next press activates the server
  // anew; Windows starts a new server process, which reads its journal
  // back and cancels the voucher. Wine 8 often keeps the dead server's class
  // registration and answers REGDB_E_CLASSNOTREG for it as long as this
  // process lives. There a clean connection error is accepted, and
  // e2e_after_kill_test, run after this process ends, checks that a new
  // host cancels the voucher.
  if (RunningUnderWine()) {
    const Box next = screen_.PressAccept();
    if (!next.error) {
      // Wine reached a new server: the cancel went through as on Windows.
      EXPECT_TRUE(EndsWith(next.text, L"Comprobante " + std::to_wstring(number) + L" anulado en Contabilidad"))
          << U8(next.text);
      return;
    }
    EXPECT_NE(next.text.find(L"0x80040154"), std::wstring::npos) << U8(next.text);
    EXPECT_EQ(ReadJournal(), journal);
    const DWORD value = static_cast<DWORD>(number);
    RegSetKeyValueW(HKEY_CURRENT_USER, kHandOverKey, kHandOverValue, REG_DWORD, &value, sizeof value);
    return;
  }
  CancelAccountingVoucher(number);
}

}  // namespace
