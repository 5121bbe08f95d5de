// Windows only: the COM layer against the reference voucher server, started
// by COM in the test's Wine prefix.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "framework/exception.h"
#include "remote/VoucherService.h"
#include "remote/tests/com_fixture.h"
#include "remote/win32/com_dispatch.h"
#include "remote/win32/com_variant.h"

namespace {

using fw::String;
using fw::Variant;
using fw::VariantArray;
using fw::VarDate;
using namespace remote::testing;

// Assertions compare and print UTF-8: std::string prints readably in a gtest failure, and its find
// searches the server's Spanish texts byte by byte.
std::string U8(const String& s) { return fw::ToUtf8(s); }

// Registration happens once per suite, while gtest builds a new fixture object, and so a new
// connection, for each test. The server mode is set back to empty on both sides of a test;
// TearDown runs even when an ASSERT ended the body early, so a simulated fault does not carry over
// into the next test.
class ComTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterServer()) << "vouchersrv /RegServer failed"; }
  void SetUp() override {
    SetServerMode(L"");
    Identify(connection);
  }
  void TearDown() override { SetServerMode(L""); }

  // The starting values are ones a completed call replaces: Call clears the error text and assigns
  // the result, so -1 or "(untouched)" points to a Reply that did not come from a finished call.
  struct Reply {
    std::int32_t result = -1;
    Variant response;
    String error = u"(untouched)";
  };
  // Takes the request by value and moves it into the array variant, so a caller can send the same
  // stored request again. The response goes in as an empty array, not as an empty variant.
  // Exceptions from the call pass through, and then no Reply exists; tests that inspect the
  // arguments after a failure call the service directly instead.
  Reply Call(const String& method, VariantArray request) {
    Variant req = fw::VarArrayOf(std::move(request));
    Reply r;
    r.response = fw::VarArrayOf({});
    r.error.clear();
    r.result = remote::Invocar(connection.AppServer(), method, req, r.response, r.error);
    return r;
  }

  // The lines the journal gained since `before`.
  static std::string Gained(const std::string& before) { return ReadJournal().substr(before.size()); }

  host::TDCOMConnection connection{nullptr};
};

// A text no earlier run in this prefix has sent, so a post is never a repeat.
String Unique(const char* tag) {
  // The tick count tells runs apart and the counter tells calls within one run apart, even when
  // two fall in the same tick.
  static int n = 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s-%lu-%d", tag, GetTickCount(), ++n);
  return fw::FromUtf8(buffer);
}

