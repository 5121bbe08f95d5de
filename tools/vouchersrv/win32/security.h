// Windows only: the server process's COM security. Calls below packet
// integrity are refused, and only the user the server runs as, and the
// system, may call it.
#pragma once

#include <windows.h>

#include <vector>

namespace vouchersrv::win32 {

class ProcessSecurity {
 public:
  // Calls CoInitializeSecurity once for the process; the descriptor it is
  // given lives as long as this object.
  HRESULT Initialize();

 private:
  std::vector<BYTE> user_, system_, acl_;
  SECURITY_DESCRIPTOR descriptor_{};
};

}  // namespace vouchersrv::win32
