// Forms, data modules, the application object and the user-interface
// services (windows, message boxes, dialogs) behind them.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/control.h"
#include "framework/convert.h"

namespace fw {

class MainMenu;
class SaveDialog;

class Form : public WindowedControl {
 public:
  explicit Form(Component* owner);
  ~Form() override;

  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }
  const String& FontName() const { return fontName_; }
  void SetFontName(String f) { fontName_ = std::move(f); }
  MainMenu* Menu() const { return menu_; }
  void SetMenu(MainMenu* m) { menu_ = m; }

  // The native window, made when first asked for and owned by the
  // application object's window.
  NativeHandle Handle();

  // The control that has, or last had, the input focus; the form gives it
  // the focus again whenever it is activated.
  WindowedControl* FocusedControl() const { return focusedControl_; }
  void SetFocusedControl(WindowedControl* c);
  // What Tab visits, in order: the enabled tab stops that show, each
  // parent's children in reading order, of a page control only its active
  // page. As with the dialog manager, a control that holds others is
  // entered, never stopped at.
  std::vector<WindowedControl*> TabOrder() const;
  // Where the focus goes when no control has had it: the first box of the
  // tab order that the user types into, else the first tab stop.
  WindowedControl* FirstField() const;

  EventHandler OnCreate;
  EventHandler OnClose;
  // Runs OnCreate; errors go to the caller (they end the form's creation).
  virtual void RunOnCreate();
  // Hides the form after OnClose.
  void Close();

 private:
  friend class Control;
  void ControlDestroyed(Control* c);
  String fontName_ = u"Tahoma";
  MainMenu* menu_ = nullptr;
  NativeHandle handle_ = 0;
  WindowedControl* focusedControl_ = nullptr;
};

class TDataModule : public Component {
 public:
  explicit TDataModule(Component* owner) : Component(owner) {}
  EventHandler OnCreate;
  virtual void RunOnCreate() {
    if (OnCreate) OnCreate(this);
  }
};

class ApplicationObject : public Component {
 public:
  ApplicationObject() : Component(nullptr) {}
  NativeHandle Handle() const { return handle_; }
  void SetHandle(NativeHandle h) { handle_ = h; }

  // Creates a form or data module owned by the application and runs its
  // creation handler. The reference points to the object once it is built,
  // before its creation handler runs; when the creation fails, the object is freed, the reference is
  // cleared and the error goes on to the caller.
  template <class T>
  T* CreateOwned(T*& reference) {
    reference = nullptr;
    T* instance = nullptr;
    try {
      instance = new T(this);
      reference = instance;
      if (createHook_) createHook_(*instance);
      instance->RunOnCreate();
    } catch (...) {
      delete instance;
      reference = nullptr;
      throw;
    }
    return instance;
  }

  // The default error handler: what the framework does with an error that
  // reaches event dispatch.
  void HandleError(Object* sender, std::exception_ptr error) noexcept;

  // Tests: runs for every form or data module CreateOwned builds, before its
  // creation handler; an error raised here fails that creation.
  using CreateHook = std::function<void(Component& instance)>;
  void SetCreateHookForTesting(CreateHook hook) { createHook_ = std::move(hook); }

 private:
  NativeHandle handle_ = 0;
  CreateHook createHook_;
};

ApplicationObject& Application();

// What a simple message box reports: information, or a run that failed.
enum class MessageKind { Information, Failure };

// A call to a server under way on another thread, as the GUI thread's wait
// sees it.
class PendingCall {
 public:
  static constexpr unsigned kForever = ~0u;
  virtual ~PendingCall() = default;
  // True once the call has ended, after waiting at most ms for that.
  virtual bool WaitDone(unsigned ms) = 0;
  // The platform's event that is set when the call ends (Windows: an
  // auto-reset event's HANDLE), for a wait that also runs messages.
  virtual NativeHandle Event() const = 0;
};

// What the person is told while a call waits for its server.
struct ServerWait {
  String server;
  String method;  // empty: the server is being reached
  // When the person is offered to stop waiting, and again after each choice
  // to go on.
  unsigned busyDelayMs = 8000;
  PendingCall* call = nullptr;
};

enum class WaitEnd { Done, GivenUp };

// Has other threads' work done on the GUI thread. Closing it (its
// destruction, on the GUI thread) drops what is still queued and what comes
// later.
class Mailbox {
 public:
  using Poster = std::function<void(std::function<void()>)>;
  virtual ~Mailbox() = default;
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
  virtual NativeHandle CreateFormWindow(Form& form) = 0;
  // The simple message box: the text and an OK button; its kind picks the
  // icon.
  virtual void ShowSimpleMessage(const String& text, MessageKind kind) = 0;
  // The default error handler's box: an error icon and the message.
  virtual void ShowError(const String& message) = 0;
  virtual bool RunSaveDialog(SaveDialog& dialog) = 0;
  // Lets the user pick a day, starting from day (today when none); nothing
  // when the picker was closed without one.
  virtual std::optional<DateTime> PickDate(Control& anchor, std::optional<DateTime> day) = 0;
  // A question with Yes and No, No the default: true for Yes.
  virtual bool AskYesNo(const String& text) = 0;
  // On the GUI thread, until the call has ended or the person stops
  // waiting: the host's windows keep painting and their timers and messages
  // run, the person's keyboard and mouse input is dropped (never deferred),
  // the wait cursor shows, and after busyDelayMs a box offers to keep
  // waiting or to stop; it goes by itself when the call ends.
  virtual WaitEnd WaitForServer(const ServerWait& wait) = 0;
  // Opened on the GUI thread.
  virtual std::unique_ptr<Mailbox> OpenMailbox() = 0;
};

Ui& CurrentUi();
// Puts the user interface in place and returns the one it replaces; nullptr:
// the headless stand-in.
Ui* SetUi(Ui* ui);

inline void ShowSimpleMessage(const String& text, MessageKind kind = MessageKind::Information) {
  CurrentUi().ShowSimpleMessage(text, kind);
}

}  // namespace fw
