// The table of velmar-zip's commands and options, and the usage text built from it.
#include "CommandTable.h"

#include <algorithm>
#include <array>
#include <utility>

#include "AddCommand.h"
#include "CommentCommand.h"
#include "CompactCommand.h"
#include "ExtractCommand.h"
#include "ListCommand.h"
#include "RemoveCommand.h"
#include "TestCommand.h"
#include "TreeCommand.h"
#include "zip/ZipArchive.h"

namespace velmar::cli {

namespace {

// Used only in the usage text.
constexpr std::string_view kProgram = "velmar-zip";

// The flag setters ignore their value; applyOption passes them an empty string because their
// valueName is empty.
bool setJson(Invocation& invocation, const std::string&) {
  invocation.json = true;
  return true;
}

bool setScan(Invocation& invocation, const std::string&) {
  invocation.scan = true;
  return true;
}

bool setNoMac(Invocation& invocation, const std::string&) {
  invocation.extraction.withMacData = false;
  return true;
}

bool setKeepPartial(Invocation& invocation, const std::string&) {
  invocation.extraction.keepPartial = true;
  return true;
}

bool setMarkExecutables(Invocation& invocation, const std::string&) {
  invocation.extraction.markExecutables = true;
  return true;
}

bool setStore(Invocation& invocation, const std::string&) {
  invocation.store = true;
  return true;
}

// Exactly one digit from 0 to 2: "1" stores 1, while "3" or "10" returns false and applyOption
// reports it as not accepted.
bool setMacMode(Invocation& invocation, const std::string& value) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '2') return false;
  invocation.macMode = value[0] - '0';
  return true;
}

bool setEncoding(Invocation& invocation, const std::string& name) {
  // Names must match exactly as listed, so "UTF-8" is refused; each row calls a ZipArchive
  // function to produce the encoding.
  static const std::array<std::pair<std::string_view, TextEncoding (*)()>, 4> kEncodings{{
      {"utf-8", &ZipArchive::EncodedAsUnicode},
      {"cp437", &ZipArchive::EncodedAsDOSLatinUS},
      {"cp1252", &ZipArchive::EncodedAsWinLatin1},
      {"macroman", &ZipArchive::EncodedAsMacDefault},
  }};
  for (const auto& [known, encoding] : kEncodings) {
    if (name == known) {
      invocation.encoding = encoding();
      return true;
    }
  }
  return false;
}

// Where option descriptions start, after the two-space margin.
constexpr std::size_t kOptionColumn = 21;

// Each line of lines on a line of its own behind indent; with firstPlaced
// the first line goes where the text already stands.
void appendIndented(std::string& text, const std::string& indent, std::string_view lines, bool firstPlaced = false) {
  // Trace with lines "a\nb": the first pass adds indent and "a\n"; the second finds no '\n',
  // substr takes all of "b", and lines becomes empty. A trailing '\n' ends the loop without adding
  // an empty line.
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    if (!firstPlaced) text += indent;
    // Only the first line can skip the indent.
    firstPlaced = false;
    text += std::string(lines.substr(0, end)) + "\n";
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
  }
}

// Options come in the command's order, each looked up for its value name. Example: "list [--json]
// [--scan] [--encoding NAME] ARCHIVE".
std::string synopsis(const CommandSpec& command) {
  std::string line(command.name);
  for (const std::string_view name : command.options) {
    const OptionSpec* option = CommandTable::findOption(name);
    line += " [" + std::string(name);
    if (!option->valueName.empty()) line += " " + std::string(option->valueName);
    line += "]";
  }
  for (const std::string_view argument : command.arguments) line += " " + std::string(argument);
  return line;
}

}  // namespace

// A function-local static built on the first call and never changed, so the pointers findOption
// returns into it stay valid. Each '\n' in a description starts a new line in the usage text.
const std::vector<OptionSpec>& CommandTable::options() {
  static const std::vector<OptionSpec> kOptions{
      {"--json", "", "print one JSON object: comment, corrupted, entries", &setJson},
      {"--encoding", "NAME", "names are utf-8 (default), cp437, cp1252 or macroman", &setEncoding},
      {"--scan", "", "find the members from their local headers (damaged\n"
                     "archives)", &setScan},
      {"--no-mac", "", "leave out the Mac data: no \"._name\" files", &setNoMac},
      {"--keep-partial", "", "keep the bytes written of a member whose data fails\n"
                             "part-way (damaged or cut off); it still counts as failed", &setKeepPartial},
      {"--mark-executables", "", "make files from systems without Unix modes (MS-DOS,\n"
                                 "NTFS) executable, except those marked as text", &setMarkExecutables},
      {"--store", "", "store every member without compression", &setStore},
      {"--mac-mode", "0|1|2", "MacBinary for: 0 no file, 1 files with a resource fork\n"
                              "(default), 2 every file", &setMacMode},
  };
  return kOptions;
}

