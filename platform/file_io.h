// What the portable file logic (platform/files.cpp) needs of each platform:
// whole-file bytes, files to write, a replace, one folder, and the ANSI code
// page. One file per platform implements it (posix/, win32/). Nothing here
// raises: a failure comes back with the platform's text for it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "framework/text.h"

namespace os::io {

using fw::String;
using fw::StringView;

struct Failure {
  // Another program holds the file, or the rights forbid this step: a plain
  // rewrite of the file may still work.
  bool blocked = false;
  String text;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Write(const char* data, std::size_t size, Failure& failure) = 0;
  // Ends the file where the writing stopped and closes it.
  virtual bool Close(Failure& failure) = 0;
};

// A new file, or the old one emptied, that nobody else may open meanwhile.
std::unique_ptr<OutputFile> CreateAlone(StringView path, Failure& failure);
// The file written over from its start while others may read and write it,
// as a viewer that follows the file does; made when missing.
std::unique_ptr<OutputFile> OpenToRewrite(StringView path, Failure& failure);

// The file's bytes, or its first atMost of them: the read stops there. Others
// may write, rename or delete the file meanwhile.
bool ReadWhole(StringView path, std::string& bytes, Failure& failure, std::size_t atMost = std::string::npos);

// False when the file exists and replacing it would be refused (held open
// without leave to delete it, or no right to); a guess that may be wrong by
// the time of the replace.
bool MayReplace(StringView path);
// Moves source over target in one step; target keeps its old content when
// this fails.
bool Replace(StringView source, StringView target, Failure& failure);

// Makes one folder; true also when it is there already.
bool MakeFolder(StringView path);

// Tells apart the temporary files of processes that save the same file.
String ProcessTag();

// The ANSI code page: what cannot be represented becomes the platform's
// replacement.
void AppendAnsi(StringView text, std::string& bytes);
String FromAnsi(std::string_view bytes);

}  // namespace os::io
