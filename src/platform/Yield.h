#pragma once

#include <functional>

namespace velmar {

// Long loops call Yield once per item so that a user interface stays
// responsive. It runs the installed hook; with none installed (the default)
// it does nothing.
void Yield();

// Installs the hook Yield runs; an empty function removes it.
void SetYieldHook(std::function<void()> hook);

}  // namespace velmar
