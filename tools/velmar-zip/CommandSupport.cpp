// What the commands share: error output, path arguments, opening and closing archives, printable names and times.
#include "CommandSupport.h"

#include <array>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "ProgressLine.h"

namespace velmar::cli {

void reportFailure(Console& console, std::string_view message) {
  console.err << "velmar-zip: " << message << '\n';
}

FolderItem itemForArgument(const std::string& path) {
  std::error_code error;
  // weakly_canonical resolves links and ".." in the part of the path that exists and appends the
  // rest, so an archive not yet created still gets a full path; on error the plain absolute path
  // is used.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
  if (error) resolved = std::filesystem::absolute(path, error);
  return FolderItem::FromAbsolutePath(resolved.string());
}

std::unique_ptr<ZipArchive> openForReading(const std::string& path, const Invocation& invocation,
                                           Console& console) {
  auto archive = std::make_unique<ZipArchive>();
  if (!archive->Open(itemForArgument(path), false, invocation.encoding, invocation.scan, true)) {
    reportFailure(console, archive->ErrorMessage());
    return nullptr;
  }
  return archive;
}

std::unique_ptr<ZipArchive> openForWriting(const std::string& path, bool createMissing, Console& console) {
  const FolderItem file = itemForArgument(path);
  // Checked before Open, so with createMissing off a missing file is never created.
  if (!createMissing && !file.Exists()) {
    // What opening it for reading says.
    reportFailure(console, "Opening the archive file failed");
    return nullptr;
  }
  auto archive = std::make_unique<ZipArchive>();
  if (!archive->Open(file, true, ZipArchive::EncodedAsUnicode(), false, true)) {
    reportFailure(console, archive->ErrorMessage());
    return nullptr;
  }
  if (!archive->IsWritable()) {
    reportFailure(console, "Archive was opened read-only: its directory is damaged");
    return nullptr;
  }
  return archive;
}

int closeAfterWriting(ZipArchive& archive, Console& console, int exitCode) {
  // On success exitCode passes through unchanged, so a failure reported earlier still ends with 1.
  if (archive.Close()) return exitCode;
  reportFailure(console, archive.ErrorMessage());
  return 1;
}

std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only C0 controls and DEL are replaced; bytes from 0x80 up stay, so multibyte UTF-8 names
    // survive. Example: "a\tb" becomes "a?b".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

std::optional<std::string> formatTime(const std::optional<std::int64_t>& seconds) {
  if (!seconds) return std::nullopt;
  const auto time = static_cast<std::time_t>(*seconds);
  std::tm local{};
  // localtime_r is the reentrant POSIX call; a time it cannot convert is treated like a missing
  // one.
  if (localtime_r(&time, &local) == nullptr) return std::nullopt;
  // The 19 characters the format produces, plus the terminator, fit in 32.
  std::array<char, 32> buffer{};
  std::strftime(buffer.data(), buffer.size(), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buffer.data());
}

int forEachEntry(const ZipArchive& archive, Console& console, const std::string& verb, std::ostream& report,
                 const std::function<EntryFailure(ZipEntry&)>& action) {
  const std::int32_t count = archive.EntryCount();
  ProgressLine progress(console, verb, static_cast<std::size_t>(count));
  int exitCode = 0;
  // Entries are numbered from 1 to EntryCount, both ends included.
  for (std::int32_t index = 1; index <= count; ++index) {
    const std::shared_ptr<ZipEntry> entry = archive.Entry(index);
    if (const EntryFailure failure = action(*entry)) {
      // The line is removed first, so the failure does not land on the progress line.
      progress.clear();
      report << printable(entry->RawPath()) << ": " << *failure << '\n';
      exitCode = 1;
    }
    // Updated after failures too, so the count still reaches count.
    progress.update(static_cast<std::size_t>(index));
  }
  return exitCode;
}

}  // namespace velmar::cli
