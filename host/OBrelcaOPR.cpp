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

ServerConnection::~ServerConnection() { Close(); }

void ServerConnection::Open() {
  if (server_) return;
  if (InPlace().activate) server_ = InPlace().activate(*this);
  if (!server_) throw fw::Exception(u"No se puede conectar con el servidor de aplicaciones " + ServerName);
}

fw::AutomationObject& ServerConnection::DispatchInterface() {
  Open();
  return *server_;
}

ServerConnection* ClientDataset::Connection() const {
  const auto dot = ConnectionName.find(u'.');
  if (dot == String::npos) return nullptr;
  const fw::Component* form = fw::Application().FindComponent(fw::StringView(ConnectionName).substr(0, dot));
  if (!form) return nullptr;
  return dynamic_cast<ServerConnection*>(form->FindComponent(fw::StringView(ConnectionName).substr(dot + 1)));
}

namespace {
std::optional<fw::DateTime> DateIn(const fw::EditBox* box) {
  if (!box) return std::nullopt;
  try {
    return fw::TextToDate(box->Text());
  } catch (const fw::ConversionError&) {
    return std::nullopt;
  }
}
}  // namespace

void TQsFecha::Click() {
  fw::Dispatch(this, [this] {
    auto day = fw::CurrentUi().PickDate(*this, DateIn(DateBox));
    DateText = day ? fw::DateToText(*day) : String(u"Unknown");
    if (OnClick) OnClick(this);
  });
}

}  // namespace host
