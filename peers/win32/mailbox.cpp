// Windows: the mailbox, a message-only window that runs what other threads
// post to it.
#include "peers/win32/mailbox.h"

#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <mutex>

#include "framework/components.h"
#include "framework/exception.h"
#include "platform/win32/owners.h"

namespace peers::win32 {

namespace {

constexpr UINT kPosted = WM_APP + 40;

// What posters share with the window; the window may be gone.
struct Box {
  std::mutex lock;
  HWND window = nullptr;  // null once closed
  std::deque<std::function<void()>> actions;
};

LRESULT CALLBACK MailboxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  if (msg == kPosted) {
    auto* box = reinterpret_cast<Box*>(ref);
    std::deque<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> guard(box->lock);
      now.swap(box->actions);
    }
    for (auto& action : now) fw::Dispatch(nullptr, action);
    return 0;
  }
  return DefSubclassProc(h, msg, wp, lp);
}

class WindowMailbox : public fw::Mailbox {
 public:
  WindowMailbox() {
    // A system class: nothing of ours stays registered when the module goes,
    // and the window goes with the mailbox, before the module can.
    window_.reset(CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    if (!window_ || !SetWindowSubclass(window_.get(), &MailboxProc, 1, reinterpret_cast<DWORD_PTR>(box_.get())))
      throw fw::Exception(u"No se puede recibir la respuesta tardía del servidor de aplicaciones");
    box_->window = window_.get();
  }
  ~WindowMailbox() override {
    {
      std::lock_guard<std::mutex> guard(box_->lock);
      box_->window = nullptr;
      box_->actions.clear();
    }
    RemoveWindowSubclass(window_.get(), &MailboxProc, 1);
  }
  Poster Post() override {
    return [box = box_](std::function<void()> action) {
      std::lock_guard<std::mutex> guard(box->lock);
      if (!box->window) return;
      box->actions.push_back(std::move(action));
      if (box->actions.size() == 1) PostMessageW(box->window, kPosted, 0, 0);
    };
  }

 private:
  std::shared_ptr<Box> box_ = std::make_shared<Box>();
  os::win32::UniqueWindow window_;
};

}  // namespace

std::unique_ptr<fw::Mailbox> OpenMailbox() { return std::make_unique<WindowMailbox>(); }

}  // namespace peers::win32
