#include "framework/save_dialog.h"

#include "framework/forms.h"

namespace fw {

bool SaveDialog::Run() { return CurrentUi().RunSaveDialog(*this); }

}  // namespace fw
