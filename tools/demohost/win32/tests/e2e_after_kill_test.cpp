// Run after e2e_test under Wine: the voucher posted before its server was
// killed is cancelled by a new host through a new server process, which
// knows it from its journal.
#include "testkit/win32/wine_marks.h"
#include "tools/demohost/win32/tests/e2e_fixture.h"

namespace {

using namespace demohost::win32::tests;

TEST_F(EndToEnd, ANewHostCancelsTheVoucherOfTheKilledServer) {
  DWORD number = 0, size = sizeof number;
  const bool left = RegGetValueW(HKEY_CURRENT_USER, kHandOverKey, kHandOverValue, RRF_RT_REG_DWORD, nullptr, &number,
                                 &size) == ERROR_SUCCESS;
  if (!left && !testkit::win32::RunningUnderWine())
    GTEST_SKIP() << "e2e_test's killed-server case cancelled its voucher in its own process, as Windows lets it";
  ASSERT_TRUE(left) << "e2e_test's killed-server case left no voucher to cancel";
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kHandOverKey, kHandOverValue);
  ASSERT_TRUE(WaitForServer()) << "no new server can be activated after the kill";
  CancelAccountingVoucher(static_cast<int>(number));
}

}  // namespace
