// End to end under Wine and Xvfb: posts whose outcome is unknown. The
// reference server's process ends in the middle of the call at three moments
// (before anything is journalled, once the post is journalled, while the
// answer is on its way back); a person gives up a hung call whose answer
// comes later. The server's calls.txt counts what reached it.
#include <string>

#include "tools/demohost/win32/tests/e2e_fixture.h"

namespace {

using namespace demohost::win32::tests;
using namespace testkit::win32;

bool Contains(const Text& text, const Text& part) { return text.find(part) != Text::npos; }

// The journal lines, of those gained, that post exactly these fields.
std::size_t Posts(const std::string& gained, const std::string& fields) {
  const std::string tail = "\t" + fields;
  const auto lines = Lines(gained);
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind("ALTA\t", 0) == 0 && l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
  }));
}

constexpr char16_t kUnknownLine[] =
    u" - La llamada al servidor terminó sin respuesta: no se sabe si el comprobante quedó registrado. Verifique en "
    u"Zelto antes de repetir el proceso";
constexpr char16_t kMayOrMayNot[] =
    u"El comprobante puede haber quedado registrado o no. Verifique en Zelto antes de repetir el proceso.";

struct Death {
  const wchar_t* mode;
  bool journalled;  // the post reached the journal before the process ended
};
void PrintTo(const Death& d, std::ostream* os) { *os << U8(std::wstring(d.mode)); }

class EndToEndServerDies : public EndToEnd, public ::testing::WithParamInterface<Death> {};

