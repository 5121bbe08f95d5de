#include <gtest/gtest.h>

#include <filesystem>

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "entry/startup/UCrearProceso.h"
#include "framework/exception.h"
#include "framework/headless_ui.h"
#include "host/Ugnproce.h"
#include "remote/server_identity.h"
#include "screen/UNmWsinc.h"
#include "testkit/scratch.h"

namespace entry::tests {
namespace {

using fw::String;
using namespace host;

StartTexts Texts(String parameters = u"", String version = u"7.1;2024-05-02") {
  return {u"tcp", u"alias", u"srv01", u"ana", u"secreto", u"12", std::move(parameters), std::move(version)};
}

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSlParams = std::make_unique<fw::StringList>();
    gStParHpv.clear();
  }
  void TearDown() override {
    fw::Application().SetCreateHookForTesting(nullptr);
    Stop();
  }
  fw::HeadlessUi ui;
  fw::ScopedUi scoped{ui};
};

TEST_F(StartTest, StoresTheStartParametersInTheHostGlobals) {
  const fw::NativeHandle handle = Start(0x4242, Texts());
  EXPECT_EQ(gHandleTareas, 0x4242u);
  EXPECT_EQ(fw::Application().Handle(), 0x4242u);
  EXPECT_EQ(gStProtocolo, u"tcp");
  EXPECT_EQ(gStAliasCnx, u"alias");
  EXPECT_EQ(gStParSrv, u"srv01");
  EXPECT_EQ(gStParUsu, u"ana");
  EXPECT_EQ(gStParPas, u"secreto");
  EXPECT_EQ(gStParEmp, u"12");
  EXPECT_EQ(gStVersionCliente, u"7.1");
  EXPECT_EQ(gStFechaCliente, u"2024-05-02");
  ASSERT_NE(FrmProceso, nullptr);
  EXPECT_EQ(handle, FrmProceso->Handle());
  EXPECT_NE(handle, 0u);
}

TEST_F(StartTest, SplitsTheVersionTextAtTheFirstSemicolon) {
  struct Case {
    const char16_t *input, *version, *date;
  } cases[] = {
      {u"7.1;2024", u"7.1", u"2024"}, {u"7.1", u"7.1", u""},    {u"7.1;", u"7.1", u""},
      {u";2024", u"", u"2024"},       {u"", u"", u""},          {u"a;b;c", u"a", u"b;c"},
  };
  for (const auto& c : cases) {
    gStVersionCliente = u"old";
    gStFechaCliente = u"old";
    Start(1, Texts(u"", c.input));
    EXPECT_EQ(gStVersionCliente, c.version) << fw::ToUtf8(c.input);
    EXPECT_EQ(gStFechaCliente, c.date) << fw::ToUtf8(c.input);
    Stop();
  }
}

TEST_F(StartTest, StoresTheServerIdentityOverWhatTheHostHad) {
  for (String* g : {&gStServerGUID, &gStServerName, &gStServerGUIDNet, &gStServerNameNet, &gStPublicKeyToken})
    *g = u"host";
  Start(1, Texts());
  EXPECT_EQ(gStServerGUID, remote::kServerGUID);
  EXPECT_EQ(gStServerName, u"QNmWsinc.QNmWsincDmr");
  EXPECT_EQ(gStServerGUIDNet, remote::kServerGUIDNet);
  EXPECT_EQ(gStServerNameNet, u"QNmWsincBD.QNmWsinc");
  EXPECT_EQ(gStPublicKeyToken, remote::kPublicKeyToken);
  // The connection component is configured for the same server.
  EXPECT_EQ(screen::FrmNmWsinc->DCOMCnction->ServerName, gStServerName);
  EXPECT_EQ(screen::FrmNmWsinc->DCOMCnction->ServerGUID, gStServerGUID);
}

