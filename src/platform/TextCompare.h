#pragma once

#include <string>
#include <string_view>

namespace velmar {

// Names, keys and name endings compare without regard to letter case. Both
// work on UTF-8 with Unicode simple case folding; a byte that is not part of
// valid UTF-8 stands for itself and matches only the same byte.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The case-folded form, for keys of tables looked up without regard to case.
// Bytes that are not valid UTF-8 are copied unchanged.
std::string FoldCase(std::string_view utf8);

}  // namespace velmar
