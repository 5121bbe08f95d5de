// Windows only: the answer of a call whose wait was given up, from the
// worker through the user interface's mailbox to the connection's
// OnLateAnswer on the GUI thread, once no event handler runs.
#include "framework/forms.h"
#include "remote/win32/com_dispatch.h"

namespace remote::win32 {

std::function<void(std::exception_ptr)> DispatchObject::LateDelivery(fw::String method, fw::DateTime leftAt,
                                                                     LateReader read) {
  if (!mailbox_) mailbox_ = fw::CurrentUi().OpenMailbox();
  // On the worker, once the call ends: the answer goes to the GUI thread,
  // where this object may be gone by then.
  return [post = mailbox_->Post(), self = weak_from_this(), method = std::move(method), leftAt,
          read = std::move(read)](std::exception_ptr error) {
    fw::LateAnswer answer = read();
    answer.method = method;
    answer.leftAt = leftAt;
    answer.error = error;
    post([self, answer = std::move(answer)] {
      const std::shared_ptr<DispatchObject> object = self.lock();
      if (!object) return;
      object->stillOut_.reset();
      // Not inside a handler that is running: its lines come first.
      fw::WhenIdle([self, answer] {
        const std::shared_ptr<DispatchObject> o = self.lock();
        if (o && o->connection_.OnLateAnswer) o->connection_.OnLateAnswer(answer);
      });
    });
  };
}

}  // namespace remote::win32
