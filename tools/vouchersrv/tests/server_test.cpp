// Windows only: the real reference server process, started by COM in a prefix
// of its own: every argument form of a standard late-bound client and a
// VBScript client, malformed requests, its COM security, a journal held, not
// a file, torn or damaged at start, activations at its idle exit and two
// client processes posting at once.
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "tools/vouchersrv/tests/server_fixture.h"

namespace {

using namespace vouchersrv::tests;
using vouchersrv::journal::Scan;

// A part of a document that no other post in this prefix has carried.
std::string Serial() { return std::to_string(NextSerial()); }

ScopedVariant I2(SHORT v) {
  return Holding(VT_I2, [&](VARIANT& x) { V_I2(&x) = v; });
}

// A client's forms of the three arguments; the response seeded so.
struct Forms {
  const char* what;
  Form request, response, error;
  RawClient::Seed seed;
};

// A post and a malformed request through the client in these forms: each is
// answered in full through the forms, and only the post is journalled.
void PostAndRefuseThrough(RawClient& client, const Forms& c) {
  const fw::String doc = fw::FromUtf8("FORMA-" + Serial());
  const std::string before = ReadJournal();
  const Reply post = client.Call(L"Procesar", AccountingPost(doc), c.request, c.response, c.error, c.seed);
  ASSERT_EQ(post.hr, S_OK);
  EXPECT_EQ(post.result, 0) << U8(post.log);
  const std::int32_t number = NumberIn(post.log);
  EXPECT_EQ(U8(post.log), "Comprobante " + std::to_string(number) + " registrado en Contabilidad");
  EXPECT_EQ(post.error, u"");
  EXPECT_EQ(ReadJournal(), before + AltaLine("Procesar", number, AccountingFields(doc)));

  const std::string afterPost = ReadJournal();
  const Reply bad = client.Call(L"Procesar", ArrayOf({I4(5), I4(16)}), c.request, c.response, c.error, c.seed);
  ASSERT_EQ(bad.hr, S_OK);
  EXPECT_EQ(bad.result, 1);
  EXPECT_EQ(U8(bad.log), "Solicitud inválida: la operación (elemento 0) debe ser 0, registrar, o 1, anular, y es 5");
  EXPECT_EQ(bad.error, bad.log);
  EXPECT_EQ(ReadJournal(), afterPost);
}

TEST_F(ServerTest, EveryArgumentFormOfAStandardClient) {
  using Seed = RawClient::Seed;
  const Forms cases[] = {
      {"the library's forms", Form::VariantRef, Form::VariantRef, Form::TypedRef, Seed::EmptyArray},
      {"a script's: every argument a Variant, the outputs empty", Form::VariantRef, Form::VariantRef, Form::VariantRef,
       Seed::Nothing},
      {"typed references, the response array already the answer's size", Form::TypedRef, Form::TypedRef, Form::TypedRef,
       Seed::OneElementArray},
      {"the request by value", Form::ByValue, Form::VariantRef, Form::VariantRef, Seed::EmptyArray},
  };
  ASSERT_EQ(client_.Connect(), S_OK);
  for (const Forms& c : cases) {
    SCOPED_TRACE(c.what);
    PostAndRefuseThrough(client_, c);
  }
}

TEST_F(ServerTest, ArgumentsNoAnswerCanBeWrittenToAreDispatchErrors) {
  constexpr UINT kAnyArgument = ~0u;
  struct Case {
    const char* what;
    Form response, error;
    UINT argCount;
    HRESULT hr;
    UINT argError;
  };
  const Case cases[] = {
      {"two arguments", Form::VariantRef, Form::TypedRef, 2, DISP_E_BADPARAMCOUNT, kAnyArgument},
      {"the response by value", Form::ByValue, Form::TypedRef, 3, DISP_E_TYPEMISMATCH, 1},
      {"the error text by value", Form::VariantRef, Form::ByValue, 3, DISP_E_TYPEMISMATCH, 0},
  };
  ASSERT_EQ(client_.Connect(), S_OK);
  const std::string before = ReadJournal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = client_.Call(L"Procesar", AccountingPost(u"NUNCA"), Form::VariantRef, c.response, c.error,
                                 RawClient::Seed::EmptyArray, c.argCount);
    EXPECT_EQ(r.hr, c.hr);
    if (c.argError != kAnyArgument) {
      EXPECT_EQ(r.argError, c.argError);
    }
  }
  EXPECT_EQ(ReadJournal(), before);
}

