// velmar-zip remove: takes every member of each name given out of the directory.
#include "RemoveCommand.h"

#include "CommandSupport.h"
#include "zip/ZipArchive.h"

namespace velmar::cli {

int RemoveCommand::run(const Invocation& invocation, Console& console) {
  const auto archive = openForWriting(invocation.arguments[0], false, console);
  if (!archive) return 1;
  int exitCode = 0;
  for (auto name = invocation.arguments.begin() + 1; name != invocation.arguments.end(); ++name) {
    if (!removeAll(*archive, *name, console)) exitCode = 1;
  }
  return closeAfterWriting(*archive, console, exitCode);
}

bool RemoveCommand::removeAll(ZipArchive& archive, const std::string& name, Console& console) {
  std::int32_t index = archive.EntryIdxByRawPath(name, 1);
  if (index == 0) {
    console.err << printable(name) << ": no such member\n";
    return false;
  }
  // The members behind a removed one move up, so the search goes on at its index.
  for (; index != 0; index = archive.EntryIdxByRawPath(name, index)) {
    if (!archive.RemoveEntry(index)) {
      console.err << printable(name) << ": " << archive.ErrorMessage() << '\n';
      return false;
    }
  }
  return true;
}

}  // namespace velmar::cli
