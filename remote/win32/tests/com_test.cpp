// Windows only: the COM layer against the reference voucher server, started
// by COM in the test's Wine prefix; its conversions, codes and apartment in
// process (com_shapes_test.cpp: against a server object of this process).
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "framework/exception.h"
#include "framework/headless_ui.h"
#include "framework/trace.h"
#include "platform/win32/com_owners.h"
#include "platform/win32/owners.h"
#include "remote/voucher_service.h"
#include "remote/win32/com_dispatch.h"
#include "remote/win32/com_errors.h"
#include "remote/win32/com_variant.h"
#include "remote/win32/tests/service_call.h"
#include "testkit/win32/com_fixture.h"
#include "testkit/win32/wine_marks.h"

namespace {

using fw::String;
using fw::Variant;
using fw::VariantArray;
using fw::AutomationDate;
using namespace testkit::win32;
using remote::win32::tests::Answer;
using remote::win32::tests::CallService;

// Exercises the COM layer at three levels: whole calls to the reference server, calls to an
// in-process server whose response each test shapes, and the conversions and error texts on their
// own. ComTest resets the server's mode around each test and compares journal text before and
// after a call to see what was really posted. ComShapes registers its own class object, so its
// responses travel through the same connection code. The tests that kill the server come last,
// because they can leave the class unusable for whatever runs after them.
std::string U8(const String& s) { return fw::ToUtf8(s); }

class ComTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterServer()) << "vouchersrv /RegServer failed"; }
  void SetUp() override {
    SetServerMode(L"");
    Identify(connection);
  }
  void TearDown() override { SetServerMode(L""); }

  Answer Call(const String& method, VariantArray request) {
    return CallService(connection.DispatchInterface(), method, std::move(request));
  }

  // The lines the journal gained since `before`.
  static std::string Gained(const std::string& before) { return ReadJournal().substr(before.size()); }

  host::ServerConnection connection{nullptr};
};

// A text no other post in this prefix has carried, so a post is never a repeat.
String Unique(const char* tag) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s-%lu", tag, NextSerial());
  return fw::FromUtf8(buffer);
}

// Voucher number named in a log text "Comprobante N registrado en ...".
std::int32_t NumberIn(const String& log) {
  // Stays -1 when the text does not match, which the callers' check for a number above 0 then
  // reports.
  int n = -1;
  std::sscanf(U8(log).c_str(), "Comprobante %d", &n);
  return n;
}

TEST_F(ComTest, EachMethodPostsTheTypedRequestAndCancelsIt) {
  struct Case {
    const char16_t* method;
    VariantArray request;
    std::string journalFields;  // after "ALTA\t<method>\t<n>\t"
  };
  // A text beyond ASCII crosses in the document number; the payroll letter
  // must be one the server takes.
  const String doc = Unique("DOC") + u"-Ñ", opType = Unique("OP");
  const Case cases[] = {
      {remote::kProcesar,
       {0, AutomationDate{45292.0}, AutomationDate{45322.75}, 12, doc, String(u"N")},
       "I4:0\tDATE:45292\tDATE:45322.75\tI4:12\tBSTR:" + U8(doc) + "\tBSTR:N"},
      {remote::kProcesarCXP,
       {0, 20240131.0, opType, doc},
       "I4:0\tR8:20240131\tBSTR:" + U8(opType) + "\tBSTR:" + U8(doc)},
      {remote::kProcesarPresup, {0, AutomationDate{FreshBudgetDate()}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.method));
    const std::string before = ReadJournal();
    Answer post = Call(c.method, c.request);
    ASSERT_EQ(post.result, 0) << U8(post.error);
    const String log = post.Log();
    const std::int32_t number = NumberIn(log);
    ASSERT_GT(number, 0) << U8(log);
    EXPECT_TRUE(post.error.empty()) << U8(post.error);
    const std::string expected = "ALTA\t" + U8(c.method) + "\t" + std::to_string(number) + "\t";
    std::string fields = c.journalFields;
    if (fields.empty()) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "I4:0\tDATE:%.17g", c.request[1].Get<AutomationDate>()->value);
      fields = buffer;
    }
    EXPECT_EQ(Gained(before), expected + fields + "\r\n");

    // The same request again is refused and leaves the journal alone.
    const std::string afterPost = ReadJournal();
    Answer again = Call(c.method, c.request);
    EXPECT_NE(again.result, 0);
    EXPECT_NE(U8(again.Log()).find(std::to_string(number)), std::string::npos);
    EXPECT_FALSE(again.error.empty());
    EXPECT_EQ(Gained(afterPost), "");

    Answer cancel = Call(c.method, {1, number});
    EXPECT_EQ(cancel.result, 0) << U8(cancel.error);
    EXPECT_EQ(Gained(afterPost), "ANULA\t" + U8(c.method) + "\t" + std::to_string(number) + "\r\n");
    Answer twice = Call(c.method, {1, number});
    EXPECT_NE(twice.result, 0);
    EXPECT_NE(U8(twice.Log()).find("anulado"), std::string::npos);
    Answer unknown = Call(c.method, {1, 999999});
    EXPECT_NE(unknown.result, 0);
    EXPECT_NE(U8(unknown.Log()).find("no existe"), std::string::npos);
  }
}

