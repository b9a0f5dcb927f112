#pragma once

#include <stdexcept>
#include <string>

namespace velmar {

// Misuse of an interface (a stream used before Open, entry access before a
// directory was read). Public archive operations catch it at their boundary.
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An index or offset outside the valid range.
class OutOfBoundsError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

// A buffer of the requested size could not be allocated.
class OutOfMemoryError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

// Data in a form the component cannot handle.
class UnsupportedFormatError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

}  // namespace velmar
