// The one place that sees both tables: the server's reading of the contract
// against the plug-in's (its request kinds' rows), element by element. A difference is a misreading
// on one side, which the end-to-end tests would show only as a refusal.
#include <gtest/gtest.h>

#include "remote/voucher_service.h"
#include "screen/request_kinds.h"
#include "tools/vouchersrv/contract.h"

namespace {

using remote::RequestKind;
using vouchersrv::ElementType;
using vouchersrv::Method;

ElementType Of(fw::VariantType t) {
  switch (t) {
    case fw::VariantType::Integer: return ElementType::Integer;
    case fw::VariantType::Double: return ElementType::Double;
    case fw::VariantType::Date: return ElementType::Date;
    case fw::VariantType::String: return ElementType::Text;
    default: return ElementType::Other;
  }
}

TEST(Contract, TheServersTableIsThePlugInsElementByElement) {
  struct Case {
    RequestKind kind;
    Method method;
    bool insert;
  };
  const Case cases[] = {
      {RequestKind::InsertarContable, Method::Procesar, true},
      {RequestKind::AnularContable, Method::Procesar, false},
      {RequestKind::InsertarCxP, Method::ProcesarCXP, true},
      {RequestKind::AnularCxP, Method::ProcesarCXP, false},
      {RequestKind::InsertarPresup, Method::ProcesarPresup, true},
      {RequestKind::AnularPresup, Method::ProcesarPresup, false},
  };
  for (const Case& c : cases) {
    const std::string name(vouchersrv::MethodName(c.method));
    SCOPED_TRACE(name + (c.insert ? " post" : " cancel"));
    EXPECT_EQ(fw::ToUtf8(remote::MethodOf(c.kind)), name);
    const auto plugin = screen::LayoutOf(c.kind);
    const auto server = vouchersrv::LayoutOf(c.method, c.insert);
    ASSERT_EQ(server.size(), plugin.size());
    for (std::size_t i = 0; i < plugin.size(); ++i) EXPECT_EQ(server[i], Of(plugin[i])) << "element " << i;
  }
}

}  // namespace