TEST_F(ComTest, WrongLayoutsAreRefusedWithTextsAndNothingPosted) {
  struct Case {
    const char* what;
    const char16_t* method;
    VariantArray request;
  };
  const Case cases[] = {
      {"one element short", remote::kProcesar, {0, AutomationDate{45292.0}, AutomationDate{45322.0}, 12, Unique("D")}},
      {"double where a date goes", remote::kProcesar, {0, 45292.0, AutomationDate{45322.0}, 12, Unique("D"), String(u"N")}},
      {"string where a double goes", remote::kProcesarCXP, {0, String(u"20240131"), Unique("O"), String(u"1")}},
      {"operation not an integer", remote::kProcesarPresup, {String(u"0"), AutomationDate{45292.0}}},
      {"cancel number as text", remote::kProcesarCXP, {1, String(u"7")}},
      {"empty request", remote::kProcesarPresup, {}},
  };
  const std::string before = ReadJournal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer r = Call(c.method, c.request);
    EXPECT_NE(r.result, 0);
    EXPECT_NE(U8(r.Log()).find("inválida"), std::string::npos);
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_EQ(Gained(before), "");
}

TEST_F(ComTest, ResultIsConvertedToAnInteger) {
  struct Case {
    const wchar_t* mode;
    bool raises;
  };
  const Case cases[] = {{L"resultado-texto", false}, {L"resultado-doble", false}, {L"resultado-invalido", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fw::ToUtf8(reinterpret_cast<const char16_t*>(c.mode)));
    SetServerMode(c.mode);
    const fw::Argument args[] = {{fw::ArrayVariant({1, 999999})}, {fw::ArrayVariant({})}, {String(), true}};
    if (c.raises) {
      EXPECT_THROW(connection.DispatchInterface().Invoke(remote::kProcesar, args), fw::Exception);
    } else {
      const Variant result = connection.DispatchInterface().Invoke(remote::kProcesar, args).result;
      ASSERT_EQ(result.Type(), fw::VariantType::Integer);
      EXPECT_EQ(*result.Get<std::int32_t>(), 3);  // unknown voucher
    }
  }
}

TEST_F(ComTest, AResponseWithoutElementZeroReadsAsNoTexts) {
  SetServerMode(L"sin-elemento-0");
  Answer r = Call(remote::kProcesar, {1, 5});
  EXPECT_EQ(r.result, 0);
  ASSERT_TRUE(r.response.IsArray());
  EXPECT_TRUE(r.response.Array().empty());
}