// Voucher number named in a log text "Comprobante N registrado en ...".
std::int32_t NumberIn(const String& log) {
  // Stays -1 unless the text begins with "Comprobante" and a number, since sscanf matches from the
  // start; callers test for a number above 0. "Comprobante 57 registrado en ..." gives 57.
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
  const String doc = Unique("DOC"), opType = Unique("OP");
  // The first two rows spell out the journal's typed fields. The third takes its date from the
  // tick count, 45300 to 55299, so its text can't be a literal; the empty string tells the loop to
  // build it.
  const Case cases[] = {
      {remote::kProcesar,
       {0, VarDate{45292.0}, VarDate{45322.75}, 12, doc, String(u"Ñ")},
       "I4:0\tDATE:45292\tDATE:45322.75\tI4:12\tBSTR:" + U8(doc) + "\tBSTR:Ñ"},
      {remote::kProcesarCXP,
       {0, 20240131.0, opType, doc},
       "I4:0\tR8:20240131\tBSTR:" + U8(opType) + "\tBSTR:" + U8(doc)},
      {remote::kProcesarPresup, {0, VarDate{45300.0 + GetTickCount() % 10000}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.method));
    // Gained cuts the journal by length, so the comparison holds only while the journal is
    // appended to and nothing else posts in the meantime.
    const std::string before = ReadJournal();
    Reply post = Call(c.method, c.request);
    ASSERT_EQ(post.result, 0) << U8(post.error);
    const String log = remote::LogDeRespuesta(post.response);
    const std::int32_t number = NumberIn(log);
    ASSERT_GT(number, 0) << U8(log);
    EXPECT_TRUE(post.error.empty()) << U8(post.error);
    const std::string expected = "ALTA\t" + U8(c.method) + "\t" + std::to_string(number) + "\t";
    std::string fields = c.journalFields;
    if (fields.empty()) {
      char buffer[64];
      // %.17g keeps every digit a double needs yet prints a whole day without decimals, so 45300.0
      // gives "DATE:45300", the form the fixed rows expect.
      std::snprintf(buffer, sizeof buffer, "I4:0\tDATE:%.17g", c.request[1].Get<VarDate>()->value);
      fields = buffer;
    }
    EXPECT_EQ(Gained(before), expected + fields + "\r\n");

    // The same request again is refused and leaves the journal alone.
    const std::string afterPost = ReadJournal();
    Reply again = Call(c.method, c.request);
    EXPECT_NE(again.result, 0);
    // The refusal's log has to name the voucher already posted, so the user can find it.
    EXPECT_NE(U8(remote::LogDeRespuesta(again.response)).find(std::to_string(number)), std::string::npos);
    EXPECT_FALSE(again.error.empty());
    EXPECT_EQ(Gained(afterPost), "");

    // Operation 1 with the voucher number is the whole cancel request, the same for all three
    // methods.
    Reply cancel = Call(c.method, {1, number});
    EXPECT_EQ(cancel.result, 0) << U8(cancel.error);
    // Still measured from afterPost: the refused repeat added nothing, so the single ANULA line
    // must be the entire gain.
    EXPECT_EQ(Gained(afterPost), "ANULA\t" + U8(c.method) + "\t" + std::to_string(number) + "\r\n");
    Reply twice = Call(c.method, {1, number});
    EXPECT_NE(twice.result, 0);
    EXPECT_NE(U8(remote::LogDeRespuesta(twice.response)).find("anulado"), std::string::npos);
    // Relies on the journal's numbering not having reached 999999.
    Reply unknown = Call(c.method, {1, 999999});
    EXPECT_NE(unknown.result, 0);
    EXPECT_NE(U8(remote::LogDeRespuesta(unknown.response)).find("no existe"), std::string::npos);
  }
}

TEST_F(ComTest, WrongLayoutsAreRefusedWithTextsAndNothingPosted) {
  struct Case {
    const char* what;
    const char16_t* method;
    VariantArray request;
  };
  // Each row departs from a valid layout in one respect. In the second, 45292.0 is the same number
  // a date would hold and only its type tag differs, so the server has to check types and not
  // merely whether a value could be converted.
  const Case cases[] = {
      {"one element short", remote::kProcesar, {0, VarDate{45292.0}, VarDate{45322.0}, 12, Unique("D")}},
      {"double where a date goes", remote::kProcesar, {0, 45292.0, VarDate{45322.0}, 12, Unique("D"), String(u"N")}},
      {"string where a double goes", remote::kProcesarCXP, {0, String(u"20240131"), Unique("O"), String(u"1")}},
      {"operation not an integer", remote::kProcesarPresup, {String(u"0"), VarDate{45292.0}}},
      {"cancel number as text", remote::kProcesarCXP, {1, String(u"7")}},
      {"empty request", remote::kProcesarPresup, {}},
  };
  // One baseline for all rows: a post by any of them shows up in the check after the loop.
  const std::string before = ReadJournal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = Call(c.method, c.request);
    EXPECT_NE(r.result, 0);
    EXPECT_NE(U8(remote::LogDeRespuesta(r.response)).find("inválida"), std::string::npos);
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_EQ(Gained(before), "");
}

