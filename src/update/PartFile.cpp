// The ".part" file of a download and its companion: writing, keeping for a resume, committing by rename.
#include "update/PartFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace velmar {
namespace {

// Read and write for the owner, read for others, before the process umask applies.
constexpr mode_t kFileMode = 0644;

// The length of the file at path; -1 when there is none.
std::int64_t fileLength(const std::string& path) {
  struct stat status {};
  // -1 also covers a stat that fails for other reasons, such as a folder without permission.
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

}  // namespace

PartFile::PartFile(FolderItem target) : mTarget(std::move(target)) {}

PartFile::~PartFile() { Suspend(); }

std::optional<ResumeRecord> PartFile::Resume(const std::string& url) {
  std::optional<ResumeRecord> record = ResumeRecord::Read(RecordPath());
  // A companion for another address, or one without a validator, gives nothing, and the kept file
  // stays untouched.
  if (!record || record->url != url || record->validator.empty()) return std::nullopt;
  const std::int64_t kept = fileLength(Path());
  // With a known length of 1000, 400 kept bytes resume, while 0 or 1000 kept bytes give nothing.
  // With length -1 any nonempty file resumes.
  if (kept <= 0 || (record->length >= 0 && kept >= record->length)) return std::nullopt;
  mPresent = true;
  // Marking the companion as written makes Suspend keep the file again if this transfer also ends
  // early.
  mRemembered = true;
  mSize = static_cast<std::uint64_t>(kept);
  return record;
}

bool PartFile::Open() {
  // O_TRUNC empties a leftover file. emplace replaces any descriptor mFd held before.
  mFd.emplace(::open(Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
  if (!mFd->valid()) return fail(mTarget.Name() + kSuffix, "kann nicht angelegt werden");
  mPresent = true;
  mSize = 0;
  // The companion described the old contents, so it goes. Until Remember writes a new one, Suspend
  // removes the file.
  forget();
  return true;
}

bool PartFile::Continue() {
  // O_APPEND sends every write after the kept bytes. The size is taken from fstat, not from what
  // Resume saw.
  mFd.emplace(::open(Path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  struct stat status {};
  if (!mFd->valid() || ::fstat(mFd->get(), &status) != 0) {
    return fail(mTarget.Name() + kSuffix, "kann nicht fortgesetzt werden");
  }
  mPresent = true;
  mSize = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool PartFile::Write(const char* bytes, std::size_t count) {
  // Needs an earlier successful Open or Continue, because mFd is dereferenced unchecked.
  if (!mFd->writeAll(std::string_view(bytes, count))) {
    return fail(mTarget.Name() + kSuffix, "kann nicht geschrieben werden");
  }
  mSize += count;
  return true;
}

bool PartFile::Remember(const ResumeRecord& record) {
  if (!record.Write(RecordPath())) {
    ::unlink(RecordPath().c_str());
    return fail(mTarget.Name() + kRecordSuffix, "kann nicht geschrieben werden");
  }
  mRemembered = true;
  return true;
}

bool PartFile::Commit() {
  // fsync comes before the rename so that the target never names a file whose data is not yet on
  // disk. close is attempted even when fsync failed.
  bool written = ::fsync(mFd->get()) == 0;
  written = mFd->close() && written;
  if (!written) return fail(mTarget.Name() + kSuffix, "kann nicht geschrieben werden");
  // Both paths lie in the same folder, so the rename replaces the target in one step.
  if (std::rename(Path().c_str(), mTarget.AbsolutePath().c_str()) != 0) {
    return fail(mTarget.Name(), "kann nicht ersetzt werden");
  }
  mPresent = false;
  forget();
  return true;
}

void PartFile::Discard() {
  mFd.reset();
  // Only a file this object created or adopted is removed. A leftover from another run that was
  // never adopted stays.
  if (mPresent) ::unlink(Path().c_str());
  mPresent = false;
  forget();
}

void PartFile::Suspend() {
  if (!mRemembered) {
    Discard();
    return;
  }
  // The file stays on disk. Clearing mPresent keeps a later Discard from removing it.
  mFd.reset();
  mPresent = false;
}

void PartFile::forget() {
  ::unlink(RecordPath().c_str());
  mRemembered = false;
}

bool PartFile::fail(const std::string& fileName, const char* what) {
  // errno is read here, after the failed call, e.g. "Fehler: a.zip.part kann nicht angelegt werden
  // (Permission denied).".
  mErrorMessage = "Fehler: " + fileName + " " + what + " (" + std::strerror(errno) + ").";
  return false;
}

}  // namespace velmar
