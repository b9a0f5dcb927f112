// velmar-zip compact: moves the members together over unused bytes.
#include "CompactCommand.h"

#include "CommandSupport.h"
#include "zip/ZipArchive.h"

namespace velmar::cli {

int CompactCommand::run(const Invocation& invocation, Console& console) {
  const auto archive = openForWriting(invocation.arguments[0], false, console);
  if (!archive) return 1;
  int exitCode = 0;
  if (!archive->Compact()) {
    reportFailure(console, archive->ErrorMessage());
    exitCode = 1;
  }
  // Also after a failure: the members moved so far are found only through
  // the directory written now.
  return closeAfterWriting(*archive, console, exitCode);
}

}  // namespace velmar::cli
