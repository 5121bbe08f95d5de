// The headless face as a plain fixture, for the tests of what only the
// control models show: the form's components, the order of a peer's
// changes, the press's own mechanics.
#pragma once

#include <gtest/gtest.h>

#include "testing/HeadlessFace.h"

namespace screen::testing {

class HeadlessScreen : public ::testing::Test {
 public:
  HeadlessScreen() : ui(face.ui), servidor(face.servidor), f(face.Form()) {}

  // Replaces a box's text the way a user does: backspaces, then typing.
  static void Escribir(fw::TEdit* edit, fw::StringView text) {
    while (!edit->Text().empty()) edit->TypeChar(8);
    edit->TypeText(text);
  }

  const std::vector<String>& Lineas() const { return f->MemInfo->Lines().Items(); }

  HeadlessFace face;
  RecordingUi& ui;
  std::shared_ptr<RecordingServer> servidor;
  TFrmNmWsinc* f = nullptr;
};

}  // namespace screen::testing
