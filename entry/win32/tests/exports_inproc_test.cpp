// The exports built into this test, called as a host calls them, with a
// failure put into the creation of the form.
#include <windows.h>

#include <gtest/gtest.h>

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "entry/win32/exports.h"
#include "entry/win32/tests/host_thunk.h"
#include "framework/exception.h"
#include "framework/forms.h"
#include "host/Ugnproce.h"
#include "screen/UNmWsinc.h"
#include "testkit/scratch.h"

extern "C" {
HWND WINAPI QOpLoadDllW(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                        const wchar_t*, const wchar_t*, const wchar_t*);
void __attribute__((regparm(3), stdcall)) QOpUnLoadDll();
}

namespace {

using entry::win32::tests::CallAsHost;
using entry::win32::tests::Conv;

entry::win32::tests::Call Start(const wchar_t* parameters) {
  auto w = [](const wchar_t* s) { return reinterpret_cast<std::uintptr_t>(s); };
  return CallAsHost(Conv::Stdcall, &QOpLoadDllW,
                    {0, w(L"tcp"), w(L"alias"), w(L"srv"), w(L"ana"), w(L"pw"), w(L"12"), w(parameters), w(L"9;1")});
}

TEST(ExportsInProcess, FailedFormCreationReachesTheHostAndTheNextStopFreesTheDataModule) {
  fw::Application().SetCreateHookForTesting([](fw::Component& c) {
    if (c.Name() == u"FrmNmWsinc") throw fw::Exception(u"La forma no se pudo crear");
  });
  auto c = Start(L"\"AND x\"");
  fw::Application().SetCreateHookForTesting(nullptr);
  ASSERT_FALSE(c.returned);
  EXPECT_EQ(c.out.code, entry::win32::kPluginFailure);
  EXPECT_EQ(std::wstring(c.Message()), L"La forma no se pudo crear");
  // What the start stored before the failure stays.
  EXPECT_EQ(host::gStParHpv, u"AND x");
  EXPECT_EQ(host::gStVersionCliente, u"9");
  EXPECT_EQ(screen::FrmNmWsinc, nullptr);
  ASSERT_NE(entry::DtmNmWsinc, nullptr);

  c = CallAsHost(Conv::Register, &QOpUnLoadDll, {});
  EXPECT_TRUE(c.returned);
  EXPECT_EQ(c.out.stackDelta, 0);
  EXPECT_EQ(entry::DtmNmWsinc, nullptr);
  EXPECT_EQ(fw::Application().ComponentCount(), 0);

  c = Start(L"");
  ASSERT_TRUE(c.returned) << std::hex << c.out.code;
  EXPECT_EQ(c.out.stackDelta, 0);
  EXPECT_TRUE(c.RegistersKept());
  EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(c.out.result)));
  CallAsHost(Conv::Register, &QOpUnLoadDll, {});
}

// In debug mode the host's failure text is also a line of the developer log.
TEST(ExportsInProcess, InDebugModeTheFailureAlsoReachesTheDeveloperLog) {
  testkit::ScratchFolder dir;
  const fw::String log = dir(u"QNmWsinc.log");
  fw::Application().SetCreateHookForTesting([&](fw::Component& c) {
    if (c.Name() != u"FrmNmWsinc") return;
    entry::DtmNmWsinc->grzDevLog->SetDebugMode(true);
    entry::DtmNmWsinc->grzDevLog->SetArchivo(log);
    throw fw::Exception(u"La forma no se pudo crear");
  });
  auto c = Start(L"");
  fw::Application().SetCreateHookForTesting(nullptr);
  ASSERT_FALSE(c.returned);
  EXPECT_EQ(std::wstring(c.Message()), L"La forma no se pudo crear");
  const std::string bytes = testkit::ReadBytes(dir.NativePath(u"QNmWsinc.log"));
  EXPECT_NE(bytes.find("]Error en QOpLoadDllW: La forma no se pudo crear\r\n"), std::string::npos) << bytes;
  CallAsHost(Conv::Register, &QOpUnLoadDll, {});
}

// A C++ exception from deep inside turns into the structured one at the
// export, and C++ error handling works normally afterwards.
TEST(ExportsInProcess, CppExceptionsStillWorkAfterAStructuredFailure) {
  fw::Application().SetCreateHookForTesting([](fw::Component&) { throw std::runtime_error("boom"); });
  auto c = Start(L"");
  fw::Application().SetCreateHookForTesting(nullptr);
  ASSERT_FALSE(c.returned);
  EXPECT_EQ(c.out.code, entry::win32::kPluginFailure);
  CallAsHost(Conv::Register, &QOpUnLoadDll, {});
  EXPECT_THROW(throw fw::Exception(u"x"), fw::Exception);
}

}  // namespace
