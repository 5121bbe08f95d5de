// POSIX only: what the native build cannot see of a Windows desktop, set by
// tests.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "framework/text.h"

namespace os::posix {

// Top-level windows (class, title) that TopLevelWindowExists finds.
void SetTopLevelWindows(std::vector<std::pair<fw::String, fw::String>> windows);
// The command line CommandLineArgument reads; nullopt restores the process's.
void SetCommandLine(std::optional<std::vector<fw::String>> args);
// Every file OpenWithAssociatedProgram was asked to open, in order.
std::vector<fw::String>& OpenedFiles();
// The file refuses to be replaced, as a file that a log viewer holds open
// does on Windows, until AllowReplace. seenBeforehand false: the viewer
// comes between the check and the replace, so only the replace fails.
void RefuseReplace(const fw::String& path, bool seenBeforehand = true);
void AllowReplace(const fw::String& path);

}  // namespace os::posix
