// End to end under Wine and Xvfb: posts whose outcome is unknown. The
// reference server's process ends in the middle of the call at three moments
// (before anything is journalled, once the post is journalled, while the
// answer is on its way back); a person gives up a hung call whose answer
// comes later. The server's llamadas.txt counts what reached it.
#include <algorithm>
#include <string>

#include "tools/demohost/win32/tests/e2e_fixture.h"

#include <shlobj.h>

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
  EXPECT_TRUE(Contains(screen_.Log().back(), u" - No se envió: una solicitud para el mismo comprobante se envió el "))
      << U8(screen_.Log().back());

  // Corrected, it is still a post of the same document: asked again, the
  // question naming what changed; nothing goes.
  const double corrected = demohost::win32::AutomationDate(2024, 4, 30);
  ASSERT_TRUE(screen_.Type(u"EdtFecFINA", demohost::win32::ShortDate(corrected)));
  again = PressAcceptAnswering(false);
  ASSERT_EQ(again.questions.size(), 1u) << "a corrected post went without a question";
  const Text asked = demohost::win32::Utf16(again.questions[0]);
  EXPECT_TRUE(Contains(asked, u"Ahora cambia: Final " + demohost::win32::ShortDate(corrected))) << U8(asked);
  EXPECT_EQ(CallsReceived("Procesar", fields.substr(0, fields.find("\tDATE:")) + "\tDATE:" + Num(demohost::win32::AutomationDate(2024, 3, 1)) +
                                          "\tDATE:" + Num(corrected) + fields.substr(fields.find("\tI4:17"))),
            0u);
  ASSERT_TRUE(screen_.Type(u"EdtFecFINA", demohost::win32::ShortDate(demohost::win32::AutomationDate(2024, 3, 31))));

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

  // Another request at once: refused before its call line, and the run log
  // says nothing went.
  ASSERT_TRUE(screen_.Choose(u"RdgOperacion", 1));
  const Text voucher = Unique();
  ASSERT_TRUE(screen_.Type(u"EdtComprobante", voucher));
  const auto beforeHeld = screen_.Log();
  Answered held = PressAcceptAnswering(false);
  EXPECT_EQ(held.busy, 0) << "it waited behind the unanswered call";
  ASSERT_EQ(held.boxes.size(), 1u);
  EXPECT_EQ(held.boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(Contains(held.boxes[0].text, u"aún no ha respondido a la llamada a Procesar que se dejó de esperar el "))
      << U8(held.boxes[0].text);
  const auto heldLog = screen_.Log();
  ASSERT_EQ(heldLog.size(), beforeHeld.size() + 4) << "banner, two header lines, what was not sent";
  EXPECT_TRUE(Contains(heldLog.back(), u" - No se envió: el servidor de aplicaciones aún no ha respondido a la llamada a "
                                       u"Procesar"))
      << U8(heldLog.back());
  EXPECT_EQ(CallsReceived("Procesar", "I4:1\tI4:" + U8(voucher)), 0u);

  // The late answer: a line naming the call left, then the server's log.
  SetServerMode(L"anotar-llamadas");
  auto late = [&] {
    const auto log = screen_.Log();
    return std::find_if(log.begin(), log.end(),
                        [](const Text& l) { return Contains(l, u" - Respuesta tardía de la llamada que se dejó de esperar el "); }) != log.end();
  };
  // It also comes up in a box, which a person who moved on sees.
  Answered told = Answering(false, false, [&] { return late(); }, 60000);
  ASSERT_TRUE(late()) << "no late answer in the run log";
  ASSERT_EQ(told.boxes.size(), 1u) << "no box for the late answer";
  EXPECT_EQ(told.boxes[0].kind, BoxKind::Information);
  EXPECT_TRUE(Contains(told.boxes[0].text, u"La llamada a Procesar que se dejó de esperar el ")) << U8(told.boxes[0].text);
  EXPECT_TRUE(EndsWith(told.boxes[0].text, u" respondió: proceso terminado exitosamente.")) << U8(told.boxes[0].text);
  const auto status = screen_.TextOf(u"PnlEstado");
  EXPECT_TRUE(Contains(status, u"Respuesta tardía de la llamada a Procesar del ")) << U8(status);
  EXPECT_TRUE(status.starts_with(u"Usuario: ")) << "the host's text stays beside it: " << U8(status);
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


// The plug-in's record of doubts in this prefix, and the files beside it.
std::wstring BrelcaFolder() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::wstring(folder) + L"\\Quorvane\\Brelca\\";
}
std::wstring RecordPath() { return BrelcaFolder() + L"QNmWsinc.dudas.txt"; }
void RemoveKeptAside() {
  for (const wchar_t* kind : {L"ilegible", L"revisado"}) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = BrelcaFolder() + L"QNmWsinc.dudas." + kind + L".*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do DeleteFileW((BrelcaFolder() + found.cFileName).c_str());
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
}

