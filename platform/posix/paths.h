// POSIX only: a Windows path as the file system here reads it (backslashes
// become slashes, doubled separators one).
#pragma once

#include <string>

#include "framework/text.h"

namespace os {
std::string PosixPath(fw::StringView windowsPath);
}