TEST_F(ServerTest, MalformedRequestsAreRefusedWithATextAndNothingJournalled) {
  SAFEARRAYBOUND twoByThree[] = {{2, 0}, {3, 0}};
  SAFEARRAYBOUND fromOne{2, 1};
  SAFEARRAYBOUND texts{2, 0};
  struct Case {
    const char* what;
    ScopedVariant request;
    LONG result;
    const char* says;
  };
  Case cases[] = {
      {"no array: an integer", I4(7), 1, "la solicitud no es un arreglo de variantes sino VT_I4"},
      {"no array: nothing", ScopedVariant(), 1, "la solicitud no es un arreglo de variantes sino VT_EMPTY"},
      {"an array of texts", HoldingArray(SafeArrayCreate(VT_BSTR, 1, &texts), VT_ARRAY | VT_BSTR), 1,
       "sino VT_ARRAY|VT_BSTR"},
      {"two dimensions", HoldingArray(SafeArrayCreate(VT_VARIANT, 2, twoByThree)), 1,
       "una dimensión con límite inferior 0"},
      {"lower bound 1", HoldingArray(SafeArrayCreate(VT_VARIANT, 1, &fromOne)), 1, "límite inferior 0"},
      {"a null array", HoldingArray(nullptr), 1, "la solicitud es un arreglo nulo"},
      {"an empty array", ArrayOf({}), 1, "el elemento 0 debe ser la operación, VT_I4"},
      {"one element short", ArrayOf({I4(0), Date(45352), Date(45382), I4(17), Text(u"D")}), 1,
       "se esperaban 6 elementos y llegaron 5"},
      {"{5, 16}: any index not 1 cancelled voucher 16", ArrayOf({I4(5), I4(16)}), 1, "y es 5"},
      {"a nested array", ArrayOf({I4(0), Date(45352), Date(45382), I4(17), ArrayOf({Text(u"D")}), Text(u"A")}), 1,
       "el elemento 4 debe ser VT_BSTR y es VT_ARRAY|VT_VARIANT"},
      {"a 16-bit operation", ArrayOf({I2(1), I4(1)}), 1, "el elemento 0 debe ser la operación, VT_I4"},
      {"a NaN date", ArrayOf({I4(0), Date(std::nan("")), Date(45382), I4(17), Text(u"D"), Text(u"A")}), 1,
       "la fecha inicial (elemento 1) debe ser una fecha del 1900-01-01 al 9999-12-31 y es nan"},
      {"a date in the year 10000", ArrayOf({I4(0), Date(45352), Date(2958466.5), I4(17), Text(u"D"), Text(u"A")}), 1,
       "la fecha final (elemento 2) debe ser una fecha"},
      {"a NUL in the document", AccountingPost(fw::String(u"D\0E", 3)), 1, "contiene un carácter nulo"},
      {"a 10 MB document", AccountingPost(fw::String(10 * 1024 * 1024, u'x')), 1, "tiene 10485760 caracteres"},
      {"an unknown voucher", ArrayOf({I4(1), I4(999999)}), 3, "El comprobante 999999 no existe en Contabilidad"},
  };
  ASSERT_EQ(client_.Connect(), S_OK);
  const std::string before = ReadJournal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = client_.Call(L"Procesar", c.request);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.result, c.result);
    EXPECT_NE(U8(r.log).find(c.says), std::string::npos) << U8(r.log);
    EXPECT_EQ(r.error, r.log);
  }
  EXPECT_EQ(ReadJournal(), before);
  EXPECT_GT(Post(L"Procesar", AccountingPost(fw::FromUtf8("DESPUES-" + Serial()))), 0) << "the server still answers";
}

TEST_F(ServerTest, AVBScriptClientPostsAndCancels) {
  const std::wstring script = Beside(L"cliente.vbs"), out = Beside(L"cliente.txt");
  const std::string doc = "VBS-" + Serial();
  std::string text =
      "Set srv = CreateObject(\"QNmWsinc.QNmWsincDmr\")\r\n"
      "Set out = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(WScript.Arguments(0), True, True)\r\n"
      "Dim req, resp, err, r\r\n"
      "req = Array(CLng(0), DateSerial(2024, 3, 1), DateSerial(2024, 3, 31), CLng(17), \"" +
      doc +
      "\", \"A\")\r\n"
      "r = srv.Procesar(req, resp, err)\r\n"
      "out.WriteLine \"POST|\" & r & \"|\" & resp(0) & \"|\" & err\r\n"
      // Wine's VBScript reads Split(...)(1) inside CLng as 0: one step at a time.
      "words = Split(resp(0), \" \")\r\n"
      "n = CLng(words(1))\r\n"
      "r = srv.Procesar(Array(CLng(1), n), resp, err)\r\n"
      "out.WriteLine \"CANCEL|\" & r & \"|\" & resp(0) & \"|\" & err\r\n"
      "r = srv.Procesar(Array(0, n), resp, err)\r\n"
      "out.WriteLine \"BAD|\" & r & \"|\" & resp(0) & \"|\" & err\r\n"
      "out.Close\r\n";
  ASSERT_TRUE(WriteBytes(script, text));
  const std::string before = ReadJournal();
  const std::wstring log = Beside(L"cscript.txt");
  const DWORD code = WaitForExit(Start(L"cscript.exe //nologo " + Quoted(script) + L" " + Quoted(out), &log), 60000);
  ASSERT_EQ(code, 0u) << ReadBytes(log);

  // The script wrote UTF-16.
  const std::string raw = ReadBytes(out);
  ASSERT_GE(raw.size(), 2u);
  const fw::String lines(reinterpret_cast<const char16_t*>(raw.data() + 2), (raw.size() - 2) / 2);
  std::vector<std::string> got;
  std::istringstream in(U8(lines));
  for (std::string line; std::getline(in, line);) got.push_back(line.substr(0, line.find('\r')));
  ASSERT_EQ(got.size(), 3u) << U8(lines);
  const std::int32_t number = std::atoi(got[0].c_str() + got[0].find("Comprobante ") + 12);
  EXPECT_EQ(got[0], "POST|0|Comprobante " + std::to_string(number) + " registrado en Contabilidad|");
  EXPECT_EQ(got[1], "CANCEL|0|Comprobante " + std::to_string(number) + " anulado en Contabilidad|");
  // VBScript makes 0 a 16-bit integer.
  const std::string bad = "Solicitud inválida: el elemento 0 debe ser la operación, VT_I4";
  EXPECT_EQ(got[2], "BAD|1|" + bad + "|" + bad);
  EXPECT_EQ(ReadJournal(),
            before +
                AltaLine("Procesar", number, {"I4:0", "DATE:45352", "DATE:45382", "I4:17", "BSTR:" + doc, "BSTR:A"}) +
                vouchersrv::journal::Encode({vouchersrv::journal::Verb::Cancel, "Procesar", number, {}}));
}

