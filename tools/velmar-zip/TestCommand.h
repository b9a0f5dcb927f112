#pragma once

#include "Console.h"
#include "Invocation.h"

namespace velmar::cli {

// velmar-zip test [--scan] [--encoding NAME] ARCHIVE: verifies every member; the
// failures are the command's output, so they go to stdout.
class TestCommand {
 public:
  static int run(const Invocation& invocation, Console& console);
};

}  // namespace velmar::cli
