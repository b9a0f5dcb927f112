// Replacing items in a folder as a whole: copies staged in a hidden folder, then swapped in by rename.
#include "mainwindow/StagedReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "mainwindow/Window1.h"
#include "platform/MacMetadataStore.h"

namespace velmar {
namespace {

// Hidden, and unlike any name an archive's program folder holds.
constexpr const char* kStagingPattern = ".velmar-install-XXXXXX";
// Where an exchange done by three renames parks the staged item meanwhile.
constexpr const char* kAsideSuffix = ".velmar-aside";

bool present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames that fail keep the first failure's errno for the caller.
bool renameKeepingErrno(const std::string& from, const std::string& to) {
  const int error = errno;
  const bool renamed = ::rename(from.c_str(), to.c_str()) == 0;
  errno = error;
  return renamed;
}

bool exchange(const std::string& a, const std::string& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // File systems without an atomic exchange (FAT, many network shares): three renames.
  const std::string aside = a + kAsideSuffix;
  if (::rename(a.c_str(), aside.c_str()) != 0) return false;
  if (::rename(b.c_str(), a.c_str()) != 0) {
    renameKeepingErrno(aside, a);
    return false;
  }
  if (::rename(aside.c_str(), b.c_str()) != 0) {
    renameKeepingErrno(a, b);
    renameKeepingErrno(aside, a);
    return false;
  }
  return true;
}

// Exchanges the items at a and b, or moves the one that exists to the
// other's place. Done twice, it puts both back.
bool swapPaths(const std::string& a, const std::string& b) {
  const bool hasA = present(a);
  const bool hasB = present(b);
  if (hasA && hasB) return exchange(a, b);
  if (hasA) return ::rename(a.c_str(), b.c_str()) == 0;
  if (hasB) return ::rename(b.c_str(), a.c_str()) == 0;
  return true;
}

// The item and its sidecar, so the new item never keeps the old one's Mac data.
bool swapItems(const FolderItem& a, const FolderItem& b) {
  if (!swapPaths(a.AbsolutePath(), b.AbsolutePath())) return false;
  const std::string sidecarA = MacMetadataStore(a.AbsolutePath()).SidecarPath();
  const std::string sidecarB = MacMetadataStore(b.AbsolutePath()).SidecarPath();
  if (swapPaths(sidecarA, sidecarB)) return true;
  const int error = errno;
  swapPaths(a.AbsolutePath(), b.AbsolutePath());
  errno = error;
  return false;
}

bool isLockError(int error) { return error == EPERM || error == EACCES || error == EBUSY; }

}  // namespace

StagedReplacement::StagedReplacement(FolderItem folder) : mFolder(std::move(folder)) {}

StagedReplacement::~StagedReplacement() {
  if (!mStaging.IsNull()) Window1::deleteItem(mStaging);
}

bool StagedReplacement::makeStagingFolder() {
  if (!mStaging.IsNull()) return true;
  if (mFolder.IsNull()) return false;
  std::string path = mFolder.AbsolutePath() + "/" + kStagingPattern;
  if (::mkdtemp(path.data()) == nullptr) return false;
  mStaging = FolderItem(path);
  return true;
}

bool StagedReplacement::stage(const FolderItem& source, const Module1::CopyProgress& progress) {
  if (source.IsNull() || !makeStagingFolder()) return false;
  bool ok = true;
  Module1::CopyFileorFolder(source, mStaging, ok, progress);
  mNames.push_back(source.Name());
  return ok;
}

bool StagedReplacement::commit() {
  mOldItemStuck = false;
  for (std::size_t done = 0; done < mNames.size(); ++done) {
    const FolderItem target = mFolder.TrueChild(mNames[done]);
    if (swapItems(mStaging.TrueChild(mNames[done]), target)) continue;
    mOldItemStuck = isLockError(errno) && present(target.AbsolutePath());
    while (done-- > 0) swapItems(mStaging.TrueChild(mNames[done]), mFolder.TrueChild(mNames[done]));
    return false;
  }
  return true;
}

int StagedReplacement::removeReplaced() {
  int left = 0;
  for (const std::string& name : mNames) {
    FolderItem old = mStaging.TrueChild(name);
    if (old.Exists() && !Window1::deleteItem(old)) ++left;
  }
  // An old item that is left stays in the staging folder, under its hidden name.
  if (left == 0) Window1::deleteItem(mStaging);
  mStaging = FolderItem();
  mNames.clear();
  return left;
}

}  // namespace velmar
