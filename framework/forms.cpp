#include "framework/forms.h"

#include <utility>

#include "framework/containers.h"
#include "framework/exception.h"
#include "framework/fields.h"
#include "framework/headless_ui.h"
#include "framework/reading_order.h"

namespace fw {

Form::Form(Component* owner) : WindowedControl(owner) { SetVisible(false); }

Form::~Form() {
  DestroyComponents();
  focusedControl_ = nullptr;
}

NativeHandle Form::Handle() {
  if (!handle_) handle_ = CurrentUi().CreateFormWindow(*this);
  return handle_;
}

void Form::SetFocusedControl(WindowedControl* c) { focusedControl_ = c; }

namespace {

void CollectTabStops(const WindowedControl& parent, std::vector<WindowedControl*>& out) {
  std::vector<Control*> children;
  if (auto* pages = dynamic_cast<const PageControl*>(&parent)) {
    if (pages->ActivePage()) children.push_back(pages->ActivePage());
  } else {
    for (int i = 0; i < parent.ChildCount(); ++i) children.push_back(parent.Child(i));
  }
  for (Control* c : ReadingOrder(std::move(children))) {
    auto* w = dynamic_cast<WindowedControl*>(c);
    if (!w || !w->Visible() || !w->Enabled()) continue;
    if (w->ChildCount() > 0 || dynamic_cast<PageControl*>(w)) {
      CollectTabStops(*w, out);
    } else if (w->TabStop()) {
      out.push_back(w);
    }
  }
}

}  // namespace

std::vector<WindowedControl*> Form::TabOrder() const {
  std::vector<WindowedControl*> order;
  CollectTabStops(*this, order);
  return order;
}

WindowedControl* Form::FirstField() const {
  const std::vector<WindowedControl*> order = TabOrder();
  for (WindowedControl* c : order) {
    if (auto* e = dynamic_cast<EditBox*>(c); e && !e->ReadOnly()) return c;
    if (dynamic_cast<ComboBox*>(c)) return c;
  }
  return order.empty() ? nullptr : order.front();
}

void Form::ControlDestroyed(Control* c) {
  if (focusedControl_ == c) focusedControl_ = nullptr;
}

void Form::RunOnCreate() {
  if (OnCreate) OnCreate(this);
}

void Form::Close() {
  if (OnClose) Dispatch(this, [&] { OnClose(this); });
  SetVisible(false);
}

ApplicationObject& Application() {
  static ApplicationObject* app = new ApplicationObject();  // lives as long as the module
  return *app;
}

void ApplicationObject::HandleError(Object*, std::exception_ptr error) noexcept {
  try {
    CurrentUi().ShowError(MessageOf(error));
  } catch (...) {
    // Nothing is left to report the failure of the error box itself.
  }
}

namespace {
Ui*& InstalledUi() {
  static Ui* ui = nullptr;
  return ui;
}
}  // namespace

Ui& CurrentUi() {
  static HeadlessUi headless;
  return InstalledUi() ? *InstalledUi() : headless;
}

Ui* SetUi(Ui* ui) { return std::exchange(InstalledUi(), ui); }

}  // namespace fw