TEST_F(ComTest, ServerExceptionBecomesAnExceptionNamingMethodAndDescription) {
  SetServerMode(L"excepcion");
  try {
    Call(remote::kProcesarCXP, {1, 5});
    FAIL() << "no exception";
  } catch (const fw::Exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("ProcesarCXP"), std::string::npos) << m;
    EXPECT_NE(m.find("Fallo simulado del servidor de comprobantes"), std::string::npos) << m;
  }
  // The connection stays usable.
  SetServerMode(L"");
  EXPECT_EQ(Call(remote::kProcesarCXP, {1, 999999}).result, 3);
}

TEST_F(ComTest, UnknownMethodRaisesNamingIt) {
  try {
    Call(u"ProcesarNomina", {1, 5});
    FAIL() << "no exception";
  } catch (const fw::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("ProcesarNomina"), std::string::npos) << e.what();
  }
}

TEST_F(ComTest, UnregisteredServerRaisesAClearError) {
  host::ServerConnection missing(nullptr);
  missing.ServerGUID = u"{0D5E1B7C-1E3A-4F9B-9C41-2B7A6E0C9D11}";
  missing.ServerName = u"QNmWsinc.NoRegistrado";
  try {
    missing.Open();
    FAIL() << "connected to an unregistered class";
  } catch (const fw::Exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("No se puede conectar con el servidor de aplicaciones QNmWsinc.NoRegistrado"), std::string::npos)
        << m;
    EXPECT_NE(m.find("0x80040154"), std::string::npos) << m;  // REGDB_E_CLASSNOTREG
  }
  EXPECT_FALSE(missing.Connected());
}

TEST_F(ComTest, NoGrowthOverAThousandCalls) {
  // A long text in the request and both texts of the answer: a BSTR or
  // SAFEARRAY left behind per call shows as megabytes.
  const String big(2000, u'x');
  auto call = [&] {
    const Answer r = Call(remote::kProcesar, {1, 999999, big});
    ASSERT_NE(r.result, 0);
  };
  for (int i = 0; i < 200; ++i) call();
  // Leaks grow in every thousand calls. What the process takes once grows in
  // one of two: measured, 1,000 KB in the first thousand on a loaded
  // machine, none in the next, and none in either when the machine is idle.
  constexpr long long kMost = std::numeric_limits<long long>::max();
  struct {
    long long grown, handles;
  } least{kMost, kMost};
  for (int round = 0; round < 2; ++round) {
    const ProcessUse before = CurrentUse();
    for (int i = 0; i < 1000; ++i) call();
    const ProcessUse after = CurrentUse();
    const long long grown = static_cast<long long>(after.pagefile) - static_cast<long long>(before.pagefile);
    std::printf("1000 calls: PagefileUsage %lu -> %lu, handles %lu -> %lu\n", (unsigned long)before.pagefile,
                (unsigned long)after.pagefile, before.handles, after.handles);
    least.grown = std::min(least.grown, grown);
    least.handles = std::min(least.handles, static_cast<long long>(after.handles) - before.handles);
  }
  EXPECT_LT(least.grown, 512 * 1024) << "PagefileUsage grew by " << least.grown << " bytes in each thousand calls";
  EXPECT_LE(least.handles, 5) << "handles grew in each thousand calls";
}

// The proxy carries packet privacy and identify. Where the platform cannot
// set them on a local server's proxy (E_NOTIMPL), the connection goes on and
// says so in the trace.
TEST_F(ComTest, TheProxyIsProtectedOrTheTraceSaysWhy) {
  std::vector<String> trace;
  fw::ScopedTraceSink sink([&trace](const String& line) { trace.push_back(line); });
  connection.Open();
  auto& object = dynamic_cast<remote::win32::DispatchObject&>(connection.DispatchInterface());
  const remote::win32::Blanket b = object.QueryBlanket();
  VZ_TODO_WINE("Wine 8.0 and 10.0 implement neither CoSetProxyBlanket nor CoQueryProxyBlanket on a local "
               "server's proxy (E_NOTIMPL)") {
    ASSERT_EQ(b.hr, S_OK);
    EXPECT_EQ(b.authnLevel, static_cast<DWORD>(RPC_C_AUTHN_LEVEL_PKT_PRIVACY));
    EXPECT_EQ(b.impLevel, static_cast<DWORD>(RPC_C_IMP_LEVEL_IDENTIFY));
    EXPECT_TRUE(trace.empty());
  }
  if (b.hr == E_NOTIMPL) {
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(U8(trace[0]).find("CoSetProxyBlanket"), std::string::npos) << U8(trace[0]);
    EXPECT_NE(U8(trace[0]).find("0x80004001"), std::string::npos) << U8(trace[0]);
    EXPECT_NE(U8(trace[0]).find(U8(remote::kServerName)), std::string::npos) << U8(trace[0]);
    // The calls still go through.
    EXPECT_EQ(Call(remote::kProcesar, {1, 999999}).result, 3);
  }
}

