// The pictures: a control that shows a picture the platform draws.
#pragma once

#include "framework/control.h"
#include "framework/text.h"

namespace fw {

// A picture the platform draws, named by Picture (e.g. "logo").
class Image : public Control {
 public:
  explicit Image(Component* owner) : Control(owner) {}
  String Picture;
};

}  // namespace fw
