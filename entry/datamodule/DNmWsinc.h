// The data module: the placeholder dataset and the developer log.
#pragma once

#include "framework/forms.h"
#include "host/OBrelcaOPR.h"

namespace diagnostics {
class TrzDevLog;
}

namespace entry {

class TDtmNmWsinc : public fw::TDataModule {
 public:
  explicit TDtmNmWsinc(fw::Component* owner);
  ~TDtmNmWsinc() override;

  void DataModuleCreate(fw::Object* sender);

  host::ClientDataset* QryNulo;
  diagnostics::TrzDevLog* grzDevLog = nullptr;
};

extern TDtmNmWsinc* DtmNmWsinc;

}  // namespace entry
