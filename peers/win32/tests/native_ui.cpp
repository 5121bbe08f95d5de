// Windows only: the test forms get native windows, as the plug-in's do.
#include <gtest/gtest.h>

#include "framework/forms.h"
#include "peers/win32/ui_win32.h"

namespace {

class NativeUi : public ::testing::Environment {
 public:
  void SetUp() override { fw::SetUi(&peers::win32::NativeUi()); }
};

const auto* const kNativeUi = ::testing::AddGlobalTestEnvironment(new NativeUi);

}  // namespace
