#include "host/OBrelcaOPR.h"

#include "framework/exception.h"
#include "framework/forms.h"

namespace host {

namespace {
ServerActivator& Activator() {
  static ServerActivator activator;
  return activator;
}
}  // namespace

void SetServerActivator(ServerActivator activator) { Activator() = std::move(activator); }

TDCOMConnection::~TDCOMConnection() { Close(); }

void TDCOMConnection::Open() {
  if (server_) return;
  server_ = Activator() ? Activator()(*this) : PlatformActivateServer(*this);
  if (!server_) throw fw::Exception(u"No se puede conectar con el servidor de aplicaciones " + ServerName);
}

fw::AutomationObject& TDCOMConnection::AppServer() {
  Open();
  return *server_;
}

TDCOMConnection* TClientDataSet::RemoteServer() const {
  const auto dot = RemoteServerName.find(u'.');
  if (dot == String::npos) return nullptr;
  const fw::TComponent* form = fw::Application().FindComponent(fw::StringView(RemoteServerName).substr(0, dot));
  if (!form) return nullptr;
  return dynamic_cast<TDCOMConnection*>(form->FindComponent(fw::StringView(RemoteServerName).substr(dot + 1)));
}

namespace {
std::optional<fw::TDateTime> DateIn(const fw::TEdit* box) {
  if (!box) return std::nullopt;
  try {
    return fw::StrToDate(box->Text());
  } catch (const fw::EConvertError&) {
    return std::nullopt;
  }
}
}  // namespace

void TQsFecha::Click() {
  fw::Dispatch(this, [this] {
    auto day = fw::CurrentUi().PickDate(*this, DateIn(Caja));
    Fecha = day ? fw::DateToStr(*day) : String(u"Unknown");
    if (OnClick) OnClick(this);
  });
}

}  // namespace host