// Row order is the order of the usage text. Each options list names rows of the option table. Each
// arguments list keeps the header's rule that only the last may be repeated or optional, which
// checkArgumentCount relies on.
const std::vector<CommandSpec>& CommandTable::commands() {
  static const std::vector<CommandSpec> kCommands{
      {"list",
       {"--json", "--scan", "--encoding"},
       {"ARCHIVE"},
       "One line per member in directory order: size, compressed size, method,\n"
       "CRC-32, modification time (or -) and name. With --json each entry has\n"
       "name, rawName (hex of the stored bytes), size, compressedSize, method,\n"
       "crc32 (8 hex digits), time (or null), isFolder, unixMode, osMadeBy and\n"
       "comment.",
       &ListCommand::run},
      {"tree",
       {"--scan", "--encoding"},
       {"ARCHIVE"},
       "The folder tree as the installer shows it, one line per item, depth\n"
       "first and indented by two spaces per level: name (folders end in \"/\"),\n"
       "size (- for folders), modification time (? when there is none) and, for\n"
       "a name stored more than once, \"(N previous versions)\". Then the totals\n"
       "\"N items, X bytes\" and \"compressed: Y bytes\".",
       &TreeCommand::run},
      {"test",
       {"--scan", "--encoding"},
       {"ARCHIVE"},
       "Reads and checks every member; prints \"name: message\" on stdout for\n"
       "each one that fails and exits with 1 if any did.",
       &TestCommand::run},
      {"extract",
       {"--scan", "--no-mac", "--keep-partial", "--mark-executables", "--encoding"},
       {"ARCHIVE", "DEST"},
       "Extracts the folder tree into DEST (created if missing), with resource\n"
       "forks, type, creator and Finder flags in \"._name\" files beside the\n"
       "items. Files keep the Unix modes stored with them; files from systems\n"
       "without modes get no execute bits (see --mark-executables). Members\n"
       "that resolve to DEST itself leave its mode, dates and Mac data alone.\n"
       "Each item that fails or would land outside DEST (\"..\", absolute or\n"
       "escaping link targets, writing through a link) is reported on stderr\n"
       "as \"name: message\" and skipped, with exit code 1: a failed member\n"
       "leaves no file (see --keep-partial), a folder that cannot be made\n"
       "leaves out its contents. A name stored more than once (letter case\n"
       "does not count) is extracted in its newest version and reported as\n"
       "\"name: N earlier version(s) not extracted\"; that alone keeps exit\n"
       "code 0.",
       &ExtractCommand::run},
      {"add",
       {"--store", "--mac-mode"},
       {"ARCHIVE", "PATH..."},
       "Adds each PATH under its own name at the top level of ARCHIVE, which\n"
       "is created when missing: a folder as \"name/\" with everything below it\n"
       "except names starting with \".\", symbolic links as links, a file whose\n"
       "\"._name\" file holds a resource fork as MacBinary. A name stored\n"
       "already is stored again as its newest version. Each item that fails is\n"
       "reported as \"path: message\" and skipped, with exit code 1; the\n"
       "archive keeps everything else.",
       &AddCommand::run},
      {"remove",
       {},
       {"ARCHIVE", "NAME..."},
       "Removes every member stored under NAME (letter case does not count; a\n"
       "folder's member is \"name/\" and its contents stay). Their bytes stay in\n"
       "the file until compact. A NAME without a member is reported as\n"
       "\"NAME: no such member\" with exit code 1; the others are removed.",
       &RemoveCommand::run},
      {"compact",
       {},
       {"ARCHIVE"},
       "Moves the members together over the bytes that removed members left\n"
       "behind, so that the file shrinks.",
       &CompactCommand::run},
      {"comment",
       {},
       {"ARCHIVE", "[TEXT]"},
       "Without TEXT prints the archive comment as stored and a newline; with\n"
       "TEXT makes TEXT the comment (at most 65535 bytes).",
       &CommentCommand::run},
  };
  return kCommands;
}

// Linear search by exact, case-sensitive name; the pointer refers into the static table.
const CommandSpec* CommandTable::findCommand(std::string_view name) {
  for (const CommandSpec& command : commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const OptionSpec* CommandTable::findOption(std::string_view name) {
  for (const OptionSpec& option : options()) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// The text has four parts: two synopsis lines, an introduction, then the Commands and Options
// sections, each built from the tables, and the exit codes.
std::string CommandTable::usage() {
  std::string text = "usage: " + std::string(kProgram) + " COMMAND [OPTIONS] ARGUMENTS\n";
  text += "       " + std::string(kProgram) + " --help\n\n";
  text += "Reads and writes ZIP archives with the Velmar ZIP package. list, tree,\n";
  text += "test, extract and comment without TEXT never change an archive. The\n";
  text += "other commands rewrite its directory; they refuse an archive whose\n";
  text += "directory is damaged, which can only be read (see --scan).\n\nCommands:\n";
  for (const CommandSpec& command : commands()) {
    text += "  " + synopsis(command) + "\n";
    // Each synopsis is indented by two spaces and its description by six below it.
    appendIndented(text, std::string(6, ' '), command.description);
  }
  text += "\nOptions:\n";
  for (const OptionSpec& option : options()) {
    std::string label(option.name);
    if (!option.valueName.empty()) label += " " + std::string(option.valueName);
    // The label is padded to 21 characters, or to two spaces past its end if it is longer.
    // "--json" (6) and "--mark-executables" (18) both become 21 wide, so each description starts
    // at column 23, where appendIndented also puts its continuation lines.
    label.resize(std::max<std::size_t>(label.size() + 2, kOptionColumn), ' ');
    text += "  " + label;
    appendIndented(text, std::string(2 + kOptionColumn, ' '), option.description, true);
  }
  text += "\nExit codes: 0 success, 1 the operation failed, 2 usage error.\n";
  return text;
}

}  // namespace velmar::cli
