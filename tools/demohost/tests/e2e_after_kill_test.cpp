// Run after e2e_test under Wine: the voucher posted before its server was
// killed is cancelled by a new host through a new server process, which
// knows it from its journal.
#include "tools/demohost/tests/e2e_fixture.h"

namespace {

using namespace e2e;

TEST_F(EndToEnd, ANewHostCancelsTheVoucherOfTheKilledServer) {
  DWORD number = 0, size = sizeof number;
  if (RegGetValueW(HKEY_CURRENT_USER, kHandOverKey, kHandOverValue, RRF_RT_REG_DWORD, nullptr, &number, &size) !=
      ERROR_SUCCESS)
    GTEST_SKIP() << "no voucher left by e2e_test's killed-server case (it recovers in process on Windows)";
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kHandOverKey, kHandOverValue);
  VZ_SKIP_IF_WINE_LOST_THE_SERVER();
  CancelAccountingVoucher(static_cast<int>(number));
}

}  // namespace
