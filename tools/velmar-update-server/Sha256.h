#pragma once

#include <string>

namespace velmar::demo {

// The SHA-256 of a file in lower-case hex; empty when it cannot be read.
std::string Sha256OfFile(const std::string& path);

}  // namespace velmar::demo
