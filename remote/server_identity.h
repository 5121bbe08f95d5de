// The fixed identity of the remote servers, stored at every start and handed
// out by the identity queries.
#pragma once

namespace remote {

// The voucher application server (the connection component's server).
inline constexpr char16_t kServerGUID[] = u"{538CBE9B-1998-45B9-A22A-4F341913146F}";
inline constexpr char16_t kServerName[] = u"QNmWsinc.QNmWsincDmr";
// The second server component.
inline constexpr char16_t kServerGUIDNet[] = u"{A7145E4F-972F-4E7A-8D81-A3D9740C2525}";
inline constexpr char16_t kServerNameNet[] = u"QNmWsincBD.QNmWsinc";
inline constexpr char16_t kPublicKeyToken[] = u"eacf0399cba7154a";

}  // namespace remote
