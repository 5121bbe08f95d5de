// The voucher transfer screen.
#pragma once

#include "host/Ugnproce.h"

namespace screen {

class TFrmNmWsinc : public host::TFrmFormaProcesos {
 public:
  explicit TFrmNmWsinc(fw::TComponent* owner);
  ~TFrmNmWsinc() override;

  void FormCreate(fw::TObject* sender) override;
};

extern TFrmNmWsinc* FrmNmWsinc;

}  // namespace screen
