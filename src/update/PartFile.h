#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FolderItem.h"
#include "update/ResumeRecord.h"

namespace velmar {

// Where a download is written: the target's name + ".part" in the target's
// folder. Only Commit puts it in the target's place, by rename, so the target
// is never a broken file. A transfer that ends early keeps the file with a
// companion (ResumeRecord) so that the next download can continue it; Discard
// removes both, and so does Commit's rename and clean-up.
class PartFile {
 public:
  static constexpr const char* kSuffix = ".part";
  // The companion beside a kept .part file.
  static constexpr const char* kRecordSuffix = ".part.resume";

  explicit PartFile(FolderItem target);
  // Suspends: the file stays only when it can be continued.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // The companion of a kept file that a download of url can continue (the
  // same address, a validator to ask with, some but not all bytes there); the
  // kept file and companion then belong to this object.
  std::optional<ResumeRecord> Resume(const std::string& url);
  // Creates the file, or empties one an earlier run left, and forgets its
  // companion. False with ErrorMessage set.
  bool Open();
  // Opens the kept file to append to it; Size() is what it holds.
  bool Continue();
  bool IsOpen() const { return mFd && mFd->valid(); }
  bool Write(const char* bytes, std::size_t count);
  // Writes the companion, so that a transfer that ends early keeps the file.
  bool Remember(const ResumeRecord& record);
  std::uint64_t Size() const { return mSize; }
  // Syncs and closes the file, renames it over the target and removes the companion.
  bool Commit();
  // Removes the file and its companion.
  void Discard();
  // Closes the file; keeps it for a later download when it has a companion,
  // else removes it.
  void Suspend();

  const FolderItem& Target() const { return mTarget; }
  std::string Path() const { return mTarget.AbsolutePath() + kSuffix; }
  std::string RecordPath() const { return mTarget.AbsolutePath() + kRecordSuffix; }
  // For the user: what failed, on which file, and the system's reason.
  const std::string& ErrorMessage() const { return mErrorMessage; }

 private:
  bool fail(const std::string& fileName, const char* what);
  void forget();

  FolderItem mTarget;
  std::optional<FileDescriptor> mFd;
  std::uint64_t mSize = 0;
  bool mPresent = false;     // this object's, and not yet committed or removed
  bool mRemembered = false;  // its companion is written
  std::string mErrorMessage;
};

}  // namespace velmar