// The server's own security asks for packet integrity at least. Wine 8
// accepts the settings but does not check the level of incoming calls.
TEST_F(ServerTest, CallsBelowPacketIntegrityAreRefused) {
  const std::wstring out = Beside(L"sin-autenticar.txt");
  ASSERT_EQ(WaitForExit(Start(Quoted(BinFolder() + L"\\vsclient.exe") + L" " + Quoted(out) + L" --sin-autenticar"), 60000),
            0u);
  unsigned long security = 0, created = 0, blanket = 0, invoked = 0;
  long result = 0;
  std::string line = ReadBytes(out);
  line = line.substr(0, line.find_first_of("\r\n"));
  ASSERT_EQ(
      std::sscanf(line.c_str(), "SEGURIDAD %lx %lx %lx %lx %ld", &security, &created, &blanket, &invoked, &result), 5)
      << line;
  std::printf("client at RPC_C_AUTHN_LEVEL_NONE: %s\n", line.c_str());
  VZ_TODO_WINE("Wine 8.0 and 10.0 accept the server's CoInitializeSecurity but do not check the authentication "
               "level of incoming calls (and answer E_NOTIMPL to the client's CoSetProxyBlanket)") {
    EXPECT_TRUE(created == static_cast<unsigned long>(E_ACCESSDENIED) ||
                invoked == static_cast<unsigned long>(E_ACCESSDENIED))
        << line;
  }
}