// Given up in the headless stand-in's busy box, a call whose answer is the
// server's error when it comes: the error reaches the connection through the
// mailbox, with the caller's tag, and the connection works again.
TEST_F(ComTest, ALateErrorReachesTheConnectionThroughTheMailbox) {
  fw::HeadlessUi ui;
  fw::ScopedUi scoped(ui);
  connection.Open();
  connection.BusyDelayMs = 200;
  ui.busyAnswers = {true};
  std::vector<fw::LateAnswer> late;
  connection.OnLateAnswer = [&late](const fw::LateAnswer& a) { late.push_back(a); };
  SetServerMode(L"dormir=1500;excepcion");
  const VariantArray request{1, 999999};
  EXPECT_THROW(CallService(connection.DispatchInterface(), remote::kProcesar, request, 1, request), fw::CallAbandoned);
  EXPECT_EQ(ui.busyBoxes, std::vector<String>{u"Procesar"});
  const DWORD until = GetTickCount() + 20000;
  while (late.empty() && GetTickCount() < until) {
    ui.RunPosted();
    Sleep(20);
  }
  ASSERT_EQ(late.size(), 1u) << "no late answer";
  ASSERT_TRUE(late[0].error);
  EXPECT_NE(U8(fw::MessageOf(late[0].error)).find("Fallo simulado del servidor de comprobantes"), std::string::npos)
      << U8(fw::MessageOf(late[0].error));
  const auto* tag = std::any_cast<VariantArray>(&late[0].tag);
  ASSERT_NE(tag, nullptr) << "the tag did not come back";
  EXPECT_EQ(*tag, request);
  EXPECT_TRUE(late[0].reply.arguments.empty());
  SetServerMode(L"");
  EXPECT_EQ(Call(remote::kProcesar, {1, 999999}).result, 3);
}

TEST(ComErrors, CodesGetATextAndKeepTheirNumber) {
  struct Case {
    HRESULT hr;
    const char* text;
  };
  // HRESULT_FROM_WIN32 puts the Win32 code in the low 16 bits under 0x8007:
  // RPC_S_SERVER_UNAVAILABLE is 1722, or 0x6BA, which gives 0x800706BA.
  const Case cases[] = {
      {REGDB_E_CLASSNOTREG, "la clase del servidor no está registrada en este equipo (0x80040154)"},
      {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), "el servidor RPC no está disponible (0x800706BA)"},
      {static_cast<HRESULT>(0x8FFF1234), "0x8FFF1234"},  // nobody's code: the number alone
  };
  for (const Case& c : cases) EXPECT_EQ(U8(remote::win32::ComErrorText(c.hr)), c.text);
}