TEST_F(StartTest, IdentityValuesHaveTheirFormats) {
  auto isGuid = [](fw::StringView g) {
    if (g.size() != 38 || g[0] != u'{' || g[37] != u'}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
      const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
      const char16_t c = g[i];
      if (hyphen ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
  };
  EXPECT_TRUE(isGuid(remote::kServerGUID));
  EXPECT_TRUE(isGuid(remote::kServerGUIDNet));
  EXPECT_NE(fw::StringView(remote::kServerGUID), fw::StringView(remote::kServerGUIDNet));
  const fw::StringView token = remote::kPublicKeyToken;
  ASSERT_EQ(token.size(), 16u);
  for (char16_t c : token) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
}

TEST_F(StartTest, ExtraParametersAreParsedOnlyWhenNotBlank) {
  Start(1, Texts(u"x \"and a = 1\""));
  EXPECT_EQ(gStParHpv, u"and a = 1");
  ASSERT_EQ(gSlParams->Count(), 2);
  EXPECT_EQ((*gSlParams)[0], u"x");
  Stop();

  fw::StringList* before = gSlParams.get();
  Start(1, Texts(u"  \t "));
  EXPECT_EQ(gStParHpv, u"  \t ");
  EXPECT_EQ(gSlParams.get(), before);
  EXPECT_EQ(gSlParams->Count(), 2);
}

TEST_F(StartTest, CreatesTheDataModuleBeforeTheForm) {
  std::vector<String> order;
  fw::Application().SetCreateHookForTesting([&](fw::Component& c) { order.push_back(c.Name()); });
  Start(1, Texts());
  EXPECT_EQ(order, (std::vector<String>{u"DtmNmWsinc", u"FrmNmWsinc"}));
  ASSERT_NE(DtmNmWsinc, nullptr);
  ASSERT_NE(screen::FrmNmWsinc, nullptr);
  EXPECT_EQ(FrmProceso, screen::FrmNmWsinc);
  EXPECT_EQ(DtmNmWsinc->Owner(), &fw::Application());
  EXPECT_EQ(screen::FrmNmWsinc->Owner(), &fw::Application());
  // The form's creation handler bound the query by example to QryNulo.
  EXPECT_EQ(screen::FrmNmWsinc->QSDBQbe1->Dataset(), DtmNmWsinc->QryNulo);
  EXPECT_FALSE(screen::FrmNmWsinc->QSDBQbe1->Visible);
}

TEST_F(StartTest, QryNuloIsConfiguredAsDescribed) {
  Start(1, Texts());
  const ClientDataset& q = *DtmNmWsinc->QryNulo;
  EXPECT_EQ(q.Name(), u"QryNulo");
  EXPECT_EQ(q.Owner(), DtmNmWsinc);
  EXPECT_EQ(q.Command, u"SELECT * FROM NM_MOVSE\r\n");
  EXPECT_EQ(q.SQL.Items(), std::vector<String>{u"SELECT * FROM NM_MOVSE"});
  EXPECT_EQ(q.Provider, u"DtsPNulo");
  EXPECT_EQ(q.MainTable, u"NM_MOVSE");
  EXPECT_TRUE(q.AuditFields);
  EXPECT_EQ(q.Company, 0);
  EXPECT_TRUE(q.StoreDefs);
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.Connection(), screen::FrmNmWsinc->DCOMCnction);

  using T = FieldType;
  const FieldDefinition expected[] = {
      {u"ACT_USUA", T::String, 8, true, true},    {u"ACT_HORA", T::DateTime, 0, true, false},
      {u"ACT_ESTA", T::String, 1, true, true},    {u"COD_EMPR", T::Integer16, 0, true, false},
      {u"FEC_PROC", T::DateTime, 0, true, false}, {u"COD_CONC", T::Integer16, 0, true, false},
      {u"CUE_CODI", T::String, 16, true, false},  {u"COD_CCOS", T::String, 15, false, false},
      {u"ARB_SUCU", T::Integer32, 0, false, false}, {u"ARB_CSUC", T::String, 15, false, false},
      {u"ARB_PROY", T::Integer32, 0, false, false}, {u"ARB_CPRO", T::String, 15, false, false},
      {u"ARB_AREA", T::Integer32, 0, false, false}, {u"ARB_CARE", T::String, 15, false, false},
      {u"TIP_APLI", T::String, 2, true, true},    {u"COD_TERC", T::Double, 0, false, false},
      {u"VAL_TRAN", T::Double, 0, false, false},   {u"NAT_TRAN", T::String, 1, true, true},
      {u"MOV_DESC", T::String, 40, false, true},  {u"MOV_REFE", T::String, 15, false, true},
      {u"PRO_NECH", T::Double, 0, false, false},   {u"EST_MOVI", T::String, 1, false, true},
      {u"EMP_CODI", T::Integer16, 0, false, false}, {u"VAL_BASE", T::Double, 0, false, false},
      {u"TER_CODA", T::String, 40, false, true},  {u"NRO_DOCU", T::Integer32, 0, false, false},
  };
  ASSERT_EQ(q.FieldDefinitions.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const FieldDefinition& a = q.FieldDefinitions[i];
    const FieldDefinition& e = expected[i];
    SCOPED_TRACE(fw::ToUtf8(e.name));
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.type, e.type);
    EXPECT_EQ(a.size, e.size);
    EXPECT_EQ(a.required, e.required);
    EXPECT_EQ(a.fixedLength, e.fixedLength);
  }
}

