// A user interface without windows: it records what would be shown and
// answers dialogs from scripted replies. What shows while no other is in
// place (the native build's), and what tests on either platform put in place
// with SetUi.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/components.h"
#include "framework/forms.h"
#include "framework/save_dialog.h"

namespace fw {

class HeadlessUi : public Ui {
 public:
  NativeHandle CreateFormWindow(Form& form) override { return ++lastHandle_; }
  void ShowSimpleMessage(const String& text, MessageKind kind) override {
    messages.push_back(text);
    messageKinds.push_back(kind);
  }
  void ShowError(const String& message) override { errors.push_back(message); }
  bool RunSaveDialog(SaveDialog& dialog) override {
    ++saveDialogsShown;
    if (saveAnswers.empty() || !saveAnswers.front()) {
      if (!saveAnswers.empty()) saveAnswers.pop_front();
      return false;
    }
    dialog.FileName = *saveAnswers.front();
    saveAnswers.pop_front();
    return true;
  }
  std::optional<DateTime> PickDate(Control&, std::optional<DateTime> day) override {
    pickStarts.push_back(day);
    if (pickAnswers.empty()) return std::nullopt;
    auto answer = pickAnswers.front();
    pickAnswers.pop_front();
    return answer;
  }

  bool AskYesNo(const String& text) override {
    questions.push_back(text);
    if (yesNoAnswers.empty()) return false;  // Enter takes the default
    const bool yes = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return yes;
  }
  // The busy box comes each time a delay passes without the answer and takes
  // the next scripted choice; with none left it stays up until the answer.
  WaitEnd WaitForServer(const ServerWait& wait) override {
    for (;;) {
      if (wait.call->WaitDone(wait.busyDelayMs)) return WaitEnd::Done;
      busyBoxes.push_back(wait.method);
      if (busyAnswers.empty()) {
        wait.call->WaitDone(PendingCall::kForever);
        return WaitEnd::Done;
      }
      const bool giveUp = busyAnswers.front();
      busyAnswers.pop_front();
      if (giveUp) return WaitEnd::GivenUp;
    }
  }
  std::unique_ptr<Mailbox> OpenMailbox() override { return std::make_unique<HeadlessMailbox>(posted_); }
  // Runs what other threads posted to the open mailboxes, as the GUI
  // thread's loop would; how many ran.
  int RunPosted() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> guard(posted_->lock);
      now.swap(posted_->actions);
    }
    for (auto& action : now) Dispatch(nullptr, action);
    return static_cast<int>(now.size());
  }

  std::vector<String> messages;
  std::vector<MessageKind> messageKinds;  // one per message
  std::vector<String> errors;
  // One reply per dialog: a file name to confirm, or nothing to cancel. With
  // no reply left the dialog is cancelled.
  std::deque<std::optional<String>> saveAnswers;
  int saveDialogsShown = 0;
  // One reply per date picker: a day, or nothing for a picker closed without
  // one.
  std::deque<std::optional<DateTime>> pickAnswers;
  // The day each picker started from.
  std::vector<std::optional<DateTime>> pickStarts;
  // One reply per question, true for Yes; with none left the answer is No.
  std::deque<bool> yesNoAnswers;
  std::vector<String> questions;
  // One reply per busy box, true to stop waiting; and the method each box
  // named.
  std::deque<bool> busyAnswers;
  std::vector<String> busyBoxes;

 private:
  struct Posted {
    std::mutex lock;
    std::deque<std::function<void()>> actions;
  };
  class HeadlessMailbox : public Mailbox {
   public:
    explicit HeadlessMailbox(std::shared_ptr<Posted> posted) : posted_(std::move(posted)) {}
    ~HeadlessMailbox() override { *open_ = false; }
    Poster Post() override {
      return [posted = posted_, open = open_](std::function<void()> action) {
        std::lock_guard<std::mutex> guard(posted->lock);
        if (*open) posted->actions.push_back([open, action = std::move(action)] {
          if (*open) action();
        });
      };
    }

   private:
    std::shared_ptr<Posted> posted_;
    std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
  };

  NativeHandle lastHandle_ = 0x10000;
  std::shared_ptr<Posted> posted_ = std::make_shared<Posted>();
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
