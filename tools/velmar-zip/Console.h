#pragma once

#include <ostream>

namespace velmar::cli {

// Where a command writes: its result to out, messages and progress to err.
struct Console {
  std::ostream& out;
  std::ostream& err;
  // Progress lines are drawn only on a terminal.
  bool errIsTerminal = false;
};

}  // namespace velmar::cli