TEST_F(StartTest, StopFreesBothAndARestartMakesANewWorkingForm) {
  Start(1, Texts());
  const auto* first = screen::FrmNmWsinc;
  Stop();
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
  EXPECT_EQ(FrmProceso, nullptr);
  EXPECT_EQ(DtmNmWsinc, nullptr);
  EXPECT_EQ(fw::Application().FindComponent(u"FrmNmWsinc"), nullptr);
  EXPECT_EQ(fw::Application().FindComponent(u"DtmNmWsinc"), nullptr);
  Stop();  // a second stop finds nothing to do

  const fw::NativeHandle again = Start(1, Texts());
  ASSERT_NE(FrmProceso, nullptr);
  EXPECT_EQ(again, FrmProceso->Handle());
  EXPECT_EQ(screen::FrmNmWsinc->QSDBQbe1->Dataset(), DtmNmWsinc->QryNulo);
  EXPECT_EQ(DtmNmWsinc->QryNulo->Connection(), screen::FrmNmWsinc->DCOMCnction);
  CambiarTamano(300, 200);
  EXPECT_EQ(FrmProceso->ClientWidth(), 300);
  (void)first;
}

// What the activator set up (COM's worker threads on Windows) is let go only
// once nothing of the form that used it is left.
TEST_F(StartTest, TheStopReleasesTheServersOnceTheFormAndTheDataModuleAreFreed) {
  int released = 0;
  int leftAtRelease = -1;
  SetServerActivator([](const ServerConnection&) { return std::shared_ptr<fw::AutomationObject>(); },
                     [&] {
                       ++released;
                       leftAtRelease = fw::Application().ComponentCount();
                     });
  Start(1, Texts());  // its clearing stop releases what an earlier start left
  released = 0;
  Stop();
  SetServerActivator({});
  EXPECT_EQ(released, 1);
  EXPECT_EQ(leftAtRelease, 0);
}

TEST_F(StartTest, ResizesThroughTheBaseForm) {
  Start(1, Texts());
  CambiarTamano(640, 480);
  EXPECT_EQ(FrmProceso->ClientWidth(), 640);
  EXPECT_EQ(FrmProceso->ClientHeight(), 480);
  CambiarAltura(333);
  EXPECT_EQ(FrmProceso->ClientWidth(), 640);
  EXPECT_EQ(FrmProceso->ClientHeight(), 333);
  ResizeFromTexts(u" 700", u"500");
  EXPECT_EQ(FrmProceso->ClientWidth(), 700);
  EXPECT_EQ(FrmProceso->ClientHeight(), 500);
  // The framework's hexadecimal forms.
  ResizeFromTexts(u"$2D0", u"0x1F4");
  EXPECT_EQ(FrmProceso->ClientWidth(), 720);
  EXPECT_EQ(FrmProceso->ClientHeight(), 500);
}

