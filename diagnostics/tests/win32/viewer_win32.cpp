// Windows: the viewer's handle, shared for reading and writing only.
#include <windows.h>

#include "diagnostics/tests/viewer.h"
#include "platform/win32/owners.h"
#include "platform/win32/wide.h"

namespace diagnostics::tests {

struct Viewer::Hold {
  os::win32::UniqueFile file;
};

Viewer::Viewer(const fw::String& path)
    : hold_(new Hold{os::win32::UniqueFile(CreateFileW(os::win32::Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))}) {}
Viewer::~Viewer() = default;

bool Viewer::Holding() const { return static_cast<bool>(hold_->file); }

std::string Viewer::Read() const {
  std::string bytes;
  SetFilePointer(hold_->file.get(), 0, nullptr, FILE_BEGIN);
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(hold_->file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  return bytes;
}

}  // namespace diagnostics::tests
