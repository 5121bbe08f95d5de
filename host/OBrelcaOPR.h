// What the plug-in uses from the host's component package: the DCOM
// connection, the client dataset, the date-picker button and the
// query-by-example component.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/automation.h"
#include "framework/controls.h"
#include "framework/strings.h"

namespace host {

using fw::String;

class TDCOMConnection;

// Makes the connection's server object. The platform's own (COM on Windows)
// is put in place at start; tests put in a server of their own.
using ServerActivator = std::function<std::shared_ptr<fw::AutomationObject>(const TDCOMConnection&)>;
void SetServerActivator(ServerActivator activator);  // empty: the platform's own

// The platform's activator (COM on Windows; natively none can be reached),
// and the release of what it set up, run at stop after the form is freed.
// The connection outlives the object it activates.
std::shared_ptr<fw::AutomationObject> PlatformActivateServer(const TDCOMConnection& connection);
void PlatformReleaseServers();

// The connection to the remote application server.
class TDCOMConnection : public fw::TComponent {
 public:
  using TComponent::TComponent;
  ~TDCOMConnection() override;

  String ServerGUID;    // class identifier, registry format
  String ServerName;    // ProgID
  String ComputerName;  // empty: this machine
  // How long a call waits before the person is offered to stop waiting, and
  // again after each choice to go on.
  unsigned BusyDelayMs = 8000;
  // Lines for the developer log (what the connection could not secure);
  // the product wires it, empty: nowhere.
  std::function<void(const String&)> OnTrace;

  bool Connected() const { return server_ != nullptr; }
  // Opens the connection when it is not open yet; raises Exception when the
  // server cannot be reached.
  void Open();
  void Close() { server_.reset(); }
  // The server's dispatch interface, opening the connection when needed.
  fw::AutomationObject& AppServer();

 private:
  std::shared_ptr<fw::AutomationObject> server_;
};

enum class TFieldType { String, DateTime, Smallint, Integer, Float };

struct TFieldDef {
  String name;
  TFieldType type;
  int size = 0;
  bool required = false;
  bool fixedChar = false;
};

// The host's client dataset, reached through the connection's provider.
class TClientDataSet : public fw::TComponent {
 public:
  using TComponent::TComponent;
  String CommandText;
  fw::TStringList SQL;
  String ProviderName;
  String MainTable;
  bool AuditFields = false;
  int Company = 0;
  bool StoreDefs = false;
  std::vector<TFieldDef> FieldDefs;
  // The remote server, named in the description as form.component. It is
  // looked up by that name among the application's forms, so the link holds
  // from the moment the form exists and ends when the form is freed.
  String RemoteServerName;
  TDCOMConnection* RemoteServer() const;
  bool Active() const { return false; }
};

// Date-picker button: a click lets the user pick a day; then its click
// event runs with Fecha holding the picked date in the short date format,
// or "Unknown" when the picker was closed without one.
class TQsFecha : public fw::TSpeedButton {
 public:
  explicit TQsFecha(fw::TComponent* owner) : TSpeedButton(owner) { Glyph = u"calendar"; }
  String Fecha;
  void Click() override;
};

// Query by example over a dataset; the process form hands it its dataset.
class TQSDBQbe : public fw::TComponent {
 public:
  using TComponent::TComponent;
  bool Visible = true;
  void SetDataset(TClientDataSet* dataset) { dataset_ = dataset; }
  TClientDataSet* Dataset() const { return dataset_; }

 private:
  TClientDataSet* dataset_ = nullptr;
};

}  // namespace host