TEST_F(StartTest, TextResizeConvertsBothBeforeTouchingTheForm) {
  Start(1, Texts());
  CambiarTamano(640, 480);
  const std::pair<const char16_t*, const char16_t*> bad[] = {
      {u"800", u"6oo"}, {u"x", u"600"}, {u"800", u""}, {u"800", u"2147483648"}, {u"800 ", u"600"}};
  for (const auto& [w, h] : bad) {
    EXPECT_THROW(ResizeFromTexts(w, h), fw::ConversionError) << fw::ToUtf8(w) << "," << fw::ToUtf8(h);
    EXPECT_EQ(FrmProceso->ClientWidth(), 640);
    EXPECT_EQ(FrmProceso->ClientHeight(), 480);
  }
}

TEST_F(StartTest, ResizeWithoutAFormDoesNothing) {
  CambiarTamano(10, 10);
  CambiarAltura(10);
  ResizeFromTexts(u"10", u"10");
  EXPECT_THROW(ResizeFromTexts(u"10", u"x"), fw::ConversionError);  // the texts are still checked
  EXPECT_EQ(FrmProceso, nullptr);
}

TEST_F(StartTest, FailedFormCreationKeepsTheGlobalsAndTheDataModule) {
  fw::Application().SetCreateHookForTesting([](fw::Component& c) {
    if (c.Name() == u"FrmNmWsinc") throw fw::Exception(u"sin forma");
  });
  EXPECT_THROW(Start(0x77, Texts(u"\"AND b\"")), fw::Exception);
  EXPECT_EQ(gHandleTareas, 0x77u);
  EXPECT_EQ(gStParHpv, u"AND b");
  EXPECT_EQ(gStServerNameNet, u"QNmWsincBD.QNmWsinc");
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
  EXPECT_EQ(FrmProceso, nullptr);
  ASSERT_NE(DtmNmWsinc, nullptr);
  EXPECT_EQ(DtmNmWsinc->QryNulo->Connection(), nullptr);

  Stop();
  EXPECT_EQ(DtmNmWsinc, nullptr);
  EXPECT_EQ(fw::Application().ComponentCount(), 0);

  fw::Application().SetCreateHookForTesting(nullptr);
  EXPECT_NE(Start(1, Texts()), 0u);
  EXPECT_NE(screen::FrmNmWsinc, nullptr);
}

TEST_F(StartTest, FailedDataModuleCreationMakesNoForm) {
  fw::Application().SetCreateHookForTesting([](fw::Component& c) {
    if (c.Name() == u"DtmNmWsinc") throw fw::Exception(u"sin modulo");
  });
  EXPECT_THROW(Start(1, Texts()), fw::Exception);
  EXPECT_EQ(DtmNmWsinc, nullptr);
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
  EXPECT_EQ(fw::Application().ComponentCount(), 0);
}

TEST_F(StartTest, StartingAgainWithoutAStopReplacesTheObjects) {
  Start(1, Texts());
  Start(1, Texts());
  EXPECT_EQ(fw::Application().ComponentCount(), 2);
}

TEST_F(StartTest, AFailureForTheHostAlsoReachesTheDeveloperLogInDebugMode) {
  testkit::ScratchFolder dir;
  testkit::FixedClock clock(testkit::At(2024, 3, 5, 14, 7, 9));
  const auto file = dir.NativePath(u"QNmWsinc.log");
  Start(1, Texts());
  diagnostics::TrzDevLog& log = *DtmNmWsinc->grzDevLog;
  log.SetArchivo(dir(u"QNmWsinc.log"));
  RecordFailure(u"CambiarTamanoW", u"'6oo' no es un valor entero válido");
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing outside debug mode";

  log.SetDebugMode(true);
  RecordFailure(u"CambiarTamanoW", u"'6oo' no es un valor entero válido");
  const std::string bytes = testkit::ReadBytes(file);
  EXPECT_NE(bytes.find("]Error en CambiarTamanoW: '6oo' no es un valor entero v\xC3\xA1lido\r\n"), std::string::npos)
      << bytes;

  // A log that cannot be saved (a folder has its name) drops the line's save.
  log.SetArchivo(dir.Text());
  EXPECT_NO_THROW(RecordFailure(u"QOpLoadDllW", u"otra"));
  Stop();
  EXPECT_NO_THROW(RecordFailure(u"QOpUnLoadDll", u"sin módulo"));
}

}  // namespace
}  // namespace entry::tests