// After the call went out, only a failure that says the method did not run
// is a plain error; any other failure of the transport leaves the outcome
// open, and the server's own answers (its dispatch errors) are plain.
TEST(ComErrors, OnlyATransportFailureThatSaysNothingRanIsPlain) {
  struct Case {
    HRESULT hr;
    bool unknown;
  };
  // The pairs to compare are the codes with and without _DNE, "did not execute": RPC_S_CALL_FAILED
  // leaves the outcome open, while RPC_S_CALL_FAILED_DNE rules out that the method ran. A code
  // moved to the wrong side would either hide a possible post or raise doubt about one that never
  // happened.
  const Case cases[] = {
      {HRESULT_FROM_WIN32(RPC_S_CALL_FAILED), true},  // what a server dying in the call gives
      {RPC_E_SERVER_DIED, true},
      {RPC_E_DISCONNECTED, true},
      {RPC_E_CALL_CANCELED, true},
      {HRESULT_FROM_WIN32(RPC_S_CALL_CANCELLED), true},
      {HRESULT_FROM_WIN32(RPC_S_COMM_FAILURE), true},
      {HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE), false},
      {RPC_E_SERVER_DIED_DNE, false},
      {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), false},  // a dead server's proxy, before sending
      {RPC_E_CALL_REJECTED, false},
      {RPC_E_CLIENT_CANTMARSHAL_DATA, false},
      {DISP_E_EXCEPTION, false},
      {DISP_E_TYPEMISMATCH, false},
      {E_FAIL, false},
      {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(remote::win32::OutcomeUnknown(c.hr), c.unknown) << U8(remote::win32::ComErrorText(c.hr));
}

// Owners and conversions, in process.
TEST(ComVariant, RoundTripsEveryType) {
  const Variant values[] = {
      Variant(), Variant(-2147483647 - 1), Variant(0.5), Variant(AutomationDate{45292.25}), Variant(String(u"a\0b", 3)),
      fw::ArrayVariant({}), fw::ArrayVariant({1, String(u"x"), fw::ArrayVariant({2.5})}),
  };
  for (const Variant& v : values) {
    os::win32::ScopedVariant com = remote::win32::ToVariant(v);
    EXPECT_EQ(remote::win32::FromVariant(*com.get()), v);
  }
}

TEST(ComVariant, ForeignTypesAndBoundsConvert) {
  VARIANT small;
  VariantInit(&small);
  V_VT(&small) = VT_I2;
  V_I2(&small) = -7;
  EXPECT_EQ(remote::win32::FromVariant(small), Variant(-7));

  // An array with lower bound 1 becomes zero-based.
  SAFEARRAYBOUND bound{2, 1};
  os::win32::ScopedSafeArray array = os::win32::ScopedSafeArray::adopt(SafeArrayCreate(VT_VARIANT, 1, &bound));
  LONG index = 1;
  VARIANT item;
  VariantInit(&item);
  V_VT(&item) = VT_I4;
  V_I4(&item) = 11;
  SafeArrayPutElement(array.get(), &index, &item);
  os::win32::ScopedVariant holder;
  V_VT(holder.get()) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(holder.get()) = array.release();
  EXPECT_EQ(remote::win32::FromVariant(*holder.get()), fw::ArrayVariant({11, Variant()}));

  VARIANT unknown;
  VariantInit(&unknown);
  V_VT(&unknown) = VT_UNKNOWN;
  V_UNKNOWN(&unknown) = nullptr;
  EXPECT_THROW(remote::win32::FromVariant(unknown), fw::Exception);
}

