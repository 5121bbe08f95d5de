#include "framework/forms.h"

#include <utility>

#include "framework/exception.h"
#include "framework/headless_ui.h"
#include "framework/reading_order.h"

namespace fw {

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

TCustomForm::~TCustomForm() {
  DestroyComponents();
  activeControl_ = nullptr;
}

THandle TCustomForm::Handle() {
  if (!handle_) handle_ = CurrentUi().CreateFormWindow(*this);
  return handle_;
}

void TCustomForm::SetActiveControl(TWinControl* c) { activeControl_ = c; }

namespace {

void CollectTabStops(const TWinControl& parent, std::vector<TWinControl*>& out) {
  std::vector<TControl*> children;
  if (auto* pages = dynamic_cast<const TPageControl*>(&parent)) {
    if (pages->ActivePage()) children.push_back(pages->ActivePage());
  } else {
    for (int i = 0; i < parent.ControlCount(); ++i) children.push_back(parent.Controls(i));
  }
  for (TControl* c : ReadingOrder(std::move(children))) {
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w || !w->Visible() || !w->Enabled()) continue;
    if (w->ControlCount() > 0 || dynamic_cast<TPageControl*>(w)) {
      CollectTabStops(*w, out);
    } else if (w->TabStop()) {
      out.push_back(w);
    }
  }
}

}  // namespace

std::vector<TWinControl*> TCustomForm::TabOrder() const {
  std::vector<TWinControl*> order;
  CollectTabStops(*this, order);
  return order;
}

TWinControl* TCustomForm::FirstField() const {
  const std::vector<TWinControl*> order = TabOrder();
  for (TWinControl* c : order) {
    if (auto* e = dynamic_cast<TEdit*>(c); e && !e->ReadOnly()) return c;
    if (dynamic_cast<TComboBox*>(c)) return c;
  }
  return order.empty() ? nullptr : order.front();
}

void TCustomForm::ControlDestroyed(TControl* c) {
  if (activeControl_ == c) activeControl_ = nullptr;
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::Close() {
  if (OnClose) Dispatch(this, [&] { OnClose(this); });
  SetVisible(false);
}

TApplication& Application() {
  static TApplication* app = new TApplication();  // lives as long as the module
  return *app;
}

void TApplication::HandleException(TObject*, std::exception_ptr error) noexcept {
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
