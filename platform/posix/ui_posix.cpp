// POSIX: no windows; the headless user interface records what would show.
#include "framework/headless_ui.h"

namespace fw {
Ui& PlatformUi() {
  static HeadlessUi ui;
  return ui;
}
}  // namespace fw