// The apartment is left at stop only when the layer entered it.
TEST(ComApartment, LeavesOnlyWhatItEntered) {
  RegisterServer();
  struct Case {
    const char* host;
    DWORD hostInit;  // ~0: the host does not initialise COM
    HRESULT reinitAfterStop;
  };
  const Case cases[] = {
      {"host without COM", ~0u, S_OK},
      {"host in an STA", COINIT_APARTMENTTHREADED, S_FALSE},
      {"host in the MTA", COINIT_MULTITHREADED, S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    HRESULT reinit = E_FAIL;
    std::string failure;
    std::thread gui([&] {
      if (c.hostInit != ~0u) CoInitializeEx(nullptr, c.hostInit);
      try {
        host::ServerConnection connection(nullptr);
        Identify(connection);
        if (CallService(connection.DispatchInterface(), remote::kProcesar, {1, 999999}).result != 3)
          failure = "bad result";
      } catch (const std::exception& e) {
        failure = e.what();
      }
      host::ReleaseServers();
      // S_OK: nobody holds the thread in an apartment any more.
      reinit = CoInitializeEx(nullptr, c.hostInit == ~0u ? DWORD(COINIT_APARTMENTTHREADED) : c.hostInit);
      CoUninitialize();
      if (c.hostInit != ~0u) CoUninitialize();
    });
    gui.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(reinit, c.reinitAfterStop);
  }
}

// Last in the file: under Wine a killed server leaves its class unusable for
// the rest of the prefix's life.
class ComServerDeath : public ComTest {
 protected:
  // Hides ComTest's version, so this suite registers the server with /Machine instead of the way
  // the other tests do.
  static void SetUpTestSuite() { RunServerTool(L"/RegServer /Machine"); }
};

// The server's process ends once the post is in its journal, before its
// answer leaves: the call may have run, and the error says which call.
TEST_F(ComServerDeath, AServerThatDiesInTheCallLeavesItsOutcomeUnknown) {
  ASSERT_TRUE(WaitForServer()) << "the reference server cannot be activated";
  const std::string before = ReadJournal();
  const String doc = Unique("MUERE");
  SetServerMode(L"morir-despues");
  try {
    Call(remote::kProcesar, {0, AutomationDate{45292.0}, AutomationDate{45322.0}, 12, doc, String(u"N")});
    FAIL() << "the call of a server that died succeeded";
  } catch (const fw::CallOutcomeUnknown& e) {
    EXPECT_EQ(dynamic_cast<const fw::CallAbandoned*>(&e), nullptr);
    EXPECT_NE(std::string(e.what()).find("Error al invocar Procesar"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("(0x800706BE)"), std::string::npos) << e.what();
  }
  EXPECT_NE(Gained(before).find(U8(doc)), std::string::npos) << "the post was done: " << Gained(before);
}

TEST_F(ComServerDeath, KilledServerFailsOneCallThenTheConnectionIsMadeAnew) {
  ASSERT_TRUE(WaitForServer()) << "the reference server cannot be activated";
  Answer first = Call(remote::kProcesarPresup, {0, AutomationDate{FreshBudgetDate()}});
  ASSERT_EQ(first.result, 0);
  const std::int32_t number = NumberIn(first.Log());

  {
    const os::win32::UniqueKernelHandle server(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ServerPid()));
    ASSERT_TRUE(server);
    TerminateProcess(server.get(), 9);
    ASSERT_EQ(WaitForSingleObject(server.get(), 60000), WAIT_OBJECT_0) << "the killed server did not end";
  }

  try {
    Call(remote::kProcesarPresup, {1, number});
    FAIL() << "a call to a dead server succeeded";
  } catch (const fw::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("ProcesarPresup"), std::string::npos) << e.what();
  }
  // The dead interface was dropped: the next call activates the server
  // again. Windows starts a new server process, which reads the journal
  // back: the voucher is still there and numbering goes on.
  VZ_TODO_WINE("Wine 8.0 and 10.0 keep a killed server's class object in rpcss and answer this process's next "
               "activation with REGDB_E_CLASSNOTREG; a process started afterwards reaches a new server") {
    try {
      Answer cancel = Call(remote::kProcesarPresup, {1, number});
      EXPECT_EQ(cancel.result, 0) << U8(cancel.error);
      Answer next = Call(remote::kProcesarPresup, {0, AutomationDate{FreshBudgetDate()}});
      ASSERT_EQ(next.result, 0);
      EXPECT_GT(NumberIn(next.Log()), number);

      host::ServerConnection fresh(nullptr);
      Identify(fresh);
      EXPECT_EQ(CallService(fresh.DispatchInterface(), remote::kProcesarPresup, {1, number}).result,
                4);  // already cancelled
    } catch (const fw::Exception& e) {
      FAIL() << "no new server: " << e.what();
    }
  }
}

}  // namespace
