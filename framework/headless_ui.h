// A user interface without windows: it records what would be shown and
// answers dialogs from scripted replies. What shows while no other is in
// place (the native build's), and what tests on either platform put in place
// with SetUi.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "framework/forms.h"

namespace fw {

class HeadlessUi : public Ui {
 public:
  THandle CreateFormWindow(TCustomForm& form) override { return ++lastHandle_; }
  void ShowMessage(const String& text, TMessageKind kind) override {
    messages.push_back(text);
    messageKinds.push_back(kind);
  }
  void ShowError(const String& message) override { errors.push_back(message); }
  bool ExecuteSaveDialog(TSaveDialog& dialog) override {
    ++saveDialogsShown;
    if (saveAnswers.empty() || !saveAnswers.front()) {
      if (!saveAnswers.empty()) saveAnswers.pop_front();
      return false;
    }
    dialog.fileName = *saveAnswers.front();
    saveAnswers.pop_front();
    return true;
  }
  std::optional<TDateTime> PickDate(TControl&, std::optional<TDateTime> day) override {
    pickStarts.push_back(day);
    if (pickAnswers.empty()) return std::nullopt;
    auto answer = pickAnswers.front();
    pickAnswers.pop_front();
    return answer;
  }

  std::vector<String> messages;
  std::vector<TMessageKind> messageKinds;  // one per message
  std::vector<String> errors;
  // One reply per dialog: a file name to confirm, or nothing to cancel. With
  // no reply left the dialog is cancelled.
  std::deque<std::optional<String>> saveAnswers;
  int saveDialogsShown = 0;
  // One reply per date picker: a day, or nothing for a picker closed without
  // one.
  std::deque<std::optional<TDateTime>> pickAnswers;
  // The day each picker started from.
  std::vector<std::optional<TDateTime>> pickStarts;

 private:
  THandle lastHandle_ = 0x10000;
};

// Puts a user interface in place for a scope.
class ScopedUi {
 public:
  explicit ScopedUi(Ui& ui) : previous_(SetUi(&ui)) {}
  ~ScopedUi() { SetUi(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Ui* previous_;
};

}  // namespace fw
