// Calling plug-in exports as a host does (host_thunk.S).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

extern "C" {
struct VzOutcome {
  std::uint32_t result;
  std::int32_t stackDelta;
  std::uint32_t code;   // the structured exception's code; 0 when none
  std::uint32_t info0;  // its first two parameters
  std::uint32_t info1;
  std::uint32_t ebx, esi, edi;  // the callee-saved registers after the call
};
int vz_host_call(const void* fn, const std::uint32_t* args, int count, VzOutcome* out, int registerConvention);
}

namespace entry::win32::tests {

enum class Conv { Register, Stdcall };

struct Call {
  bool returned = false;
  VzOutcome out{};
  // The registers the callee must keep came back as they went in.
  bool RegistersKept() const { return out.ebx == 0x5EB05EB0 && out.esi == 0x5E515E51 && out.edi == 0x5ED15ED1; }
  const wchar_t* Message() const { return reinterpret_cast<const wchar_t*>(out.info0); }
};

template <class Fn>
Call CallAsHost(Conv conv, Fn fn, std::initializer_list<std::uintptr_t> args) {
  std::vector<std::uint32_t> a;
  for (auto v : args) a.push_back(static_cast<std::uint32_t>(v));
  const int count = static_cast<int>(a.size());
  while (a.size() < 3) a.push_back(0);
  Call c;
  c.returned = vz_host_call(reinterpret_cast<const void*>(fn), a.data(), count, &c.out,
                            conv == Conv::Register ? 1 : 0) != 0;
  if (c.returned) c.out.code = 0;
  return c;
}

}  // namespace entry::win32::tests
