#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "Console.h"
#include "Invocation.h"
#include "platform/FolderItem.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar::cli {

// Writes "velmar-zip: message" to stderr.
void reportFailure(Console& console, std::string_view message);

// The item a path argument names, taken relative to the working folder, with
// symbolic links on the way resolved.
FolderItem itemForArgument(const std::string& path);

// Opens the archive at path read-only, AppleDouble companions merged and
// scanning the local headers when the invocation asks for it; null after
// reporting the package's message.
std::unique_ptr<ZipArchive> openForReading(const std::string& path, const Invocation& invocation,
                                           Console& console);

// Opens the archive at path for writing, creating it when missing and
// createMissing is set; null after reporting why it cannot be written. A
// damaged directory counts: the package reads it but never writes it back.
std::unique_ptr<ZipArchive> openForWriting(const std::string& path, bool createMissing, Console& console);

// Closes archive, which writes its directory: exitCode, or 1 after reporting
// the failed write.
int closeAfterWriting(ZipArchive& archive, Console& console, int exitCode);

// text with control characters shown as '?', so names cannot steer a terminal.
std::string printable(std::string_view text);

// "YYYY-MM-DD HH:MM:SS" in local time, the way the DOS time was stored;
// nothing when the entry has no time.
std::optional<std::string> formatTime(const std::optional<std::int64_t>& seconds);

// What an action made of one entry: nothing when it succeeded, else why not.
using EntryFailure = std::optional<std::string>;

// Runs action on every entry in list order with a progress line ("verb n/N
// entries"); each failure is written to report as "name: message".
// Returns the exit code: 1 when any action failed.
int forEachEntry(const ZipArchive& archive, Console& console, const std::string& verb, std::ostream& report,
                 const std::function<EntryFailure(ZipEntry&)>& action);

}  // namespace velmar::cli
