// The headless face as a plain fixture, for the tests of what only the
// control models show: the form's components, the order of a peer's
// changes, the press's own mechanics.
#pragma once

#include <gtest/gtest.h>

#include "testkit/headless_face.h"

namespace screen::tests {
using namespace testkit;

class HeadlessScreen : public ::testing::Test {
 public:
  HeadlessScreen() : ui(face.ui), server(face.server), f(face.Form()) {}

  // Replaces a box's text the way a user does: backspaces, then typing.
  static void TypeInto(fw::EditBox* edit, fw::StringView text) {
    while (!edit->Text().empty()) edit->TypeChar(8);
    edit->TypeText(text);
  }

  const std::vector<String>& Lines() const { return f->MemInfo->Lines().Items(); }

  HeadlessFace face;
  RecordingUi& ui;
  std::shared_ptr<RecordingServer> server;
  TFrmNmWsinc* f = nullptr;
};

}  // namespace screen::tests
