// The framework's error classes. Event dispatch hands anything derived from
// Exception to the default error handler, which shows its message.
#pragma once

#include <exception>
#include <string>

#include "framework/text.h"

namespace fw {

class Exception : public std::exception {
 public:
  explicit Exception(String message);
  const String& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  String message_;
  std::string utf8_;
};

// A text that does not convert to the value asked for.
class ConversionError : public Exception {
 public:
  using Exception::Exception;
};

// The message of whatever was thrown, for the places that must not let a C++
// exception pass (exports, window procedures).
String MessageOf(const std::exception_ptr& error);

}  // namespace fw
