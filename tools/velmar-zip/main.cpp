// velmar-zip: the command-line face of the Velmar ZIP package.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "CommandSupport.h"

int main(int argc, char** argv) {
  using namespace velmar::cli;
  // argv + 1 skips the program name; with no arguments the vector is empty.
  const ParsedCommandLine parsed = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
  // The third field records whether stderr is a terminal.
  Console console{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
  switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
      std::cout << CommandTable::usage();
      return 0;
    case ParsedCommandLine::Action::UsageError:
      reportFailure(console, parsed.error);
      std::cerr << CommandTable::usage();
      // Usage errors exit with 2, apart from 1 for failures. The usage text goes to stderr here
      // but to stdout for help.
      return 2;
    case ParsedCommandLine::Action::Run:
      break;
  }
  // Any std::exception from a command is reported as an internal error with exit code 1.
  try {
    return parsed.command->run(parsed.invocation, console);
  } catch (const std::exception& error) {
    reportFailure(console, std::string("internal error: ") + error.what());
    return 1;
  }
}
