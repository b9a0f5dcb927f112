// Small in-memory archives around fuzzer input, for the targets that feed one
// field or one member's bytes to the package through its reading path.
#pragma once

#include <string>
#include <vector>

#include "support/ZipFixture.h"

namespace velmar::fuzzing {

// Opens the archive made of members read-only (merging AppleDouble companions)
// and exercises it; entries may first be switched to MacBinary I detection.
enum class MacBinaryOne { kIgnore, kDetect };
void exerciseMembers(const std::vector<testing::FixtureMember>& members, MacBinaryOne macBinaryOne);

}  // namespace velmar::fuzzing
