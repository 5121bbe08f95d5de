/*
 * Limits who may call into the process by building an access list of two SIDs, the token's user
 * and the local system, and handing it to COM. The descriptor only points at the SIDs and the
 * list, so these live in members. COM must already be initialized on the thread, and a failure at
 * an earlier step returns before CoInitializeSecurity.
 */
#include "tools/vouchersrv/win32/security.h"

#include <objbase.h>

#include "tools/vouchersrv/win32/system.h"

namespace vouchersrv::win32 {

namespace {

constexpr DWORD kExecute = COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL | COM_RIGHTS_EXECUTE_REMOTE;

HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError()); }

}  // namespace

HRESULT ProcessSecurity::Initialize() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return LastError();
  const Handle token(opened);
  DWORD size = 0;
  // This call is expected to fail: it only reports the size needed, and a size still 0 is caught
  // below.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> info(size);
  if (!size || !GetTokenInformation(token.get(), TokenUser, info.data(), size, &size)) return LastError();
  const PSID tokenUser = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  // The SID lies inside info, which is gone on return, so its bytes are copied.
  user_.assign(static_cast<const BYTE*>(tokenUser), static_cast<const BYTE*>(tokenUser) + GetLengthSid(tokenUser));

  DWORD systemSize = SECURITY_MAX_SID_SIZE;
  system_.resize(systemSize);
  if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system_.data(), &systemSize)) return LastError();

  const PSID sids[] = {user_.data(), system_.data()};
  DWORD aclSize = sizeof(ACL);
  // SidStart, the ACE's last DWORD, is already the start of the SID, so it is subtracted: the
  // system's 12-byte SID takes 12 - 4 + 12 = 20 bytes.
  for (PSID sid : sids) aclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  acl_.assign(aclSize, 0);
  const PACL acl = reinterpret_cast<PACL>(acl_.data());
  if (!InitializeAcl(acl, aclSize, ACL_REVISION)) return LastError();
  for (PSID sid : sids)
    if (!AddAccessAllowedAce(acl, ACL_REVISION, kExecute, sid)) return LastError();

  // COM wants the descriptor in absolute form, with its owner and group set.
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor_, user_.data(), FALSE) ||
      !SetSecurityDescriptorGroup(&descriptor_, user_.data(), FALSE) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE))
    return LastError();
  // EOAC_NONE makes COM read the first argument as a security descriptor, not as an AppID or an
  // IAccessControl.
  return CoInitializeSecurity(&descriptor_, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_INTEGRITY,
                              RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr);
}

}  // namespace vouchersrv::win32
