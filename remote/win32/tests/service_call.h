// Windows only: the voucher service's call as the screen makes it, straight
// on the COM layer's automation object, for the tests of the COM layer.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "framework/automation.h"
#include "remote/voucher_service.h"

namespace remote::win32::tests {

// What the server answered: its result, the response as read, its error
// text.
struct Answer {
  std::int32_t result = -1;
  fw::Variant response;
  fw::String error;
  fw::String Log() const { return response.Element(0).AsText(); }
};

// The service's arguments by any method's name. Checks that one argument
// comes back for each, the request's empty.
inline Answer CallService(fw::AutomationObject& server, fw::StringView method, fw::VariantArray request,
                          std::size_t leading = 1, std::any tag = {}) {
  fw::Reply reply = server.Invoke(method, remote::ServiceArguments(std::move(request), leading), std::move(tag));
  if (reply.arguments.size() != 3) throw std::logic_error("not one argument back for each argument");
  EXPECT_TRUE(reply.arguments[0].IsEmpty()) << "an argument read back for nothing was read";
  EXPECT_EQ(reply.result.Type(), fw::VariantType::Integer);
  EXPECT_EQ(reply.arguments[2].Type(), fw::VariantType::String);
  return {reply.result.AsInteger(), std::move(reply.arguments[1]), reply.arguments[2].AsText()};
}

}  // namespace remote::win32::tests
