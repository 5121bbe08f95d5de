// The headless face: the screen started the way the host starts it, with
// the headless user interface, a fixed clock and locale, and the recording
// server behind the connection; driven through the control models by
// component name.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/headless_ui.h"
#include "screen/UNmWsinc.h"
#include "testkit/face.h"
#include "testkit/scratch.h"

namespace testkit {

inline fw::FormatSettings Regional() { return fw::FormatSettings{}; }  // dd/MM/yyyy HH:mm:ss

// The headless user interface, which also keeps the boxes in the order they
// came.
class RecordingUi : public fw::HeadlessUi {
 public:
  void ShowSimpleMessage(const fw::String& text, fw::MessageKind kind) override;
  void ShowError(const fw::String& message) override;
  std::vector<Box> boxes;
};

// What a person does on the control models, and what they would see.
class HeadlessDriver : public ScreenDriver {
 public:
  HeadlessDriver(fw::Form*& form, RecordingUi& ui) : form_(form), ui_(ui) {}

  bool Type(const char16_t* box, const demohost::Text& text) override;
  bool Keys(const char16_t* box, const demohost::Text& keys) override;
  bool Paste(const char16_t* box, const demohost::Text& text) override;
  bool Choose(const char16_t* group, int item) override;
  bool Select(const char16_t* combo, int item) override;
  bool Focus(const char16_t* control) override;
  Box Press(const char16_t* button) override;
  std::optional<Day> PickDate(const char16_t* picker, const std::optional<Day>& day) override;
  demohost::Saved SaveLog(const std::optional<demohost::Text>& file) override;

  std::vector<demohost::Text> Log() const override;
  demohost::Text TextOf(const char16_t* control) const override;
  bool Enabled(const char16_t* control) const override;
  bool Shown(const char16_t* control) const override;
  std::uint32_t Background(const char16_t* control) const override;
  std::vector<demohost::Text> Items(const char16_t* control) const override;
  int ChosenItem(const char16_t* control) const override;
  demohost::Text Hint(const char16_t* control) const override;
  std::vector<demohost::Text> Tabs(const char16_t* pages) const override;
  demohost::Text Focused() const override;

 private:
  template <class T>
  T* Find(const char16_t* name) const {
    return form_ ? dynamic_cast<T*>(form_->FindComponent(name)) : nullptr;
  }
  // The control, when a person can reach it; null otherwise.
  template <class T>
  T* Reachable(const char16_t* name) const {
    T* c = Find<T>(name);
    return c && c->Enabled() && Shown(name) ? c : nullptr;
  }
  // The boxes that came since `from`, as one.
  Box BoxesSince(std::size_t from) const;
  bool Into(const char16_t* box, const demohost::Text& text, void (*edit)(fw::EditBox&, const demohost::Text&));

  fw::Form*& form_;
  RecordingUi& ui_;
};

class HeadlessFace : public Face {
 public:
  HeadlessFace();
  ~HeadlessFace() override;

  ScreenDriver& Screen() override { return driver_; }
  RecordingServer& Server() override { return *server; }
  void Restart() override;
  void SetReachable(bool reachable) override;
  Palette Colours() const override { return {fw::kWhite, fw::clActiveBorder, fw::kWindowColor}; }

  screen::TFrmNmWsinc* Form() const { return screen::FrmNmWsinc; }

  RecordingUi ui;
  fw::DateTime now;  // the clock
  std::shared_ptr<RecordingServer> server;
  // The requests of unknown outcome go to a file of this face's own, which
  // outlives a restart.
  ScratchFolder folder;
  const fw::String doubts = folder(u"dudas.txt");

 private:
  fw::ScopedUi scopedUi_;
  fw::ScopedFormatSettings settings_;
  std::unique_ptr<ServerInUse> inUse_;
  fw::Form* form_ = nullptr;
  HeadlessDriver driver_;
};

std::unique_ptr<Face> MakeHeadless();

}  // namespace testkit