// Each of these ends the server's process: under Wine 8 no later client of
// this session reaches a server again, so each runs in a fresh session, and
// what a new host does afterwards runs in e2e_unknown_after_test.
TEST_P(EndToEndServerDies, MidCallTheOutcomeIsUnknownAndTheSamePostIsNotSentWithoutAYes) {
  ASSERT_TRUE(WaitForServer()) << "the reference server cannot be activated";
  const Death death = GetParam();
  const Text doc = u"E2E-MUERE-" + Unique();
  const std::string fields = FillAccountingPost(doc);
  SetServerMode((std::wstring(L"anotar-llamadas;") + death.mode).c_str());
  const std::string journal = ReadJournal();
  const auto before = screen_.Log();

  Answered first = PressAcceptAnswering(false);
  const DWORD pid = ServerPid();  // of the server that took the call
  EXPECT_TRUE(first.questions.empty()) << "a first post was asked for";
  ASSERT_EQ(first.boxes.size(), 1u);
  EXPECT_EQ(first.boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(Contains(first.boxes[0].text, u"Error al invocar Procesar")) << U8(first.boxes[0].text);
  EXPECT_TRUE(Contains(first.boxes[0].text, u"(0x800706BE)")) << U8(first.boxes[0].text);
  EXPECT_TRUE(EndsWith(first.boxes[0].text, kMayOrMayNot)) << U8(first.boxes[0].text);
  auto after = screen_.Log();
  ExpectKept(before, after);
  ASSERT_EQ(after.size(), before.size() + 5) << "banner, two header lines, the call line, the unknown outcome";
  EXPECT_TRUE(EndsWith(after[after.size() - 2], u"Por favor espere...")) << U8(after[after.size() - 2]);
  EXPECT_TRUE(EndsWith(after.back(), kUnknownLine)) << U8(after.back());
  EXPECT_EQ(CallsReceived("Procesar", fields), 1u);
  EXPECT_EQ(Posts(ReadJournal().substr(journal.size()), fields), death.journalled ? 1u : 0u);
  os::win32::UniqueKernelHandle server(OpenProcess(SYNCHRONIZE, FALSE, pid));
  EXPECT_TRUE(!server || WaitForSingleObject(server.get(), 10000) == WAIT_OBJECT_0) << "the server lives on";

  // The same post again: asked first; Enter takes No, the default, and
  // nothing is sent.
  Answered again = PressAcceptAnswering(false);
  ASSERT_EQ(again.questions.size(), 1u);
  EXPECT_TRUE(again.enterClosed) << "Enter did not answer the question";
  const Text question = demohost::win32::Utf16(again.questions[0]);
  EXPECT_TRUE(Contains(question, u"se envió al servidor de aplicaciones el ")) << U8(question);
  EXPECT_TRUE(Contains(question, u"no se sabe si el comprobante quedó registrado")) << U8(question);
  EXPECT_TRUE(again.boxes.empty());
  EXPECT_EQ(CallsReceived("Procesar", fields), 1u);
  EXPECT_TRUE(Contains(screen_.Log().back(), u" - No se envió: la misma solicitud se envió el ")) << U8(screen_.Log().back());

  // A new start of the plug-in in this host asks as well.
  host_.Stop();
  testkit::win32::Pump();
  form_ = host_.Start();
  ASSERT_TRUE(form_);
  ShowWindow(form_, SW_SHOW);
  testkit::win32::Pump();
  screen_ = Win32ScreenDriver(form_);
  FillAccountingPost(doc);
  again = PressAcceptAnswering(false);
  EXPECT_EQ(again.questions.size(), 1u) << "a new start forgot the post";
  EXPECT_EQ(CallsReceived("Procesar", fields), 1u);

  // A new host, after this session, takes it up.
  const std::wstring value = std::wstring(kUnknownPostValue) + death.mode;
  const std::wstring text = demohost::win32::Wide(doc);
  RegSetKeyValueW(HKEY_CURRENT_USER, kHandOverKey, value.c_str(), REG_SZ, text.c_str(),
                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

INSTANTIATE_TEST_SUITE_P(Moments, EndToEndServerDies,
                         ::testing::Values(Death{L"morir-antes", false}, Death{L"morir-despues", true},
                                           Death{L"morir-respondiendo", true}));

// A hung post given up in the busy box. Until its answer comes, a call says
// at once that the server has not answered (and sends nothing); the answer,
// when it comes, goes to the run log and ends the doubt, so the same post
// is then sent without a question (and the server turns it down as a
// repeat).
TEST_F(EndToEnd, AGivenUpPostHoldsTheNextCallUntilItsLateAnswerEndsTheDoubt) {
  const std::string fields = FillAccountingPost();
  SetServerMode(L"anotar-llamadas;dormir=14000");
  const auto before = screen_.Log();
  Answered left = PressAcceptAnswering(false, true);
  EXPECT_EQ(left.busy, 1);
  ASSERT_EQ(left.boxes.size(), 1u);
  EXPECT_EQ(left.boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(Contains(left.boxes[0].text, u"Se dejó de esperar la respuesta de Procesar")) << U8(left.boxes[0].text);
  EXPECT_TRUE(EndsWith(screen_.Log().back(), u" - Se dejó de esperar la respuesta del servidor: no se sabe si el "
                                             u"comprobante quedó registrado"))
      << U8(screen_.Log().back());

  // Another request at once: refused on the spot, nothing sent, no wait.
  ASSERT_TRUE(screen_.Choose(u"RdgOperacion", 1));
  const Text voucher = Number(1000000000 + static_cast<int>(GetTickCount() % 100000000));
  ASSERT_TRUE(screen_.Type(u"EdtComprobante", voucher));
  const DWORD pressed = GetTickCount();
  Answered held = PressAcceptAnswering(false);
  const DWORD took = GetTickCount() - pressed;
  EXPECT_EQ(held.busy, 0) << "it waited behind the unanswered call";
  EXPECT_LT(took, 6000u) << "it waited behind the unanswered call";
  ASSERT_EQ(held.boxes.size(), 1u);
  EXPECT_EQ(held.boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(Contains(held.boxes[0].text, u"aún no ha respondido a la llamada a Procesar que se dejó de esperar el "))
      << U8(held.boxes[0].text);
  EXPECT_EQ(CallsReceived("Procesar", "I4:1\tI4:" + U8(voucher)), 0u);

  // The late answer: a line naming the call left, then the server's log.
  SetServerMode(L"anotar-llamadas");
  auto late = [&] {
    const auto log = screen_.Log();
    return std::find_if(log.begin(), log.end(),
                        [](const Text& l) { return Contains(l, u" - Respuesta tardía de la llamada que se dejó de esperar el "); }) != log.end();
  };
  ASSERT_TRUE(demohost::win32::PumpUntil(late, 60000)) << "no late answer in the run log";
  const auto log = screen_.Log();
  ExpectKept(before, log);
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(Contains(log[log.size() - 2], u" - Respuesta tardía de la llamada que se dejó de esperar el "))
      << U8(log[log.size() - 2]);
  EXPECT_TRUE(EndsWith(log[log.size() - 2], u": proceso terminado exitosamente")) << U8(log[log.size() - 2]);
  const int number = demohost::win32::VoucherNumberIn(log.back());
  EXPECT_GT(number, 0) << U8(log.back());
  EXPECT_EQ(CallsReceived("Procesar", fields), 1u);

  // Known now: the same post goes without a question and is a repeat.
  ASSERT_TRUE(screen_.Choose(u"RdgOperacion", 0));
  Answered repeat = PressAcceptAnswering(false);
  EXPECT_TRUE(repeat.questions.empty());
  ASSERT_EQ(repeat.boxes.size(), 1u);
  EXPECT_EQ(repeat.boxes[0].kind, BoxKind::Failure) << U8(repeat.boxes[0].text);
  EXPECT_EQ(CallsReceived("Procesar", fields), 2u);
  CancelAccountingVoucher(number);
}

}  // namespace
