// The system's text for an errno value, as a suffix for messages to the user.
#include "platform/SystemError.h"

#include <cstring>

namespace velmar {

std::string ReasonSuffix(int code) {
  if (code == 0) return {};
  return std::string(": ") + std::strerror(code);
}

}  // namespace velmar