// Calls the automation object directly, below remote::Invocar, because the type of the returned
// Variant is what is tested: a result sent as text or as a double must already arrive as an
// Integer.
TEST_F(ComTest, ResultIsConvertedToAnInteger) {
  struct Case {
    const wchar_t* mode;
    bool raises;
  };
  const Case cases[] = {{L"resultado-texto", false}, {L"resultado-doble", false}, {L"resultado-invalido", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fw::ToUtf8(reinterpret_cast<const char16_t*>(c.mode)));
    SetServerMode(c.mode);
    Variant req = fw::VarArrayOf({1, 999999});
    Variant resp = fw::VarArrayOf({});
    String error;
    // Each argument fills one of the two pointers, a Variant or a String, and leaves the other
    // null. The order is request, response, error text.
    const fw::ByRef args[] = {{&req, nullptr}, {&resp, nullptr}, {nullptr, &error}};
    if (c.raises) {
      EXPECT_THROW(connection.AppServer().Invoke(remote::kProcesar, args), fw::Exception);
    } else {
      const Variant result = connection.AppServer().Invoke(remote::kProcesar, args);
      ASSERT_EQ(result.Type(), fw::VarType::Integer);
      EXPECT_EQ(*result.Get<std::int32_t>(), 3);  // unknown voucher
    }
  }
}

// The call itself succeeds and leaves an empty array; the failure is put off until someone reads
// the log.
TEST_F(ComTest, ResponseWithoutElementZeroRaisesWhenRead) {
  SetServerMode(L"sin-elemento-0");
  Reply r = Call(remote::kProcesar, {1, 5});
  EXPECT_EQ(r.result, 0);
  ASSERT_TRUE(r.response.IsArray());
  EXPECT_TRUE(r.response.Array().empty());
  EXPECT_THROW(remote::LogDeRespuesta(r.response), fw::Exception);
}

TEST_F(ComTest, ServerExceptionBecomesAnExceptionNamingMethodAndDescription) {
  SetServerMode(L"excepcion");
  Variant req = fw::VarArrayOf({1, 5});
  Variant resp = fw::VarArrayOf({});
  // A non-empty text makes a write-back visible. Call would not do here, as it clears the error
  // and its Reply is lost when the call throws.
  String error = u"kept";
  try {
    remote::Invocar(connection.AppServer(), remote::kProcesarCXP, req, resp, error);
    FAIL() << "no exception";
  } catch (const fw::Exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("ProcesarCXP"), std::string::npos) << m;
    EXPECT_NE(m.find("Fallo simulado del servidor de comprobantes"), std::string::npos) << m;
  }
  // A failed call leaves the arguments as they were.
  EXPECT_EQ(error, u"kept");
  EXPECT_TRUE(resp.Array().empty());
  // The connection stays usable.
  SetServerMode(L"");
  // A 3 is the server's own answer for an unknown voucher, so it proves a full round trip on the
  // same connection and not just the absence of an exception.
  EXPECT_EQ(Call(remote::kProcesarCXP, {1, 999999}).result, 3);
}

TEST_F(ComTest, UnknownMethodRaisesNamingIt) {
  Variant req = fw::VarArrayOf({1, 5});
  Variant resp = fw::VarArrayOf({});
  String error;
  try {
    remote::Invocar(connection.AppServer(), u"ProcesarNomina", req, resp, error);
    FAIL() << "no exception";
  } catch (const fw::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("ProcesarNomina"), std::string::npos) << e.what();
  }
}

TEST_F(ComTest, UnregisteredServerRaisesAClearError) {
  host::TDCOMConnection missing(nullptr);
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
  // A failed Open must not leave the connection looking open.
  EXPECT_FALSE(missing.Connected());
}

TEST_F(ComTest, NoGrowthOverAThousandCalls) {
  // A long text in the request and both texts of the answer: a BSTR or
  // SAFEARRAY left behind per call shows as megabytes.
  const String big(2000, u'x');
  auto call = [&] {
    // A cancel with a surplus third element is refused, so a thousand calls carry the long text
    // without adding vouchers.
    Reply r = Call(remote::kProcesar, {1, 999999, big});
    ASSERT_NE(r.result, 0);
  };
  // Warm-up, so that first-use allocations fall before the baseline.
  for (int i = 0; i < 200; ++i) call();
  const ProcessUse before = CurrentUse();
  for (int i = 0; i < 1000; ++i) call();
  const ProcessUse after = CurrentUse();
  // Signed arithmetic, because usage may also shrink and an unsigned difference would wrap to a
  // huge number.
  const long long grown = static_cast<long long>(after.pagefile) - static_cast<long long>(before.pagefile);
  std::printf("1000 calls: PagefileUsage %lu -> %lu, handles %lu -> %lu\n", (unsigned long)before.pagefile,
              (unsigned long)after.pagefile, before.handles, after.handles);
  // The text is 2000 UTF-16 units, 4000 bytes. One copy lost per call would come to about
  // 4,000,000 bytes, well over the limit of 524,288, which leaves room for ordinary heap noise.
  EXPECT_LT(grown, 512 * 1024) << "PagefileUsage grew by " << grown << " bytes";
  EXPECT_LE(after.handles, before.handles + 5);
}

