// The save dialog: the component a screen fills in and runs; the user
// interface in place shows it.
#pragma once

#include "framework/components.h"
#include "framework/text.h"

namespace fw {

class SaveDialog : public Component {
 public:
  explicit SaveDialog(Component* owner) : Component(owner) {}
  String Title, Filter, DefaultExtension, FileName;
  bool OverwritePrompt = true;
  // Shows the dialog; true when the user confirmed a file name (in FileName).
  bool Run();
};

}  // namespace fw
