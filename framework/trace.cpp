#include "framework/trace.h"

#include <utility>

namespace fw {

namespace {
TraceSink& InPlace() {
  static TraceSink sink;
  return sink;
}
}  // namespace

TraceSink SetTraceSink(TraceSink sink) { return std::exchange(InPlace(), std::move(sink)); }

void Trace(const String& line) noexcept {
  try {
    if (InPlace()) InPlace()(line);
  } catch (...) {
  }
}

}  // namespace fw
