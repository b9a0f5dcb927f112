// velmar-zip test: verifies every member and prints the failures, each member's data read once.
#include "TestCommand.h"

#include <unordered_map>

#include "CommandSupport.h"

namespace velmar::cli {

namespace {

EntryFailure verify(ZipEntry& entry) {
  if (entry.Verify()) return std::nullopt;
  return entry.ErrorMessage();
}

}  // namespace

int TestCommand::run(const Invocation& invocation, Console& console) {
  const auto archive = openForReading(invocation.arguments[0], invocation, console);
  if (!archive) return 1;
  // Duplicates of one member share its data, so they share its verdict: a
  // member named many times is read once.
  std::unordered_map<std::uint32_t, EntryFailure> sharedVerdicts;
  return forEachEntry(*archive, console, "testing", console.out, [&sharedVerdicts](ZipEntry& entry) {
    if (!entry.SharesLocalHeader()) return verify(entry);
    const auto [verdict, first] = sharedVerdicts.try_emplace(entry.LocalHeaderOffset());
    if (first) verdict->second = verify(entry);
    return verdict->second;
  });
}

}  // namespace velmar::cli
