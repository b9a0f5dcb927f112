#pragma once

#include <string>
#include <vector>

namespace velmar {

// A setting the installer takes at start: "OPTION VALUE" among the arguments,
// else the environment variable of that name when it is not empty, else fallback.
std::string StartOption(const std::vector<std::string>& arguments, const char* option, const char* variable,
                        const std::string& fallback);

}  // namespace velmar
