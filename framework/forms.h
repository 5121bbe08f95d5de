// Forms, data modules, the application object and the user-interface
// services (windows, message boxes, dialogs) behind them.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/controls.h"

namespace fw {

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }
  const String& FontName() const { return fontName_; }
  void SetFontName(String f) { fontName_ = std::move(f); }
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* m) { menu_ = m; }

  // The native window, made when first asked for and owned by the
  // application object's window.
  THandle Handle();
  bool HandleAllocated() const { return handle_ != 0; }

  // The control that has, or last had, the input focus; the form gives it
  // the focus again whenever it is activated.
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* c);
  // What Tab visits, in order: the enabled tab stops that show, each
  // parent's children in reading order, of a page control only its active
  // page. As with the dialog manager, a control that holds others is
  // entered, never stopped at.
  std::vector<TWinControl*> TabOrder() const;
  // Where the focus goes when no control has had it: the first box of the
  // tab order that the user types into, else the first tab stop.
  TWinControl* FirstField() const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnClose;
  // Runs OnCreate; errors go to the caller (they end the form's creation).
  virtual void DoCreate();
  // Hides the form after OnClose.
  void Close();

 private:
  friend class TControl;
  void ControlDestroyed(TControl* c);
  String fontName_ = u"Tahoma";
  TMainMenu* menu_ = nullptr;
  THandle handle_ = 0;
  TWinControl* activeControl_ = nullptr;
};

class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* owner) : TComponent(owner) {}
  TNotifyEvent OnCreate;
  virtual void DoCreate() {
    if (OnCreate) OnCreate(this);
  }
};

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}
  THandle Handle() const { return handle_; }
  void SetHandle(THandle h) { handle_ = h; }

  // Creates a form or data module owned by the application and runs its
  // creation handler. The reference points to the object once it is built,
  // before its creation handler runs; when the creation fails, the object is freed, the reference is
  // cleared and the error goes on to the caller.
  template <class T>
  T* CreateForm(T*& reference) {
    reference = nullptr;
    T* instance = nullptr;
    try {
      instance = new T(this);
      reference = instance;
      if (createHook_) createHook_(*instance);
      instance->DoCreate();
    } catch (...) {
      delete instance;
      reference = nullptr;
      throw;
    }
    return instance;
  }

  // The default error handler: what the framework does with an error that
  // reaches event dispatch.
  void HandleException(TObject* sender, std::exception_ptr error) noexcept;

  // Tests: runs for every form or data module CreateForm builds, before its
  // creation handler; an error raised here fails that creation.
  using CreateHook = std::function<void(TComponent& instance)>;
  void SetCreateHookForTesting(CreateHook hook) { createHook_ = std::move(hook); }

 private:
  THandle handle_ = 0;
  CreateHook createHook_;
};

TApplication& Application();

// What a simple message box reports: information, or a run that failed.
enum class TMessageKind { Information, Failure };

// A call to a server under way on another thread, as the GUI thread's wait
// sees it.
class TPendingCall {
 public:
  static constexpr unsigned kForever = ~0u;
  virtual ~TPendingCall() = default;
  // True once the call has ended, after waiting at most ms for that.
  virtual bool WaitDone(unsigned ms) = 0;
  // The platform's event that is set when the call ends (Windows: an
  // auto-reset event's HANDLE), for a wait that also runs messages.
  virtual THandle Event() const = 0;
};

// What the person is told while a call waits for its server.
struct TServerWait {
  String server;
  String method;  // empty: the server is being reached
  // When the person is offered to stop waiting, and again after each choice
  // to go on.
  unsigned busyDelayMs = 8000;
  TPendingCall* call = nullptr;
};

enum class TWaitEnd { Done, GivenUp };

// Has other threads' work done on the GUI thread. Closing it (its
// destruction, on the GUI thread) drops what is still queued and what comes
// later.
class TMailbox {
 public:
  using Poster = std::function<void(std::function<void()>)>;
  virtual ~TMailbox() = default;
  // Callable from any thread, also once the mailbox is closed. The action
  // runs on the GUI thread from its message loop (a modal one too), as an
  // event handler: what it raises goes to the default error handler.
  virtual Poster Post() = 0;
};

// What the platform shows the user. On Windows the program puts up real
// windows and dialogs (SetUi at start); without one a headless stand-in
// records them (framework/headless_ui.h).
class Ui {
 public:
  virtual ~Ui() = default;
  // Makes the form's native window with a peer for every control; returns
  // its handle.
  virtual THandle CreateFormWindow(TCustomForm& form) = 0;
  // The simple message box: the text and an OK button; its kind picks the
  // icon.
  virtual void ShowMessage(const String& text, TMessageKind kind) = 0;
  // The default error handler's box: an error icon and the message.
  virtual void ShowError(const String& message) = 0;
  virtual bool ExecuteSaveDialog(TSaveDialog& dialog) = 0;
  // Lets the user pick a day, starting from day (today when none); nothing
  // when the picker was closed without one.
  virtual std::optional<TDateTime> PickDate(TControl& anchor, std::optional<TDateTime> day) = 0;
  // A question with Yes and No, No the default: true for Yes.
  virtual bool AskYesNo(const String& text) = 0;
  // On the GUI thread, until the call has ended or the person stops
  // waiting: the host's windows keep painting and their timers and messages
  // run, the person's keyboard and mouse input is dropped (never deferred),
  // the wait cursor shows, and after busyDelayMs a box offers to keep
  // waiting or to stop; it goes by itself when the call ends.
  virtual TWaitEnd WaitForServer(const TServerWait& wait) = 0;
  // Opened on the GUI thread.
  virtual std::unique_ptr<TMailbox> OpenMailbox() = 0;
};

Ui& CurrentUi();
// Puts the user interface in place and returns the one it replaces; nullptr:
// the headless stand-in.
Ui* SetUi(Ui* ui);

inline void ShowMessage(const String& text, TMessageKind kind = TMessageKind::Information) {
  CurrentUi().ShowMessage(text, kind);
}

}  // namespace fw
