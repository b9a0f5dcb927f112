#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Console.h"
#include "Invocation.h"

namespace velmar::cli {

struct OptionSpec {
  std::string_view name;       // "--json"
  std::string_view valueName;  // empty for a flag
  std::string_view description;
  // Stores the option in the invocation; false when the value is not accepted.
  bool (*apply)(Invocation& invocation, const std::string& value);
};

struct CommandSpec {
  std::string_view name;
  std::vector<std::string_view> options;    // names of the options it accepts
  // Names of its positional arguments. Only the last may be "NAME..." (one or
  // more) or "[NAME]" (may be left out).
  std::vector<std::string_view> arguments;
  std::string_view description;
  // Returns the exit code.
  int (*run)(const Invocation& invocation, Console& console);
};

// The commands and options of velmar-zip. A new command is one more row.
class CommandTable {
 public:
  static const std::vector<CommandSpec>& commands();
  static const std::vector<OptionSpec>& options();
  // Null when there is no such command or option.
  static const CommandSpec* findCommand(std::string_view name);
  static const OptionSpec* findOption(std::string_view name);
  // The --help text, built from the table so it always matches it.
  static std::string usage();
};

}  // namespace velmar::cli
