#pragma once

#include <string>
#include <vector>

#include "CommandTable.h"
#include "Invocation.h"

namespace velmar::cli {

// The outcome of reading the command line.
struct ParsedCommandLine {
  enum class Action { Run, Help, UsageError };

  Action action = Action::UsageError;
  const CommandSpec* command = nullptr;  // set for Run
  Invocation invocation;
  std::string error;  // set for UsageError
};

// Reads "COMMAND [OPTIONS] ARGUMENTS": options may stand anywhere after the
// command, as "--name value" or "--name=value"; "--" ends them. --help or -h
// anywhere asks for the usage text.
class CommandLine {
 public:
  // args without the program name.
  static ParsedCommandLine parse(const std::vector<std::string>& args);
};

}  // namespace velmar::cli
