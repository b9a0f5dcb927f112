// Reading the command line: the command, options anywhere after it, the count of arguments, and the request for help.
#include "CommandLine.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace velmar::cli {

namespace {

using Action = ParsedCommandLine::Action;

// parse applies this only to the arguments before the first "--", so a "-h" after it stays an
// ordinary argument.
bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// The result keeps its default action, UsageError, so only the message has to be set.
ParsedCommandLine usageError(std::string message) {
  ParsedCommandLine result;
  result.error = std::move(message);
  return result;
}

// An option must be in the global table and also in this command's list, so "--json" given to tree
// is reported as unknown for tree.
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
  // Four cases: "--json=1" is refused because a flag takes no value; "--encoding=cp437" takes the
  // text after '='; "--encoding cp437" consumes the next argument; a trailing "--encoding" is
  // missing its value. An empty value from "--encoding=" still reaches apply, which decides.
  if (option->valueName.empty()) {
    if (equals != std::string::npos) return "option " + name + " takes no value";
  } else if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
  } else if (index + 1 < args.size()) {
    // index is advanced through the reference, so parse's loop skips the value; the value is taken
    // even when it starts with '-'.
    value = args[++index];
  } else {
    return "option " + name + " needs a value (" + std::string(option->valueName) + ")";
  }
  if (!option->apply(invocation, value)) return "option " + name + " does not accept '" + value + "'";
  return std::nullopt;
}

bool isRepeated(std::string_view argument) { return argument.ends_with("..."); }
bool isOptional(std::string_view argument) { return argument.starts_with('['); }

// "PATH" for "PATH..." and "[TEXT]", as messages name them.
std::string bareName(std::string_view argument) {
  // "PATH..." becomes "PATH" and "[TEXT]" becomes "TEXT".
  if (isRepeated(argument)) argument.remove_suffix(3);
  if (isOptional(argument)) argument = argument.substr(1, argument.size() - 2);
  return std::string(argument);
}

std::optional<std::string> checkArgumentCount(const CommandSpec& command, const std::vector<std::string>& given) {
  const std::vector<std::string_view>& names = command.arguments;
  const bool lastOptional = !names.empty() && isOptional(names.back());
  // comment ARCHIVE [TEXT] needs at least 1 argument; add ARCHIVE PATH... needs 2, so a repeated
  // last name still needs one value.
  const std::size_t least = names.size() - (lastOptional ? 1 : 0);
  if (given.size() < least) {
    // Here given.size() is less than least, which is at most names.size(), so the index is valid;
    // it names the first missing argument, e.g. "missing PATH for add".
    return "missing " + bareName(names[given.size()]) + " for " + std::string(command.name);
  }
  const bool unbounded = !names.empty() && isRepeated(names.back());
  // Only a repeated last name lifts the upper bound: comment with three arguments reports the
  // third as unexpected.
  if (!unbounded && given.size() > names.size()) return "unexpected argument '" + given[names.size()] + "'";
  return std::nullopt;
}

}  // namespace

ParsedCommandLine CommandLine::parse(const std::vector<std::string>& args) {
  // Help is looked for only before the first "--" and before the command is checked, so both
  // "velmar-zip -h" and "velmar-zip bogus --help" give the usage text.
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
  // The count is checked only after every option is read, because options may stand between
  // positional arguments.
  if (auto error = checkArgumentCount(*command, result.invocation.arguments)) return usageError(*error);
  result.action = Action::Run;
  result.command = command;
  return result;
}

}  // namespace velmar::cli
