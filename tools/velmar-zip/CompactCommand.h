#pragma once

#include "Console.h"
#include "Invocation.h"

namespace velmar::cli {

// velmar-zip compact ARCHIVE: moves the members together over unused bytes.
class CompactCommand {
 public:
  static int run(const Invocation& invocation, Console& console);
};

}  // namespace velmar::cli
