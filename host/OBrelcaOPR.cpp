#include "host/OBrelcaOPR.h"

#include "framework/exception.h"
#include "framework/forms.h"

namespace host {

namespace {
struct Servers {
  ServerActivator activate;
  ServerRelease release;
};
Servers& InPlace() {
  static Servers servers;
  return servers;
}
}  // namespace

void SetServerActivator(ServerActivator activator, ServerRelease release) {
  InPlace() = {std::move(activator), std::move(release)};
}

void ReleaseServers() {
  if (InPlace().release) InPlace().release();
}

TDCOMConnection::~TDCOMConnection() { Close(); }

void TDCOMConnection::Open() {
  if (server_) return;
  if (InPlace().activate) server_ = InPlace().activate(*this);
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