// A record of doubts with a line that does not read (its check is wrong):
// kept aside, it is asked about before a press of its service; No sends
// nothing, Yes sends and says so in the run log, and then it asks no more.
TEST_F(EndToEnd, ADamagedRecordOfDoubtsIsAskedAboutBeforeAPressOfItsService) {
  RemoveKeptAside();
  const Text voucher = Unique();
  {
    // Appended, so that another case's doubts stay.
    CreateDirectoryW(BrelcaFolder().c_str(), nullptr);
    const bool existed = GetFileAttributesW(RecordPath().c_str()) != INVALID_FILE_ATTRIBUTES;
    HANDLE f = CreateFileW(RecordPath().c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    std::string bytes = existed ? "" : "\xEF\xBB\xBF# Solicitudes enviadas al servidor de aplicaciones cuyo resultado no se conoce (VUzEdida)\r\n";
    bytes += "AnularContable\t45400.25\tmuri\xC3\xB3\tI4:1\tI4:" + U8(voucher) + "\tcrc32:00000000\r\n";
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  }
  SetServerMode(L"anotar-llamadas");
  ASSERT_TRUE(screen_.Choose(u"RdgServicio", 0));
  ASSERT_TRUE(screen_.Choose(u"RdgOperacion", 1));
  ASSERT_TRUE(screen_.Type(u"EdtComprobante", voucher));
  const std::string fields = "I4:1\tI4:" + U8(voucher);

  Answered no = PressAcceptAnswering(false);
  ASSERT_EQ(no.questions.size(), 1u);
  const Text asked = demohost::win32::Utf16(no.questions[0]);
  EXPECT_TRUE(Contains(asked, u"se guardó aparte, sin cambios, en ")) << U8(asked);
  EXPECT_TRUE(Contains(asked, u"QNmWsinc.dudas.ilegible.")) << U8(asked);
  EXPECT_TRUE(Contains(asked, u"AnularContable")) << U8(asked);
  EXPECT_TRUE(no.boxes.empty());
  EXPECT_TRUE(Contains(screen_.Log().back(), u" - No se envió: el registro de las solicitudes de resultado desconocido "
                                             u"está dañado"))
      << U8(screen_.Log().back());
  EXPECT_EQ(CallsReceived("Procesar", fields), 0u);

  Answered yes = PressAcceptAnswering(true);
  ASSERT_EQ(yes.questions.size(), 1u);
  ASSERT_EQ(yes.boxes.size(), 1u);
  EXPECT_EQ(CallsReceived("Procesar", fields), 1u);
  const auto log = screen_.Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const Text& l) {
    return Contains(l, u" - Se envía por decisión del usuario, aunque el registro");
  }));

  Answered then = PressAcceptAnswering(false);
  EXPECT_TRUE(then.questions.empty()) << "asked again once answered";
  RemoveKeptAside();
}

// A call given up whose doubt cannot be written (a folder stands where the
// record goes): the box and the run log say it is kept only until the
// screen closes.
TEST_F(EndToEnd, AGivenUpCallWhoseDoubtCannotBeWrittenSaysSo) {
  const std::wstring saved = RecordPath() + L".guardado";
  MoveFileExW(RecordPath().c_str(), saved.c_str(), MOVEFILE_REPLACE_EXISTING);
  CreateDirectoryW(BrelcaFolder().c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(RecordPath().c_str(), nullptr));
  const std::string fields = FillAccountingPost();
  SetServerMode(L"anotar-llamadas;dormir=14000");

  // The record that cannot be read is asked about first; Yes goes on.
  Answered left = PressAcceptAnswering(true, true);
  ASSERT_EQ(left.questions.size(), 1u);
  EXPECT_TRUE(Contains(demohost::win32::Utf16(left.questions[0]), u"No se puede leer ")) << U8(left.questions[0]);
  EXPECT_EQ(left.busy, 1);
  ASSERT_EQ(left.boxes.size(), 1u);
  EXPECT_TRUE(Contains(left.boxes[0].text, u"se recuerda solo hasta que se cierre esta pantalla")) << U8(left.boxes[0].text);
  EXPECT_TRUE(Contains(screen_.Log().back(), u" - No se pudo guardar el registro de esta solicitud en "))
      << U8(screen_.Log().back());
  EXPECT_EQ(CallsReceived("Procesar", fields), 1u);

  // The answer comes; the server is free for the next case.
  SetServerMode(L"anotar-llamadas");
  auto late = [&] {
    const auto log = screen_.Log();
    return std::any_of(log.begin(), log.end(),
                       [](const Text& l) { return Contains(l, u" - Respuesta tardía de la llamada que se dejó de esperar el "); });
  };
  Answering(false, false, late, 60000);
  EXPECT_TRUE(late());
  RemoveDirectoryW(RecordPath().c_str());
  MoveFileExW(saved.c_str(), RecordPath().c_str(), 0);
}

}  // namespace
