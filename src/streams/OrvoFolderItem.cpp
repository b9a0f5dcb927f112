// The folder item with POSIX modes and symbolic links: its cached lstat, link-safe deletion and mode changes.
#include "streams/OrvoFolderItem.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/TextCompare.h"
#include "platform/UnixModeBits.h"

namespace velmar {

namespace {

using LchmodFunction = int (*)(const char*, mode_t);

// Looked up once per run. glibc exports lchmod but cannot change a link's
// mode on Linux (EOPNOTSUPP); the caller then clears it, which counts as
// absent for the rest of the run.
LchmodFunction& lchmodFunction() {
  static LchmodFunction function =
      reinterpret_cast<LchmodFunction>(dlsym(RTLD_DEFAULT, "lchmod"));
  return function;
}

// fchmodat2 (Linux 6.6) changes a mode without following a link in one call,
// where glibc's lchmod takes four; its number is the same on every
// architecture. Older kernels answer ENOSYS once and lchmod takes over.
constexpr long kFchmodat2 = 452;
std::atomic<bool> fchmodat2Missing{false};

// 0, or -1 with errno; ENOSYS when the kernel lacks the call.
int fchmodat2NoFollow(const char* path, mode_t mode) {
  if (fchmodat2Missing) {
    errno = ENOSYS;
    return -1;
  }
  const auto result = static_cast<int>(syscall(kFchmodat2, AT_FDCWD, path, mode, AT_SYMLINK_NOFOLLOW));
  if (result != 0 && errno == ENOSYS) fchmodat2Missing = true;
  return result;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

bool sameParentFolder(const FolderItem& a, const FolderItem& b) {
  struct stat statA {};
  struct stat statB {};
  return stat(a.Parent().AbsolutePath().c_str(), &statA) == 0 &&
         stat(b.Parent().AbsolutePath().c_str(), &statB) == 0 &&
         statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}

}  // namespace

OrvoFolderItem::OrvoFolderItem(const FolderItem& item) : FolderItem(item) {}

OrvoFolderItem::OrvoFolderItem(std::string absolutePath) : FolderItem(std::move(absolutePath)) {}

void OrvoFolderItem::Delete() {
  if (IsSymlink()) {
    unlink(mPath.c_str());
  } else {
    FolderItem::Delete();
  }
  mNeedsUpdate = true;
}

bool OrvoFolderItem::Exists() const {
  if (mNeedsUpdate) {
    update();
    return !mNeedsUpdate;
  }
  struct stat info {};
  return stat(mPath.c_str(), &info) == 0;
}

bool OrvoFolderItem::IsMacAlias() const {
  refreshIfStale();
  return mIsAlias;
}

bool OrvoFolderItem::IsSymlink() const {
  refreshIfStale();
  return mIsSymlink;
}

const std::string& OrvoFolderItem::UnixPath() const {
  refreshIfStale();
  return mPath;
}

std::uint16_t OrvoFolderItem::UnixStatMode() const {
  refreshIfStale();
  return static_cast<std::uint16_t>(mMode);
}

std::uint64_t OrvoFolderItem::UnixSize() const {
  refreshIfStale();
  return mSize;
}

std::int64_t OrvoFolderItem::UnixModificationTime() const {
  refreshIfStale();
  return mModified;
}

std::uint16_t OrvoFolderItem::UnixPermissions() const {
  return UnixStatMode() & UnixModeBits::kPermissionMask;
}

void OrvoFolderItem::SetUnixPermissions(std::uint16_t mode) {
  mode &= UnixModeBits::kPermissionMask;
  int result = fchmodat2NoFollow(AbsolutePath().c_str(), mode);
  // The older ways give the answer after any failure: a link (EOPNOTSUPP),
  // an older kernel (ENOSYS), a sandbox that blocks the newer call (EPERM).
  if (result != 0) {
    result = lchmodOrChmodUnlessLink(mode);
  }
  setLastErrorCode(result == 0 ? 0 : errno);
  mNeedsUpdate = true;
}

int OrvoFolderItem::lchmodOrChmodUnlessLink(std::uint16_t mode) const {
  if (LchmodFunction& function = lchmodFunction(); function != nullptr) {
    // lchmod never follows a link, so it needs nothing from the cache, and
    // the path of an item is its native path.
    const int result = function(AbsolutePath().c_str(), mode);
    if (result == 0 || errno != EOPNOTSUPP) return result;
    function = nullptr;
  }
  return chmodUnlessLink(mode);
}

int OrvoFolderItem::chmodUnlessLink(std::uint16_t mode) const {
  refreshIfStale();
  return mIsSymlink ? 0 : chmod(mPath.c_str(), mode);
}

void OrvoFolderItem::CreateSymlink(const std::string& target) {
  refreshIfStale();
  const int result = symlink(target.c_str(), mPath.c_str());
  setLastErrorCode(result == 0 ? 0 : errno);
  mNeedsUpdate = true;
}

void OrvoFolderItem::update() const {
  setLastErrorCode(0);
  struct stat info {};
  // An item that exists is its own native path, so one lstat does for both.
  if (lstat(AbsolutePath().c_str(), &info) != 0) {
    const int error = errno;
    mPath = NativePath(*this);
    setLastErrorCode(error);
    return;
  }
  mPath = AbsolutePath();
  mMode = info.st_mode;
  mSize = static_cast<std::uint64_t>(info.st_size);
  mModified = info.st_mtim.tv_sec;
  mIsSymlink = (info.st_mode & UnixModeBits::kFileTypeMask) == UnixModeBits::kSymlinkType;
  if (!mIsSymlink) {
    mIsAlias = IsAlias();
  }
  mNeedsUpdate = false;
}

void OrvoFolderItem::updateFrom(const OrvoFolderItem& other) {
  mIsAlias = other.mIsAlias;
  mIsSymlink = other.mIsSymlink;
  mNeedsUpdate = other.mNeedsUpdate;
  mMode = other.mMode;
  mPath = other.mPath;
}

void OrvoFolderItem::refreshIfStale() const {
  if (mNeedsUpdate) {
    update();
  }
}

std::string OrvoFolderItem::NativePath(const FolderItem& item) {
  std::string path = FSRefMakePath(FSRefOfFolderItem(item));
  if (!path.empty() || item.IsNull()) {
    return path;
  }
  const std::string parentPath = NativePath(item.Parent());
  return parentPath.empty() ? std::string() : joinPath(parentPath, item.Name());
}

std::optional<std::string> OrvoFolderItem::FSRefOfFolderItem(const FolderItem& item) {
  struct stat info {};
  if (item.IsNull() || lstat(item.AbsolutePath().c_str(), &info) != 0) {
    return std::nullopt;
  }
  return item.AbsolutePath();
}

std::string OrvoFolderItem::FSRefMakePath(const std::optional<std::string>& ref) {
  return ref.value_or(std::string());
}

int OrvoFolderItem::lastErrno() {
  return errno;
}

bool OrvoFolderItem::SameFolderItem(const FolderItem& a, const FolderItem& b) {
  if (&a == &b) {
    return true;
  }
  if (!FSRefOfFolderItem(a) || !FSRefOfFolderItem(b)) {
    return false;
  }
  if (a == b) {
    return true;  // also covers the root, which has no parent
  }
  return sameParentFolder(a, b) && EqualsIgnoringCase(a.Name(), b.Name());
}

}  // namespace velmar
