#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FolderItem.h"

namespace velmar {

// Where a download is written: the target's name + ".part" in the target's
// folder. Only Commit puts it in the target's place, by rename, so the target
// is never a broken file; Discard (and the destructor, before a Commit)
// removes it.
class PartFile {
 public:
  static constexpr const char* kSuffix = ".part";

  explicit PartFile(FolderItem target);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates the file, or empties one an earlier run left. False with ErrorMessage set.
  bool Open();
  bool Write(const char* bytes, std::size_t count);
  // Syncs and closes the file and renames it over the target.
  bool Commit();
  void Discard();

  const FolderItem& Target() const { return mTarget; }
  std::string Path() const { return mTarget.AbsolutePath() + kSuffix; }
  // For the user: what failed, on which file, and the system's reason.
  const std::string& ErrorMessage() const { return mErrorMessage; }

 private:
  bool fail(const std::string& fileName, const char* what);

  FolderItem mTarget;
  std::optional<FileDescriptor> mFd;
  bool mPresent = false;  // created and not yet committed or removed
  std::string mErrorMessage;
};

}  // namespace velmar
