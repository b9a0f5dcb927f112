#include "TestCommand.h"

#include "CommandSupport.h"

namespace velmar::cli {

int TestCommand::run(const Invocation& invocation, Console& console) {
  const auto archive = openForReading(invocation.arguments[0], invocation, console);
  if (!archive) return 1;
  return forEachEntry(*archive, console, "testing", console.out, [](ZipEntry& entry) { return entry.Verify(); });
}

}  // namespace velmar::cli
