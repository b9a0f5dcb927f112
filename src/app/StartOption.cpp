// A start setting taken from the arguments, else from the environment, else a fallback.
#include "app/StartOption.h"

#include <cstdlib>

namespace velmar {

std::string StartOption(const std::vector<std::string>& arguments, const char* option, const char* variable,
                        const std::string& fallback) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == option) return arguments[i + 1];
  }
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') return value;
  return fallback;
}

}  // namespace velmar