TEST_F(ServerTest, AJournalThatExistsButCannotBeReadIsNoEmptyBook) {
  const std::int32_t first = Post(L"Procesar", AccountingPost(fw::FromUtf8("TENIDO-1-" + Serial())));
  Post(L"Procesar", AccountingPost(fw::FromUtf8("TENIDO-2-" + Serial())));
  ASSERT_TRUE(StopServer());
  const std::string journal = ReadJournal();
  {
    // Held by another process without sharing.
    os::win32::UniqueFile held(CreateFileW(JournalPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    for (const ScopedVariant& request : {AccountingPost(u"TENIDO-3"), ArrayOf({I4(1), I4(first)})}) {
      const Reply r = Call(L"Procesar", request);
      EXPECT_EQ(r.result, 6);
      EXPECT_EQ(U8(r.log).rfind("No se puede leer el diario del servidor (", 0), 0u) << U8(r.log);
      EXPECT_EQ(r.error, r.log);
    }
  }
  EXPECT_EQ(ReadJournal(), journal);
  const std::int32_t third = Post(L"Procesar", AccountingPost(u"TENIDO-3"));
  EXPECT_EQ(third, first + 2) << "numbering goes on from the journal";
  ASSERT_TRUE(StopServer());

  // Briefly not a file.
  const std::string withThird = ReadJournal();
  const std::wstring aside = Beside(L"diario.aparte");
  ASSERT_TRUE(MoveFileW(JournalPath().c_str(), aside.c_str()));
  ASSERT_TRUE(CreateDirectoryW(JournalPath().c_str(), nullptr));
  const Reply r = Call(L"Procesar", AccountingPost(u"TENIDO-4"));
  EXPECT_EQ(r.result, 6);
  EXPECT_NE(U8(r.log).find("es una carpeta, no un archivo"), std::string::npos) << U8(r.log);
  ASSERT_TRUE(RemoveDirectoryW(JournalPath().c_str()));
  ASSERT_TRUE(MoveFileW(aside.c_str(), JournalPath().c_str()));
  EXPECT_EQ(Post(L"Procesar", AccountingPost(u"TENIDO-4")), third + 1);
  EXPECT_EQ(ReadJournal(), withThird + AltaLine("Procesar", third + 1, AccountingFields(u"TENIDO-4")));

  // Larger than the server reads (a sparse file): it says so.
  const KeptJournal kept(*this);
  {
    os::win32::UniqueFile f(CreateFileW(JournalPath().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    size.QuadPart = (1LL << 30) + 1;
    ASSERT_TRUE(f && SetFilePointerEx(f.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(f.get()));
  }
  const Reply big = Call(L"Procesar", AccountingPost(u"TENIDO-5"));
  EXPECT_EQ(big.result, 6);
  EXPECT_NE(U8(big.log).find("tiene 1073741825 bytes, más de los 1073741824 que el servidor puede leer"),
            std::string::npos)
      << U8(big.log);
}

// The fault test against the real process: a record torn mid-write after
// the last acknowledged one, left while the server is away; the next start
// cuts the tail off, keeps it aside and says so, and numbering goes on from
// the whole records.
TEST_F(ServerTest, AStartCutsATornWriteOffAndKeepsItAside) {
  Post(L"ProcesarCXP", ArrayOf({I4(0), R8(20240131), Text(u"NC"), Text(fw::FromUtf8("CORTE-" + Serial()))}));
  Post(L"ProcesarPresup", ArrayOf({I4(0), Date(FreshBudgetDate())}));
  const std::int32_t last = Post(L"Procesar", AccountingPost(fw::FromUtf8("CORTE-" + Serial())));
  const KeptJournal kept(*this);
  const std::string& bytes = kept.Journal();
  ASSERT_EQ(vouchersrv::journal::Read(bytes).ending, Scan::Ending::Whole);
  const std::string torn = AltaLine("Procesar", last + 1, AccountingFields(u"DESGARRADO"));
  int restarts = 0;
  for (const std::size_t cut : {std::size_t{1}, std::size_t{9}, torn.size() / 2, torn.size() - 2, torn.size() - 1}) {
    SCOPED_TRACE("a record torn after " + std::to_string(cut) + " bytes");
    ASSERT_TRUE(WriteBytes(JournalPath(), bytes + torn.substr(0, cut)));
    ASSERT_TRUE(WriteBytes(Beside(L"diario.minimo.txt"), kept.Floor()));
    DeleteFileW(Beside(L"diario.cola.txt").c_str());
    DeleteFileW(Beside(L"servidor.log").c_str());
    EXPECT_NE(JournalCommandOutput().find("# Registro incompleto al final del diario: " + std::to_string(cut) +
                                          " bytes desde el byte " + std::to_string(bytes.size())),
              std::string::npos);

    EXPECT_EQ(Post(L"Procesar", AccountingPost(u"TRAS-CORTE")), last + 1) << "the torn post was never acknowledged";
    ++restarts;
    EXPECT_EQ(ReadJournal(), bytes + AltaLine("Procesar", last + 1, AccountingFields(u"TRAS-CORTE")));
    EXPECT_EQ(ReadBytes(Beside(L"diario.cola.txt")), "CORTE\t" + std::to_string(bytes.size()) + "\t" +
                                                         std::to_string(cut) + "\r\n" + torn.substr(0, cut) + "\r\n");
    EXPECT_NE(ReadBytes(Beside(L"servidor.log"))
                  .find("el registro incompleto del final del diario: " + std::to_string(cut) +
                        " bytes desde el byte " + std::to_string(bytes.size())),
              std::string::npos);
    EXPECT_NE(JournalCommandOutput().find("# Apartado en "), std::string::npos);
    ASSERT_TRUE(StopServer());
  }
  std::printf("%d restarts after a torn write, each tail kept aside\n", restarts);
}

// Acknowledged records lost while the server is away: the journal cut at
// each of its last record boundaries, emptied, deleted. Each is refused as
// damage, nothing is renumbered, until the operator restores the journal or
// accepts it as it is by deleting its floor.
TEST_F(ServerTest, AJournalThatLostAcknowledgedRecordsIsRefused) {
  Post(L"ProcesarPresup", ArrayOf({I4(0), Date(FreshBudgetDate())}));
  const std::int32_t cancelled = Post(L"Procesar", AccountingPost(fw::FromUtf8("PERDIDO-1-" + Serial())));
  const std::int32_t last = Post(L"Procesar", AccountingPost(fw::FromUtf8("PERDIDO-2-" + Serial())));
  EXPECT_EQ(Post(L"Procesar", ArrayOf({I4(1), I4(cancelled)})), cancelled);
  const KeptJournal kept(*this);
  const std::string& bytes = kept.Journal();
  const Scan scan = vouchersrv::journal::Read(bytes);
  ASSERT_GE(scan.offsets.size(), 4u);
  std::vector<std::size_t> cuts(scan.offsets.end() - 4, scan.offsets.end());
  cuts.push_back(0);
  int refused = 0;
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    ASSERT_TRUE(WriteBytes(JournalPath(), bytes.substr(0, cut)));
    const std::wstring path = JournalPath();
    const std::string says = "El diario del servidor (" + U8(fw::String(path.begin(), path.end())) + ") tiene " + std::to_string(cut) + " bytes de registros completos y debe tener al menos " +
                             std::to_string(bytes.size());
    for (const ScopedVariant& request : {AccountingPost(u"PERDIDO-3"), ArrayOf({I4(1), I4(cancelled)})}) {
      const Reply r = Call(L"Procesar", request);
      EXPECT_EQ(r.result, 7);
      EXPECT_EQ(U8(r.log).rfind(says, 0), 0u) << U8(r.log);
      refused += r.result == 7;
    }
    EXPECT_EQ(ReadJournal(), bytes.substr(0, cut)) << "nothing written";
    EXPECT_NE(JournalCommandOutput().find("# El diario tiene " + std::to_string(cut) + " bytes de registros completos"),
              std::string::npos);
    ASSERT_TRUE(StopServer());
  }
  ASSERT_TRUE(DeleteFileW(JournalPath().c_str()));
  EXPECT_EQ(Call(L"Procesar", AccountingPost(u"PERDIDO-3")).result, 7) << "a deleted journal is no empty book";
  ASSERT_TRUE(StopServer());

  // Restored, it serves again from where it was.
  ASSERT_TRUE(WriteBytes(JournalPath(), bytes));
  EXPECT_EQ(Post(L"Procesar", AccountingPost(u"PERDIDO-3")), last + 1);
  ASSERT_TRUE(StopServer());

  // Accepted as it is, cut before its last post: that number is issued again.
  ASSERT_TRUE(WriteBytes(JournalPath(), bytes.substr(0, scan.offsets[scan.offsets.size() - 2])));
  ASSERT_TRUE(DeleteFileW(Beside(L"diario.minimo.txt").c_str()));
  EXPECT_EQ(Post(L"Procesar", AccountingPost(u"PERDIDO-4")), last);
  EXPECT_NE(ReadBytes(Beside(L"servidor.log")).find("El diario no tenía su mínimo; se toma el diario como está"),
            std::string::npos);
  std::printf("%zu cuts and a deletion: %d calls refused as damage\n", cuts.size(), refused);
}

// A changed byte in any record, the last one too, posted or cancelled, stops
// every answer: nothing cut, nothing renumbered, until the journal is
// repaired. Taken for a torn tail, the last one would give its number to
// another voucher, or undo its cancel.
TEST_F(ServerTest, ADamagedRecordStopsEveryAnswerUntilRepaired) {
  Post(L"Procesar", AccountingPost(fw::FromUtf8("DANO-1-" + Serial())));
  Post(L"Procesar", AccountingPost(fw::FromUtf8("DANO-2-" + Serial())));
  const std::int32_t third = Post(L"Procesar", AccountingPost(fw::FromUtf8("DANO-3-" + Serial())));
  EXPECT_EQ(Post(L"Procesar", ArrayOf({I4(1), I4(third)})), third);
  const KeptJournal kept(*this);
  const std::string& whole = kept.Journal();
  const Scan scan = vouchersrv::journal::Read(whole);
  ASSERT_GE(scan.records.size(), 4u);
  struct Case {
    const char* what;
    std::size_t record;  // 0-based, from the end
    std::size_t byte;  // 0: the last digit of its check
  };
  const Case cases[] = {
      {"a post before the end", 2, 20},
      {"the last record, a cancel", 0, 6},
      {"the last record's check", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t index = scan.records.size() - 1 - c.record;
    const std::size_t at = scan.offsets[index];
    const std::size_t end = index + 1 < scan.offsets.size() ? scan.offsets[index + 1] : whole.size();
    std::string damaged = whole;
    damaged[c.byte ? at + c.byte : end - 3] ^= 0x01;
    ASSERT_TRUE(WriteBytes(JournalPath(), damaged));

    const std::string says = "El diario del servidor está dañado en el registro " + std::to_string(index + 1) +
                             " (byte " + std::to_string(at) + ")";
    for (const ScopedVariant& request : {AccountingPost(u"DANO-4"), ArrayOf({I4(1), I4(third)})}) {
      const Reply r = Call(L"Procesar", request);
      EXPECT_EQ(r.result, 7);
      EXPECT_EQ(U8(r.log).rfind(says, 0), 0u) << U8(r.log);
    }
    EXPECT_EQ(ReadJournal(), damaged) << "nothing cut, nothing written";
    EXPECT_NE(JournalCommandOutput().find("# Registro " + std::to_string(index + 1) + " dañado (byte " +
                                          std::to_string(at) + ")"),
              std::string::npos);

    // A damaged journal is not held: it can be repaired while the server runs.
    ASSERT_TRUE(WriteBytes(JournalPath(), whole));
    EXPECT_EQ(Call(L"Procesar", ArrayOf({I4(1), I4(third)})).result, 4) << "cancelled once";
    EXPECT_EQ(Call(L"Procesar", AccountingPost(fw::FromUtf8("DANO-1-" + Serial()))).result, 0);
    ASSERT_TRUE(StopServer());
    ASSERT_TRUE(WriteBytes(JournalPath(), whole));
    ASSERT_TRUE(WriteBytes(Beside(L"diario.minimo.txt"), kept.Floor()));
  }
}

// The floor's file, and the floor a journal's records ask for.
std::wstring FloorPath() { return Beside(L"diario.minimo.txt"); }

vouchersrv::journal::Floor FloorOfJournal(const std::string& bytes) {
  const Scan scan = vouchersrv::journal::Read(bytes);
  vouchersrv::journal::Floor floor{scan.end.offset, {}};
  const char* const methods[] = {"Procesar", "ProcesarCXP", "ProcesarPresup"};
  for (const auto& r : scan.records)
    for (std::size_t i = 0; i < 3; ++i)
      if (r.verb == vouchersrv::journal::Verb::Post && r.method == methods[i]) floor.last[i] = r.number;
  return floor;
}

// The fault test of the floor against the real process: another process
// holds the floor's file open for reading only, so no server can write it
// (as a failing disk would refuse the write). The post is journalled and
// answered as such a failure, and logged; nothing more is journalled until
// the floor can be raised, across a restart too; then numbering goes on
// after the record.
TEST_F(ServerTest, AFloorThatCannotBeRaisedIsSaidAndNoNumberIsIssuedTwice) {
  const std::int32_t first = Post(L"Procesar", AccountingPost(fw::FromUtf8("PISO-1-" + Serial())));
  const KeptJournal kept(*this);
  DeleteFileW(Beside(L"servidor.log").c_str());
  const fw::String doc = fw::FromUtf8("PISO-2-" + Serial());
  const std::string withRecord = kept.Journal() + AltaLine("Procesar", first + 1, AccountingFields(doc));
  {
    os::win32::UniqueFile held(
        CreateFileW(FloorPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    const Reply r = Call(L"Procesar", AccountingPost(doc));
    EXPECT_EQ(r.result, 8);
    const std::string says = "El comprobante " + std::to_string(first + 1) +
                             " de Contabilidad quedó registrado en el diario, pero no se pudo elevar el mínimo del "
                             "diario (";
    EXPECT_EQ(U8(r.log).rfind(says, 0), 0u) << U8(r.log);
    EXPECT_NE(U8(r.log).find("El comprobante existe"), std::string::npos) << U8(r.log);
    EXPECT_EQ(r.error, r.log);
    EXPECT_EQ(ReadJournal(), withRecord);
    EXPECT_NE(ReadBytes(Beside(L"servidor.log")).find(says), std::string::npos) << "logged";

    for (int restart = 0; restart < 2; ++restart) {
      SCOPED_TRACE(restart ? "after a restart" : "in the same process");
      const Reply later = Call(L"Procesar", AccountingPost(u"PISO-3"));
      EXPECT_EQ(later.result, 5);
      EXPECT_EQ(U8(later.log).rfind("No se pudo elevar el mínimo del diario del servidor (", 0), 0u) << U8(later.log);
      EXPECT_EQ(Call(L"Procesar", AccountingPost(doc)).result, 2) << "the record counts";
      EXPECT_EQ(ReadJournal(), withRecord) << "nothing more journalled";
      ASSERT_TRUE(StopServer());
    }
  }
  EXPECT_EQ(Post(L"Procesar", AccountingPost(u"PISO-3")), first + 2);
  const std::string journal = ReadJournal();
  const std::string floor = ReadBytes(FloorPath());
  const vouchersrv::journal::FloorFile file = vouchersrv::journal::ReadFloorFile(floor);
  EXPECT_EQ(floor.size(), vouchersrv::journal::kFloorFileBytes);
  EXPECT_EQ(file.format, vouchersrv::journal::FloorFile::Format::Slots);
  EXPECT_EQ(file.floor, FloorOfJournal(journal));
}

// A floor the previous server wrote, one line renamed over the last, is
// read and then converted once into the file of two slots.
TEST_F(ServerTest, AFloorOfThePreviousFormatIsReadAndConvertedOnce) {
  Post(L"Procesar", AccountingPost(fw::FromUtf8("ANTERIOR-1-" + Serial())));
  const KeptJournal kept(*this);
  const vouchersrv::journal::Floor floor = FloorOfJournal(kept.Journal());
  ASSERT_TRUE(WriteBytes(FloorPath(), vouchersrv::journal::EncodeFloorLine(floor)));
  DeleteFileW(Beside(L"servidor.log").c_str());
  EXPECT_NE(JournalCommandOutput().find("# El mínimo del diario tiene el formato anterior"), std::string::npos);

  const std::int32_t number = Post(L"Procesar", AccountingPost(fw::FromUtf8("ANTERIOR-2-" + Serial())));
  EXPECT_EQ(number, floor.last[0] + 1);
  const std::string made = ReadBytes(FloorPath());
  EXPECT_EQ(made.size(), vouchersrv::journal::kFloorFileBytes);
  EXPECT_EQ(vouchersrv::journal::ReadFloorFile(made).floor, FloorOfJournal(ReadJournal()));
  EXPECT_NE(ReadBytes(Beside(L"servidor.log")).find("Se convirtió el mínimo del diario"), std::string::npos);
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(Beside(L"diario.minimo.txt.*.tmp").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a temporary file left: " << U8(fw::String(
                                                 reinterpret_cast<const char16_t*>(found.cFileName)));
  if (search != INVALID_HANDLE_VALUE) FindClose(search);

  // One the journal does not hold is refused as before.
  ASSERT_TRUE(StopServer());
  vouchersrv::journal::Floor longer = FloorOfJournal(ReadJournal());
  ++longer.length;
  ASSERT_TRUE(WriteBytes(FloorPath(), vouchersrv::journal::EncodeFloorLine(longer)));
  const Reply r = Call(L"Procesar", AccountingPost(u"ANTERIOR-3"));
  EXPECT_EQ(r.result, 7);
  EXPECT_NE(U8(r.log).find("debe tener al menos " + std::to_string(longer.length)), std::string::npos) << U8(r.log);
}

FILETIME StartOf(HANDLE process) {
  FILETIME created{}, unused{};
  GetProcessTimes(process, &created, &unused, &unused, &unused);
  return created;
}

// A floor's temporary file of a server killed mid-way is removed at the
// next start; one that a live server could be writing is left until that
// server has ended. The processes of the server's program are started
// suspended: they run, and never touch the journal.
TEST_F(ServerTest, AStartRemovesTheTemporaryFilesNoLiveServerCanBeWriting) {
  ASSERT_TRUE(StopServer());
  DWORD ended = 0;
  {
    const os::win32::UniqueKernelHandle p = os::win32::StartProcess(L"cmd.exe /c exit 0", {.creationFlags = CREATE_NO_WINDOW});
    ASSERT_TRUE(p);
    ended = GetProcessId(p.get());
    ASSERT_EQ(WaitForExit(p, 60000), 0u);
  }
  auto suspended = [] {
    return os::win32::StartProcess(Quoted(BinFolder() + L"\\vouchersrv.exe") + L" /Ping",
                                   {.creationFlags = CREATE_SUSPENDED | CREATE_NO_WINDOW});
  };
  const os::win32::UniqueKernelHandle live = suspended(), later = suspended();
  ASSERT_TRUE(live && later);
  const FILETIME laterStart = StartOf(later.get());
  FILETIME beforeLater = laterStart;  // an hour before it
  const ULONGLONG hour = 36000000000ULL;
  const ULONGLONG t = ((static_cast<ULONGLONG>(laterStart.dwHighDateTime) << 32) | laterStart.dwLowDateTime) - hour;
  beforeLater.dwHighDateTime = static_cast<DWORD>(t >> 32);
  beforeLater.dwLowDateTime = static_cast<DWORD>(t);

  auto name = [](const std::wstring& id) { return Beside((L"diario.minimo.txt." + id + L".tmp").c_str()); };
  struct Case {
    const char* what;
    std::wstring path;
    const FILETIME* written;  // none: now
    bool removed;
  };
  const Case cases[] = {
      {"a process that has ended", name(std::to_wstring(ended)), nullptr, true},
      {"the server's program, running since before the file was written", name(std::to_wstring(GetProcessId(live.get()))),
       nullptr, false},
      {"the server's program, started after the file was written: the id given again",
       name(std::to_wstring(GetProcessId(later.get()))), &beforeLater, true},
      {"another program that runs: this test", name(std::to_wstring(GetCurrentProcessId())), nullptr, true},
      {"a name that gives no process", name(L"x1"), nullptr, false},
  };
  for (const Case& c : cases) {
    os::win32::UniqueFile f(CreateFileW(c.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(f && WriteFile(f.get(), "MINIMO", 6, &written, nullptr)) << c.what;
    if (c.written) {
      ASSERT_TRUE(SetFileTime(f.get(), nullptr, nullptr, c.written)) << c.what;
    }
  }
  DeleteFileW(Beside(L"servidor.log").c_str());
  EXPECT_EQ(Call(L"Procesar", ArrayOf({I4(1), I4(999999)})).result, 3);
  const std::string log = ReadBytes(Beside(L"servidor.log"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool there = GetFileAttributesW(c.path.c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_EQ(there, !c.removed);
    const std::string file = U8(fw::String(c.path.begin(), c.path.end()));
    EXPECT_EQ(log.find("Se borró " + file + ", que dejó un servidor") != std::string::npos, c.removed) << log;
  }

  // Once that server has ended, the next start removes its file.
  ASSERT_TRUE(TerminateProcess(live.get(), 1) && TerminateProcess(later.get(), 1));
  WaitForSingleObject(live.get(), 30000);
  ASSERT_TRUE(StopServer());
  EXPECT_EQ(Call(L"Procesar", ArrayOf({I4(1), I4(999999)})).result, 3);
  EXPECT_EQ(GetFileAttributesW(cases[1].path.c_str()), INVALID_FILE_ATTRIBUTES);
  for (const Case& c : cases) DeleteFileW(c.path.c_str());
}

// Each activation comes when the server is about to leave: it gets the
// running server or starts a new one, never a failed call. Wine 8 keeps one
// window of its own: its activation service hands a client the class's
// service object, and a client that asks it for the factory just after the
// revoke gets E_FAIL (measured in a sweep around the 3 s exit: 3 of 63, the
// earlier server 4 of 63 with RPC errors). Windows activates through the
// service control manager, which the revoke reaches at once.
TEST_F(ServerTest, ActivationsTimedAtTheIdleExit) {
  constexpr DWORD kLinger = 300, kFrom = kLinger - 60, kTo = kLinger + 600;
  SetServerMode(L"espera=300");
  int activations = 0, newServers = 0, failed = 0, wineRace = 0;
  std::string failures;
  // The last activation holds its server until the next early client has
  // connected: on a loaded machine that client would otherwise come at the
  // idle exit itself.
  RawClient late;
  for (int round = 0; round < 2; ++round) {
    for (DWORD delay = kFrom; delay <= kTo; delay += 30) {
      RawClient early;
      ASSERT_EQ(early.Connect(), S_OK);
      late.Drop();
      ASSERT_EQ(early.Call(L"Procesar", ArrayOf({I4(1), I4(999999)})).result, 3);
      const DWORD pid = ServerPid();
      early.Drop();
      Sleep(delay);
      const HRESULT activated = late.Connect();
      HRESULT hr = activated;
      if (SUCCEEDED(hr)) {
        const Reply r = late.Call(L"Procesar", ArrayOf({I4(1), I4(999999)}));
        hr = FAILED(r.hr) ? r.hr : r.result == 3 ? S_OK : E_UNEXPECTED;
      }
      ++activations;
      newServers += ServerPid() != pid;
      if (SUCCEEDED(hr)) continue;
      late.Drop();
      ASSERT_TRUE(WaitForServerExit()) << "the server that failed an activation stays";
      char line[64];
      std::snprintf(line, sizeof line, " %lu ms: 0x%08lX;", delay, static_cast<unsigned long>(hr));
      failures += line;
      if (RunningUnderWine() && activated == E_FAIL) {
        ++wineRace;
      } else {
        ++failed;
      }
    }
  }
  std::printf(
      "%d activations from %lu to %lu ms after the last client left (idle time %lu ms): %d by a new server, "
      "%d failed, %d more by Wine's activation race%s\n",
      activations, kFrom, kTo, kLinger, newServers, failed, wineRace, failures.c_str());
  EXPECT_EQ(failed, 0) << failures;
}

// Client processes post at once, each its own
// documents and twenty the same: each shared request is posted once and
// refused as a repeat naming the same voucher by every other client, and no
// number is issued twice. Under Wine 8 clients that activate a cold server
// at the same moment start one server each: they share the journal.
TEST_F(ServerTest, ClientProcessesPostAtOnce) {
  struct Case {
    const char* what;
    const wchar_t* mode;
    int clients;
    bool cold;
  };
  // Only the first starts cold (SetUp waits for every server to leave): a
  // server that no client used stays 30 s.
  const Case cases[] = {{"eight cold clients at once", L"espera=1000", 8, true},
                        {"two clients, a fast server", kQuickExit, 2, false},
                        {"two clients, a slow server", L"espera=100;dormir=15", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetServerMode(c.mode);
    const std::wstring run = std::to_wstring(NextSerial());
    // A warm server is held until the clients are done: a client that starts
    // late on a loaded machine then finds it running instead of leaving,
    // which the idle-exit case tests. The cold clients meet no server.
    if (!c.cold) {
      ASSERT_EQ(client_.Connect(), S_OK);
    }
    std::vector<std::wstring> outs;
    std::vector<os::win32::UniqueKernelHandle> clients;
    for (int i = 0; i < c.clients; ++i) {
      outs.push_back(Beside((L"cliente-" + std::to_wstring(i + 1) + L".txt").c_str()));
      const std::wstring ranges = L"C" + run + L":0:20 P" + std::to_wstring(i) + L"-" + run + L":0:60";
      clients.push_back(Start(Quoted(BinFolder() + L"\\vsclient.exe") + L" " + Quoted(outs.back()) + L" " + ranges));
    }
    // How many servers served them, looked at until the clients are done.
    std::size_t servers = 0;
    for (const auto& client : clients) {
      while (WaitForSingleObject(client.get(), 50) == WAIT_TIMEOUT) servers = std::max(servers, ServingProcesses().size());
      DWORD code = 1;
      GetExitCodeProcess(client.get(), &code);
      EXPECT_EQ(code, 0u);
    }

    std::map<std::string, std::vector<std::pair<std::string, int>>> answers;  // doc -> (kind, number)
    int lines = 0;
    for (const std::wstring& out : outs) {
      std::istringstream in(ReadBytes(out));
      std::string kind, doc;
      int number = 0;
      while (in >> kind >> doc >> number) {
        answers[doc].emplace_back(kind, number);
        ++lines;
      }
    }
    EXPECT_EQ(lines, 80 * c.clients);
    std::map<int, std::string> byNumber;
    for (const auto& [doc, got] : answers) {
      const bool shared = doc[0] == 'C';
      ASSERT_EQ(got.size(), shared ? static_cast<std::size_t>(c.clients) : 1u) << doc;
      int posted = 0;
      for (const auto& [kind, number] : got) {
        EXPECT_TRUE(kind == "OK" || kind == "REP") << doc << " " << kind << " " << number;
        posted += kind == "OK";
        EXPECT_EQ(number, got[0].second) << doc;
      }
      EXPECT_EQ(posted, 1) << doc;
      EXPECT_TRUE(byNumber.emplace(got[0].second, doc).second) << "voucher " << got[0].second << " issued twice";
    }
    // The journal holds each of them under its number, once.
    const Scan scan = vouchersrv::journal::Read(ReadJournal());
    EXPECT_EQ(scan.ending, Scan::Ending::Whole);
    std::map<int, std::string> journalled;
    for (const auto& r : scan.records) {
      if (r.verb != vouchersrv::journal::Verb::Post || r.method != "Procesar") continue;
      const std::string doc = r.fields[4].substr(5);
      if (answers.count(doc)) {
        EXPECT_TRUE(journalled.emplace(r.number, doc).second);
      }
    }
    EXPECT_EQ(journalled, byNumber);
    std::printf("%s: %d clients served by %zu server processes, %d answers, %zu vouchers, each once\n", c.what,
                c.clients, servers, lines, byNumber.size());
  }
}

std::string Stamp() { return std::to_string(GetTickCount()) + "-" + std::to_string(GetCurrentProcessId()); }

// "anotar-llamadas": a line for every call that reaches the server, before
// it is processed, refused or not.
TEST_F(ServerTest, EachCallReceivedIsNotedBeforeItIsProcessed) {
  const std::wstring calls = Beside(L"llamadas.txt");
  DeleteFileW(calls.c_str());
  SetServerMode(L"espera=100;anotar-llamadas");
  const fw::String doc = fw::FromUtf8("ANOTADA-" + Stamp()) + u"\t\x7F";
  const std::int32_t number = Post(L"Procesar", AccountingPost(doc));
  EXPECT_EQ(Call(L"Procesar", AccountingPost(doc)).result, 2);
  EXPECT_EQ(Call(L"ProcesarCXP", ArrayOf({I4(1), Holding(VT_I2, [](VARIANT& x) { V_I2(&x) = 3; })})).result, 1);
  EXPECT_EQ(Call(L"ProcesarPresup", I4(7)).result, 1);
  EXPECT_EQ(Post(L"Procesar", ArrayOf({I4(1), I4(number)})), number);

  std::string fields;
  for (const std::string& f : AccountingFields(doc)) fields += "\t" + f;
  EXPECT_EQ(ReadBytes(calls), "Procesar" + fields + "\r\n" +                  // posted
                                  "Procesar" + fields + "\r\n" +              // a repeat, refused
                                  "ProcesarCXP\tI4:1\tVT_I2\r\n" +            // a type the contract does not use
                                  "ProcesarPresup\t\r\n" +                    // no array: no elements
                                  "Procesar\tI4:1\tI4:" + std::to_string(number) + "\r\n");
}

// The server dies in the middle of a call, as a crash would. Each case ends
// the server process, so each runs in a fresh Wine session (see the CMake
// registration).
class ServerDeath : public ServerTest {
 protected:
  struct Death {
    HRESULT hr = S_OK;       // what the client's Invoke returned
    DWORD exitCode = 0;      // the server's
    std::string journalled;  // what the call added to the journal
    std::string noted;       // what it added to llamadas.txt
    std::string doc;
  };

  // The post reached the server once and its record is whole in the journal.
  static void ExpectJournalledOnce(const Death& d) {
    const Scan scan = vouchersrv::journal::Read(d.journalled);
    EXPECT_EQ(scan.ending, Scan::Ending::Whole);
    ASSERT_EQ(scan.records.size(), 1u) << d.journalled;
    EXPECT_EQ(scan.records[0].fields, AccountingFields(fw::FromUtf8(d.doc)));
    EXPECT_EQ(d.noted, NotedPost(d.doc));
  }

  Death PostAndDie(const wchar_t* mode) {
    Death d;
    const std::wstring calls = Beside(L"llamadas.txt");
    DeleteFileW(calls.c_str());
    SetServerMode((std::wstring(L"espera=100;anotar-llamadas;") + mode).c_str());
    EXPECT_EQ(client_.Connect(), S_OK);
    os::win32::UniqueKernelHandle server(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ServerPid()));
    EXPECT_TRUE(server) << "the server that answers stores its id";
    const std::string before = ReadJournal();
    d.doc = "MUERTE-" + Stamp();
    const DWORD start = GetTickCount();
    const Reply r = client_.Call(L"Procesar", AccountingPost(fw::FromUtf8(d.doc)));
    const DWORD took = GetTickCount() - start;
    d.hr = r.hr;
    // The mode would kill the next server too.
    SetServerMode(kQuickExit);
    if (server) {
      EXPECT_EQ(WaitForSingleObject(server.get(), 30000), WAIT_OBJECT_0) << "the server ended";
      GetExitCodeProcess(server.get(), &d.exitCode);
    }
    const std::string after = ReadJournal();
    EXPECT_EQ(after.substr(0, before.size()), before);
    d.journalled = after.substr(std::min(before.size(), after.size()));
    d.noted = ReadBytes(calls);
    std::printf("%ls: the client's Invoke returned 0x%08lX after %lu ms; the server's exit code 0x%08lX\n", mode,
                static_cast<unsigned long>(d.hr), took, d.exitCode);
    client_.Drop();
    return d;
  }

  static void ExpectAnRpcError(HRESULT hr) {
    EXPECT_TRUE(hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVERFAULT ||
                hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED) || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
                hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE))
        << "got 0x" << std::hex << static_cast<unsigned long>(hr);
  }
  static std::string NotedPost(const std::string& doc) {
    std::string line = "Procesar";
    for (const std::string& f : AccountingFields(fw::FromUtf8(doc))) line += "\t" + f;
    return line + "\r\n";
  }
};

TEST_F(ServerDeath, BeforeAnythingIsJournalled) {
  const Death d = PostAndDie(L"morir-antes");
  ExpectAnRpcError(d.hr);
  EXPECT_EQ(d.exitCode, 0xDEAD0001u);
  EXPECT_EQ(d.journalled, "");
  EXPECT_EQ(d.noted, NotedPost(d.doc)) << "the request reached the server once";
}

TEST_F(ServerDeath, AfterTheRecordIsJournalled) {
  const Death d = PostAndDie(L"morir-despues");
  ExpectAnRpcError(d.hr);
  EXPECT_EQ(d.exitCode, 0xDEAD0002u);
  ExpectJournalledOnce(d);
}

// The exit code says the process ended inside COM's marshalling of the
// answer, after Invoke had returned it.
TEST_F(ServerDeath, WhileTheAnswerIsOnItsWay) {
  const Death d = PostAndDie(L"morir-respondiendo");
  ExpectAnRpcError(d.hr);
  EXPECT_EQ(d.exitCode, 0xDEAD0003u);
  ExpectJournalledOnce(d);
}

}  // namespace
