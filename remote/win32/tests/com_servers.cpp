// Windows only: the tests' connections reach their servers over COM and
// release them at stop, with the user's locale and clock, as the plug-in's
// do.
#include <gtest/gtest.h>

#include "framework/convert.h"
#include "host/OBrelcaOPR.h"
#include "platform/os.h"
#include "remote/win32/com_dispatch.h"

namespace {

class ComServers : public ::testing::Environment {
 public:
  void SetUp() override {
    host::SetServerActivator(&remote::win32::DispatchObject::Connect, &remote::win32::DropAllServers);
    fw::SetLocaleAndClock({&os::UserFormatSettings, &os::LocalNow});
  }
};

const auto* const kComServers = ::testing::AddGlobalTestEnvironment(new ComServers);

}  // namespace
