#include "framework/forms.h"

#include "framework/exception.h"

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
Ui*& OverrideUi() {
  static Ui* ui = nullptr;
  return ui;
}
}  // namespace

Ui& CurrentUi() { return OverrideUi() ? *OverrideUi() : PlatformUi(); }
void SetUi(Ui* ui) { OverrideUi() = ui; }

}  // namespace fw
