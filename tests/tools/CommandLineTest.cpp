// Tests of reading velmar-zip's command line: options anywhere, argument counts, help and the usage text.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zip/ZipArchive.h"

namespace velmar::cli {
namespace {

using Action = ParsedCommandLine::Action;

// Each case gives the words that follow the program name and what they should parse to. Every case
// must parse to a run, and the name field labels each failure message.
TEST(CommandLineTest, OptionsMayStandAnywhereAfterTheCommandInBothForms) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> arguments;
    bool json;
    bool scan;
    bool withMacData;
    TextEncoding encoding;
  } cases[] = {
      {"defaults", {"list", "a.zip"}, {"a.zip"}, false, false, true, ZipArchive::EncodedAsUnicode()},
      {"after the argument", {"list", "a.zip", "--json"}, {"a.zip"}, true, false, true,
       ZipArchive::EncodedAsUnicode()},
      {"value with =", {"list", "--encoding=cp437", "a.zip"}, {"a.zip"}, false, false, true,
       ZipArchive::EncodedAsDOSLatinUS()},
      {"value as next word", {"test", "--encoding", "cp1252", "a.zip"}, {"a.zip"}, false, false, true,
       ZipArchive::EncodedAsWinLatin1()},
      {"mac", {"tree", "a.zip", "--encoding", "macroman", "--scan"}, {"a.zip"}, false, true, true,
       ZipArchive::EncodedAsMacDefault()},
      {"two arguments", {"extract", "a.zip", "--no-mac", "out", "--scan"}, {"a.zip", "out"}, false, true, false,
       ZipArchive::EncodedAsUnicode()},
      {"-- ends the options", {"extract", "--", "--json", "-"}, {"--json", "-"}, false, false, true,
       ZipArchive::EncodedAsUnicode()},
  };
  // The expected command is the table's own entry for the first word. Arguments must keep their
  // order once the option words are taken out: "extract a.zip --no-mac out --scan" leaves
  // {"a.zip", "out"}, with scan on and Mac data off.
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = CommandLine::parse(c.args);
    // ASSERT ends the whole test at the first case that does not parse to a run, printing that
    // case's name and the parser's error.
    ASSERT_EQ(parsed.action, Action::Run) << c.name << ": " << parsed.error;
    EXPECT_EQ(parsed.command, CommandTable::findCommand(c.args[0])) << c.name;
    EXPECT_EQ(parsed.invocation.arguments, c.arguments) << c.name;
    EXPECT_EQ(parsed.invocation.json, c.json) << c.name;
    EXPECT_EQ(parsed.invocation.scan, c.scan) << c.name;
    EXPECT_EQ(parsed.invocation.extraction.withMacData, c.withMacData) << c.name;
    // Encodings are compared with == inside EXPECT_TRUE rather than with EXPECT_EQ.
    EXPECT_TRUE(parsed.invocation.encoding == c.encoding) << c.name;
  }
}

// An empty expected error stands for a run. Any other string is the exact usage error message.
TEST(CommandLineTest, RepeatedAndOptionalArgumentsTakeWhatIsLeft) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> arguments;  // for a run
    std::string error;                   // for a usage error
  } cases[] = {
      {{"add", "a.zip", "x"}, {"a.zip", "x"}, ""},
      {{"add", "a.zip", "x", "--store", "y", "z"}, {"a.zip", "x", "y", "z"}, ""},
      {{"add", "a.zip"}, {}, "missing PATH for add"},
      {{"remove", "a.zip"}, {}, "missing NAME for remove"},
      {{"comment", "a.zip"}, {"a.zip"}, ""},
      {{"comment", "a.zip", "text"}, {"a.zip", "text"}, ""},
      {{"comment"}, {}, "missing ARCHIVE for comment"},
      {{"comment", "a.zip", "text", "more"}, {}, "unexpected argument 'more'"},
  };
  // Every case checks the error and the action. Arguments are compared only for runs, because a
  // usage error leaves them unspecified.
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = CommandLine::parse(c.args);
    EXPECT_EQ(parsed.error, c.error) << c.args[0];
    // A non-empty error must always come with the UsageError action, never with Run.
    EXPECT_EQ(parsed.action, c.error.empty() ? Action::Run : Action::UsageError) << c.args[0];
    if (c.error.empty()) {
      EXPECT_EQ(parsed.invocation.arguments, c.arguments) << c.args[0];
    }
  }
  // Options may also stand before the archive and the paths. --mac-mode=2 selects the
  // all-as-MacBinary mode, and without the option add uses the forks-as-MacBinary mode.
  const ParsedCommandLine options = CommandLine::parse({"add", "--mac-mode=2", "--store", "a.zip", "x"});
  EXPECT_TRUE(options.invocation.store);
  EXPECT_EQ(options.invocation.macMode, ZipArchive::kMacModeAllAsMacBinary);
  EXPECT_EQ(CommandLine::parse({"add", "a.zip", "x"}).invocation.macMode, ZipArchive::kMacModeForksAsMacBinary);
  // 3 is outside the accepted mode values, so parsing reports the option and the rejected word.
  EXPECT_EQ(CommandLine::parse({"add", "--mac-mode", "3", "a.zip", "x"}).error,
            "option --mac-mode does not accept '3'");
}

// --help and -h give Help even when the command word is unknown. After "--" the same word is only
// an argument.
TEST(CommandLineTest, HelpWinsOverErrorsButNotAfterDoubleDash) {
  EXPECT_EQ(CommandLine::parse({"frobnicate", "--help"}).action, Action::Help);
  EXPECT_EQ(CommandLine::parse({"-h"}).action, Action::Help);
  const ParsedCommandLine literal = CommandLine::parse({"list", "--", "--help"});
  EXPECT_EQ(literal.action, Action::Run);
  EXPECT_EQ(literal.invocation.arguments, std::vector<std::string>{"--help"});
}

// Each synopsis line starts with a newline, two spaces, the command name and a space. The
// substring from line + 3 drops "\n  " and runs up to the next newline, so "\n  list [--json]
// ARCHIVE\n" yields "list [--json] ARCHIVE". Options must appear as "[" plus the name, and
// arguments after a space.
TEST(CommandLineTest, UsageNamesEveryCommandWithItsOptionsAndArguments) {
  const std::string usage = CommandTable::usage();
  for (const CommandSpec& command : CommandTable::commands()) {
    const std::string name(command.name);
    const std::size_t line = usage.find("\n  " + name + " ");
    ASSERT_NE(line, std::string::npos) << name;
    const std::string synopsis = usage.substr(line + 3, usage.find('\n', line + 1) - line - 3);
    for (const std::string_view option : command.options) {
      EXPECT_NE(synopsis.find("[" + std::string(option)), std::string::npos) << synopsis;
    }
    for (const std::string_view argument : command.arguments) {
      EXPECT_NE(synopsis.find(" " + std::string(argument)), std::string::npos) << synopsis;
    }
  }
  // Besides the synopses, every entry in the option table needs its own indented line in the usage
  // text.
  for (const OptionSpec& option : CommandTable::options()) {
    EXPECT_NE(usage.find("\n  " + std::string(option.name) + " "), std::string::npos) << option.name;
  }
}

}  // namespace
}  // namespace velmar::cli
