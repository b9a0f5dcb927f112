// The system's own words for a failed call, for messages that reach the user.
#pragma once

#include <string>

namespace velmar {

// ": " followed by the system's text for the errno value code (for example
// ": No space left on device"); empty for 0.
std::string ReasonSuffix(int code);

}  // namespace velmar
