// What the plug-in uses from the host's component package: the DCOM
// connection, the client dataset, the date-picker button and the
// query-by-example component.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/automation.h"
#include "framework/fields.h"
#include "framework/strings.h"

namespace host {

using fw::String;

class ServerConnection;

// Makes the connection's server object; the connection outlives it. The
// program puts the platform's in place at start (COM on Windows), with the
// release of what it set up, which the stop runs once the form is freed;
// tests put in a server of their own. Without one no server can be reached.
using ServerActivator = std::function<std::shared_ptr<fw::AutomationObject>(const ServerConnection&)>;
using ServerRelease = std::function<void()>;
void SetServerActivator(ServerActivator activator, ServerRelease release = {});
// Runs the release that came with the activator in place.
void ReleaseServers();

// The connection to the remote application server: its settings are the
// published properties (ServerGUID, ServerName, Machine, BusyDelayMs)
// and its event OnLateAnswer.
class ServerConnection : public fw::Component, public fw::ConnectionSettings {
 public:
  using Component::Component;
  ~ServerConnection() override;

  bool Connected() const { return server_ != nullptr; }
  // Opens the connection when it is not open yet; raises Exception when the
  // server cannot be reached.
  void Open();
  void Close() { server_.reset(); }
  // The server's dispatch interface, opening the connection when needed.
  fw::AutomationObject& DispatchInterface();
  // A call given up whose answer has not come, on the open connection.
  std::optional<fw::CallStillOut> StillOut() const { return server_ ? server_->StillOut() : std::nullopt; }

 private:
  std::shared_ptr<fw::AutomationObject> server_;
};

enum class FieldType { String, DateTime, Integer16, Integer32, Double };

struct FieldDefinition {
  String name;
  FieldType type;
  int size = 0;
  bool required = false;
  bool fixedLength = false;
};

// The host's client dataset, reached through the connection's provider.
class ClientDataset : public fw::Component {
 public:
  using Component::Component;
  String Command;
  fw::StringList SQL;
  String Provider;
  String MainTable;
  bool AuditFields = false;
  int Company = 0;
  bool StoreDefs = false;
  std::vector<FieldDefinition> FieldDefinitions;
  // The remote server, named in the description as form.component. It is
  // looked up by that name among the application's forms, so the link holds
  // from the moment the form exists and ends when the form is freed.
  String ConnectionName;
  ServerConnection* Connection() const;
  bool Active() const { return false; }
};

// Date-picker button: a click lets the user pick a day, starting from the
// date in DateBox when it holds one (today otherwise); then its click event
// runs with DateText holding the picked date in the short date format, or
// "Unknown" when the picker was closed without one. Like every flat button
// it never takes the focus; from the keyboard, F4 or Alt+Down in DateBox
// opens it, as in a date field.
class TQsFecha : public fw::FlatButton {
 public:
  explicit TQsFecha(fw::Component* owner) : FlatButton(owner) {
    Picture = u"calendar";
    SetAccessibleName(u"Fecha");
  }
  String DateText;
  // The box whose date the picker starts from; none: today.
  fw::EditBox* DateBox = nullptr;
  fw::EditBox* Box() const override { return DateBox; }
  void Click() override;
};

// Query by example over a dataset; the process form hands it its dataset.
class TQSDBQbe : public fw::Component {
 public:
  using Component::Component;
  bool Visible = true;
  void SetDataset(ClientDataset* dataset) { dataset_ = dataset; }
  ClientDataset* Dataset() const { return dataset_; }

 private:
  ClientDataset* dataset_ = nullptr;
};

}  // namespace host
