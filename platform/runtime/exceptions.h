// The run time's exceptions. Each carries the exact text a user is shown.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

// A text that is not a number, or not one the program can use.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A failed file operation, with the run time's error code.
class EInOutError : public Exception {
 public:
  EInOutError(int code, std::string message) : Exception(std::move(message)), ErrorCode(code) {}

  int ErrorCode;
};
