#pragma once

#include <stdexcept>

#include "platform/runtime/ansi_string.h"

// The root of the program's own errors. The message is Windows-1251 text meant for the user;
// the application's exception display shows it as it stands.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const AnsiString& message) : std::runtime_error(message) {}
  AnsiString Message() const { return what(); }
};

// A text that is not a number, or a number that does not fit where it must go.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened, read or written.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// A text longer than the slot that must hold it.
class ETextError : public Exception {
 public:
  using Exception::Exception;
};

// Data that cannot be held in the computer's memory.
class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
};
