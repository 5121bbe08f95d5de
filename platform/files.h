// The portable half of the file operations of platform/os.h, shared by both
// platforms; what it needs of each is platform/file_io.h.
#pragma once

#include <vector>

#include "framework/text.h"

namespace os {

// The folders that make up the path, from the first one below its root to
// the path itself, each as its own text: the levels CreateFolders makes. The
// root (a drive, "\\server\share", "\\?\C:", "\\?\UNC\server\share") is
// none of them, and a doubled separator separates once.
std::vector<fw::String> FolderLevels(fw::StringView path);

}  // namespace os