// Owners and conversions, in process.
TEST(ComVariant, RoundTripsEveryType) {
  // Edge values: the smallest 32-bit integer, written as a difference because 2147483648 does not
  // fit an int; a string with a NUL inside, which survives only if its length is carried along; an
  // empty array and a nested one.
  const Variant values[] = {
      Variant(), Variant(-2147483647 - 1), Variant(0.5), Variant(VarDate{45292.25}), Variant(String(u"a\0b", 3)),
      fw::VarArrayOf({}), fw::VarArrayOf({1, String(u"x"), fw::VarArrayOf({2.5})}),
  };
  for (const Variant& v : values) {
    remote::win32::ScopedVariant com = remote::win32::ToVariant(v);
    EXPECT_EQ(remote::win32::FromVariant(*com.get()), v);
  }
}

TEST(ComVariant, ForeignTypesAndBoundsConvert) {
  VARIANT small;
  VariantInit(&small);
  // A 16-bit integer has no type of its own in fw::Variant and must widen with its sign kept.
  V_VT(&small) = VT_I2;
  V_I2(&small) = -7;
  EXPECT_EQ(remote::win32::FromVariant(small), Variant(-7));

  // An array with lower bound 1 becomes zero-based.
  SAFEARRAYBOUND bound{2, 1};
  // Two elements with indexes 1 and 2. Only index 1 is filled; SafeArrayCreate zeroes the rest, so
  // the second reads as VT_EMPTY and is expected as an empty Variant.
  remote::win32::ScopedSafeArray array = remote::win32::ScopedSafeArray::Adopt(SafeArrayCreate(VT_VARIANT, 1, &bound));
  LONG index = 1;
  VARIANT item;
  VariantInit(&item);
  V_VT(&item) = VT_I4;
  V_I4(&item) = 11;
  SafeArrayPutElement(array.get(), &index, &item);
  remote::win32::ScopedVariant holder;
  V_VT(holder.get()) = VT_ARRAY | VT_VARIANT;
  // release hands the array over to holder; with both owning it, it would be destroyed twice.
  V_ARRAY(holder.get()) = array.release();
  EXPECT_EQ(remote::win32::FromVariant(*holder.get()), fw::VarArrayOf({11, Variant()}));

  VARIANT unknown;
  VariantInit(&unknown);
  V_VT(&unknown) = VT_UNKNOWN;
  V_UNKNOWN(&unknown) = nullptr;
  // An interface pointer has no counterpart, so the type alone raises, even with a null pointer.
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
  // CoInitializeEx returns S_OK on a thread's first entry and S_FALSE when it is already inside
  // with the same model. An entry the layer forgot to leave would turn the first row into S_FALSE;
  // one leave too many would turn the others into S_OK.
  const Case cases[] = {
      {"host without COM", ~0u, S_OK},
      {"host in an STA", COINIT_APARTMENTTHREADED, S_FALSE},
      {"host in the MTA", COINIT_MULTITHREADED, S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    HRESULT reinit = E_FAIL;
    std::string failure;
    // Apartments belong to threads, so each row gets a new one. Results go into locals and are
    // checked after the join, and exceptions are caught inside, since one escaping a thread ends
    // the process.
    std::thread gui([&] {
      if (c.hostInit != ~0u) CoInitializeEx(nullptr, c.hostInit);
      try {
        host::TDCOMConnection connection(nullptr);
        Identify(connection);
        Variant req = fw::VarArrayOf({1, 999999});
        Variant resp = fw::VarArrayOf({});
        String error;
        if (remote::Invocar(connection.AppServer(), remote::kProcesar, req, resp, error) != 3) failure = "bad result";
      } catch (const std::exception& e) {
        failure = e.what();
      }
      // Runs after the connection's scope has closed and before the probe, which would otherwise
      // count the layer's own entry.
      host::PlatformReleaseServers();
      // S_OK: nobody holds the thread in an apartment any more.
      reinit = CoInitializeEx(nullptr, c.hostInit == ~0u ? DWORD(COINIT_APARTMENTTHREADED) : c.hostInit);
      // Balances the probe, as S_FALSE needs a matching CoUninitialize too; the next line balances
      // the host's own entry.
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
  // Hides ComTest's suite set-up, so this suite registers through the tool with /Machine; SetUp
  // and TearDown are still inherited.
  static void SetUpTestSuite() { RunServerTool(L"/RegServer /Machine"); }
};

TEST_F(ComServerDeath, KilledServerFailsOneCallThenTheConnectionIsMadeAnew) {
  VZ_SKIP_IF_WINE_LOST_THE_SERVER();
  // Dates here run from 40000 to 59999 and the later posts use 20000 to 39999, so a later post
  // can't be refused as a repeat of this one.
  Reply first = Call(remote::kProcesarPresup, {0, VarDate{40000.0 + GetTickCount() % 20000}});
  ASSERT_EQ(first.result, 0);
  const std::int32_t number = NumberIn(remote::LogDeRespuesta(first.response));

  HANDLE server = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ServerPid());
  ASSERT_TRUE(server);
  TerminateProcess(server, 9);
  // TerminateProcess returns before the process is gone. Without the wait, which needs the
  // SYNCHRONIZE right, the next call might still find the server alive.
  WaitForSingleObject(server, 10000);
  CloseHandle(server);

  try {
    Call(remote::kProcesarPresup, {1, number});
    FAIL() << "a call to a dead server succeeded";
  } catch (const fw::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("ProcesarPresup"), std::string::npos) << e.what();
  }
  // The dead interface was dropped: the next call activates the server
  // again. Windows starts a new server process, which reads the journal
  // back: the voucher is still there and numbering goes on. Wine 8 often
  // keeps a dead server's class registration and answers
  // REGDB_E_CLASSNOTREG for that class in this process: there a clean
  // connection error is accepted in place of the new server.
  if (RunningUnderWine()) {
    try {
      Call(remote::kProcesarPresup, {1, number});
      // Wine reached a new server: the rest holds as on Windows.
      Reply next = Call(remote::kProcesarPresup, {0, VarDate{20000.0 + GetTickCount() % 20000}});
      ASSERT_EQ(next.result, 0);
      EXPECT_GT(NumberIn(remote::LogDeRespuesta(next.response)), number);
    } catch (const fw::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("No se puede conectar"), std::string::npos) << e.what();
    }
    return;
  }
  // A 0 shows that the new server knows the old voucher and that the failed call above had not
  // cancelled it.
  Reply cancel = Call(remote::kProcesarPresup, {1, number});
  EXPECT_EQ(cancel.result, 0) << U8(cancel.error);
  Reply next = Call(remote::kProcesarPresup, {0, VarDate{20000.0 + GetTickCount() % 20000}});
  ASSERT_EQ(next.result, 0);
  EXPECT_GT(NumberIn(remote::LogDeRespuesta(next.response)), number);

  // A second connection must see the cancel made through the first: 4 for already cancelled, where
  // an unknown voucher would give 3.
  host::TDCOMConnection fresh(nullptr);
  Identify(fresh);
  Variant req = fw::VarArrayOf({1, number});
  Variant resp = fw::VarArrayOf({});
  String error;
  EXPECT_EQ(remote::Invocar(fresh.AppServer(), remote::kProcesarPresup, req, resp, error), 4);  // already cancelled
}

}  // namespace
