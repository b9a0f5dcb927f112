#include "CommandLine.h"

#include <algorithm>
#include <optional>

namespace velmar::cli {

namespace {

using Action = ParsedCommandLine::Action;

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

ParsedCommandLine usageError(std::string message) {
  ParsedCommandLine result;
  result.error = std::move(message);
  return result;
}

bool accepts(const CommandSpec& command, std::string_view option) {
  return std::find(command.options.begin(), command.options.end(), option) != command.options.end();
}

// Applies the option args[index] (and its value, which may be the next
// argument); returns an error message, or nothing when it was accepted.
std::optional<std::string> applyOption(const CommandSpec& command, const std::vector<std::string>& args,
                                       std::size_t& index, Invocation& invocation) {
  const std::string& arg = args[index];
  const std::size_t equals = arg.find('=');
  const std::string name = arg.substr(0, equals);
  const OptionSpec* option = CommandTable::findOption(name);
  if (option == nullptr || !accepts(command, name)) {
    return "unknown option '" + name + "' for " + std::string(command.name);
  }
  std::string value;
  if (option->valueName.empty()) {
    if (equals != std::string::npos) return "option " + name + " takes no value";
  } else if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
  } else if (index + 1 < args.size()) {
    value = args[++index];
  } else {
    return "option " + name + " needs a value (" + std::string(option->valueName) + ")";
  }
  if (!option->apply(invocation, value)) return "option " + name + " does not accept '" + value + "'";
  return std::nullopt;
}

}  // namespace

ParsedCommandLine CommandLine::parse(const std::vector<std::string>& args) {
  const auto endOfOptions = std::find(args.begin(), args.end(), "--");
  if (std::any_of(args.begin(), endOfOptions, isHelp)) {
    ParsedCommandLine help;
    help.action = Action::Help;
    return help;
  }
  if (args.empty()) return usageError("missing command");
  const CommandSpec* command = CommandTable::findCommand(args[0]);
  if (command == nullptr) return usageError("unknown command '" + args[0] + "'");

  ParsedCommandLine result;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (auto error = applyOption(*command, args, i, result.invocation)) return usageError(*error);
    } else {
      result.invocation.arguments.push_back(arg);
    }
  }
  const std::size_t expected = command->arguments.size();
  const std::size_t given = result.invocation.arguments.size();
  if (given < expected) {
    return usageError("missing " + std::string(command->arguments[given]) + " for " + std::string(command->name));
  }
  if (given > expected) return usageError("unexpected argument '" + result.invocation.arguments[expected] + "'");
  result.action = Action::Run;
  result.command = command;
  return result;
}

}  // namespace velmar::cli
