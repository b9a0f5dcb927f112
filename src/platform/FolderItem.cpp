// A file or folder by path: names, listing, creating, deleting, dates, lock, visibility and Mac metadata.
#include "platform/FolderItem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/FolderItemCopier.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"

namespace velmar {
namespace {

// The kernel gives up on a path after 40 links as well.
constexpr int kMaxLinkHops = 40;
// The Finder flag bit that Visible tests and SetVisible sets or clears, leaving every other flag
// bit as it was.
constexpr std::uint16_t kInvisibleFlag = 0x4000;

// Collapses ".", ".." and empty parts, e.g. "/a/./b/../c//" gives "/a/c" and "/.." gives "/"; a
// ".." at the root is dropped. An empty or relative path gives the empty string, which makes the
// item null.
std::string normalise(const std::string& path) {
  if (path.empty() || path.front() != '/') return {};
  std::vector<std::string_view> parts;
  std::string_view rest(path);
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string result;
  for (std::string_view part : parts) {
    result += '/';
    result += part;
  }
  return result.empty() ? "/" : result;
}

// Exactly one path component, so a child can never climb out of its folder or reach further down.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Drops every name that is the sidecar of another listed name, so a listing shows items only; a
// sidecar whose item is gone stays listed.
std::vector<std::string> withoutSidecars(std::vector<std::string> names) {
  std::unordered_set<std::string> sidecars;
  for (const std::string& name : names) sidecars.insert(MacMetadataStore::SidecarName(name));
  std::erase_if(names, [&](const std::string& name) { return sidecars.count(name) > 0; });
  return names;
}

// The item's own inode, for the flag calls; O_NONBLOCK keeps a FIFO from blocking.
FileDescriptor openInode(const std::string& path) {
  return FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

// False when the open failed (its errno kept) or the ioctl failed; flags is then left unchanged.
bool readInodeFlags(const FileDescriptor& fd, int& flags) {
  return fd.valid() && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0;
}

}  // namespace

FolderItem::FolderItem(std::string absolutePath) : mPath(normalise(absolutePath)) {}

FolderItem FolderItem::FromAbsolutePath(const std::string& path) { return FolderItem(path); }

// The text after the last slash: "/a/b" gives "b", while "/" and a null item give the empty
// string.
std::string FolderItem::Name() const { return mPath.substr(mPath.rfind('/') + 1); }

// The parent of a top-level item like "/a" is "/", and the root itself has a null parent.
FolderItem FolderItem::Parent() const {
  if (IsNull() || mPath == "/") return {};
  std::size_t slash = mPath.rfind('/');
  return FolderItem(slash == 0 ? "/" : mPath.substr(0, slash));
}

// Follows symbolic links, up to kMaxLinkHops of them; a relative target is taken against the
// link's folder and normalised. The loop stops at the first item that is no link, so the result
// need not exist.
FolderItem FolderItem::Child(const std::string& name) const {
  FolderItem item = TrueChild(name);
  for (int hop = 0; hop < kMaxLinkHops && !item.IsNull(); ++hop) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(item.mPath, error).string();
    if (error || target.empty()) break;
    item = FolderItem(target.front() == '/' ? target : item.Parent().mPath + "/" + target);
  }
  return item;
}

FolderItem FolderItem::TrueChild(const std::string& name) const {
  if (IsNull() || !isPlainName(name)) return {};
  // A plain name below a normalised path needs no normalising: extraction
  // makes a child per member.
  FolderItem child;
  child.mPath.reserve(mPath.size() + 1 + name.size());
  child.mPath = mPath;
  if (mPath != "/") child.mPath += '/';
  child.mPath += name;
  return child;
}

// lstat, so a link whose target is missing still exists; a failure records errno and returns
// false.
bool FolderItem::Exists() const {
  struct stat st;
  return ::lstat(mPath.c_str(), &st) == 0 || failWithErrno();
}

// stat follows links, so a link to a folder counts as a folder.
bool FolderItem::IsFolder() const {
  struct stat st;
  if (::stat(mPath.c_str(), &st) != 0) return failWithErrno();
  return S_ISDIR(st.st_mode);
}

bool FolderItem::IsSymlink() const {
  struct stat st;
  if (::lstat(mPath.c_str(), &st) != 0) return failWithErrno();
  return S_ISLNK(st.st_mode);
}

// Reads the folder again on every call and caches the listing that Item indexes; the names come in
// directory order, unsorted. When the folder cannot be opened, the listing is empty and the count
// is 0.
std::uint32_t FolderItem::Count() const {
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(mPath.c_str())) {
    // Cleared so that readdir returning null can be told apart: the end of the folder leaves errno
    // at 0, a failed read sets it.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    if (errno != 0) failWithErrno();
    ::closedir(folder);
  } else {
    failWithErrno();
  }
  mListing = std::make_shared<const std::vector<std::string>>(withoutSidecars(std::move(names)));
  return static_cast<std::uint32_t>(mListing->size());
}

FolderItem FolderItem::Item(std::uint32_t index) const {
  if (!mListing) Count();
  // Item is 1-based, like Count: for a listing of three names, 1 to 3 are valid, and 0 or 4 give a
  // null item.
  if (index < 1 || index > mListing->size()) return {};
  return TrueChild((*mListing)[index - 1]);
}

bool FolderItem::CreateAsFolder() { return MakeFolder() != FolderCreation::Failed; }

// An existing folder (links followed) counts as success, while an existing file gives Failed with
// EEXIST.
FolderItem::FolderCreation FolderItem::MakeFolder() {
  if (::mkdir(mPath.c_str(), 0777) == 0) {
    succeed();
    return FolderCreation::Made;
  }
  int error = errno;
  if (error == EEXIST && IsFolder()) {
    succeed();
    return FolderCreation::Existed;
  }
  fail(error);
  return FolderCreation::Failed;
}

void FolderItem::Delete() {
  int result = ::unlink(mPath.c_str());
  // On Linux, unlink of a folder fails with EISDIR, so that case falls back to rmdir.
  if (result != 0 && errno == EISDIR) result = ::rmdir(mPath.c_str());
  if (result != 0) {
    failWithErrno();
    return;
  }
  std::string sidecar = MacMetadataStore(mPath).SidecarPath();
  // An item without a sidecar is deleted all the same: ENOENT here counts as success.
  if (::unlink(sidecar.c_str()) == 0 || errno == ENOENT) {
    succeed();
  } else {
    failWithErrno();
  }
}

void FolderItem::CopyFileTo(const FolderItem& destinationFolder) {
  setLastErrorCode(FolderItemCopier::Copy(*this, destinationFolder));
}

std::optional<std::int64_t> FolderItem::CreationDate() const {
  struct statx stx;
  if (::statx(AT_FDCWD, mPath.c_str(), 0, STATX_BTIME, &stx) != 0) {
    failWithErrno();
    return std::nullopt;
  }
  // A file system that keeps no birth time gives nothing, with no error recorded.
  if ((stx.stx_mask & STATX_BTIME) == 0) return std::nullopt;
  return stx.stx_btime.tv_sec;
}

std::optional<std::int64_t> FolderItem::ModificationDate() const {
  struct stat st;
  if (::stat(mPath.c_str(), &st) != 0) {
    failWithErrno();
    return std::nullopt;
  }
  return st.st_mtim.tv_sec;
}

bool FolderItem::SetCreationDate(std::int64_t) { return false; }

bool FolderItem::SetModificationDate(std::int64_t seconds) {
  // UTIME_OMIT leaves the access time as it is; the modification time gets whole seconds, with
  // zero nanoseconds.
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  if (::utimensat(AT_FDCWD, mPath.c_str(), times, 0) != 0) return failWithErrno();
  return succeed();
}

std::uint64_t FolderItem::Length() const {
  struct stat st;
  if (::stat(mPath.c_str(), &st) != 0) {
    failWithErrno();
    return 0;
  }
  // Folders, devices and other non-regular items have length 0.
  return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool FolderItem::IsWriteable() const {
  if (Locked()) return false;
  return ::access(mPath.c_str(), W_OK) == 0 || failWithErrno();
}

bool FolderItem::Locked() const {
  int flags = 0;
  if (!readInodeFlags(openInode(mPath), flags)) return failWithErrno();
  return (flags & FS_IMMUTABLE_FL) != 0;
}

// Only the immutable bit is changed; every other inode flag is written back as it was read.
bool FolderItem::SetLocked(bool locked) {
  FileDescriptor fd = openInode(mPath);
  int flags = 0;
  if (!readInodeFlags(fd, flags)) return failWithErrno();
  flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  if (::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) != 0) return failWithErrno();
  return succeed();
}

bool FolderItem::Visible() const {
  // A name starting with a dot is invisible whatever the Finder flags say.
  if (Name().starts_with('.')) return false;
  return (FinderFlags() & kInvisibleFlag) == 0;
}

bool FolderItem::SetVisible(bool visible) {
  return updateMacMetadata([visible](MacMetadata& metadata) {
    metadata.finderFlags =
        visible ? metadata.finderFlags & ~kInvisibleFlag : metadata.finderFlags | kInvisibleFlag;
  });
}

std::uint16_t FolderItem::FinderFlags() const { return macMetadata().finderFlags; }

bool FolderItem::SetFinderFlags(std::uint16_t flags) {
  return updateMacMetadata([flags](MacMetadata& metadata) { metadata.finderFlags = flags; });
}

std::uint16_t FolderItem::ExtendedFinderFlags() const { return macMetadata().extendedFinderFlags; }

bool FolderItem::SetExtendedFinderFlags(std::uint16_t flags) {
  return updateMacMetadata(
      [flags](MacMetadata& metadata) { metadata.extendedFinderFlags = flags; });
}

std::string FolderItem::MacType() const { return macMetadata().type; }

std::string FolderItem::MacCreator() const { return macMetadata().creator; }

bool FolderItem::SetMacType(const std::string& type) {
  return updateMacMetadata([&type](MacMetadata& metadata) { metadata.type = type; });
}

bool FolderItem::SetMacCreator(const std::string& creator) {
  return updateMacMetadata([&creator](MacMetadata& metadata) { metadata.creator = creator; });
}

bool FolderItem::SetMacTypeAndCreator(const std::string& type, const std::string& creator) {
  return updateMacMetadata([&type, &creator](MacMetadata& metadata) {
    metadata.type = type;
    metadata.creator = creator;
  });
}

bool FolderItem::Rename(const std::string& newName) {
  // The new name must be plain and stays in the same folder; otherwise EINVAL, with nothing
  // renamed.
  FolderItem renamed = Parent().TrueChild(newName);
  if (renamed.IsNull()) return fail(EINVAL);
  // RENAME_NOREPLACE makes an existing item at the new name fail the rename instead of being
  // replaced.
  if (::renameat2(AT_FDCWD, mPath.c_str(), AT_FDCWD, renamed.mPath.c_str(), RENAME_NOREPLACE) !=
      0) {
    return failWithErrno();
  }
  // Both sidecar paths are taken while mPath still names the old item.
  std::string oldSidecar = MacMetadataStore(mPath).SidecarPath();
  std::string newSidecar = MacMetadataStore(renamed.mPath).SidecarPath();
  mPath = renamed.mPath;
  // The cached listing belonged to the old path.
  mListing.reset();
  // A leftover sidecar at the new name would give the item foreign metadata.
  bool sidecarFollowed =
      ::rename(oldSidecar.c_str(), newSidecar.c_str()) == 0 ||
      (errno == ENOENT && (::unlink(newSidecar.c_str()) == 0 || errno == ENOENT));
  return sidecarFollowed ? succeed() : failWithErrno();
}

bool FolderItem::succeed() const {
  setLastErrorCode(0);
  return true;
}

bool FolderItem::fail(int code) const {
  setLastErrorCode(code);
  return false;
}

bool FolderItem::failWithErrno() const { return fail(errno); }

// When loading fails, the error is recorded and whatever metadata holds after the failed Load is
// returned.
MacMetadata FolderItem::macMetadata() const {
  MacMetadataStore store(mPath);
  MacMetadata metadata;
  if (!store.Load(metadata)) fail(store.LastErrorCode());
  return metadata;
}

bool FolderItem::updateMacMetadata(const std::function<void(MacMetadata&)>& change) {
  MacMetadataStore store(mPath);
  MacMetadata metadata;
  const bool loaded = store.Load(metadata);
  // The change is applied before anything is checked, because the shortcut below needs to know the
  // outcome.
  change(metadata);
  // Empty metadata without a sidecar is what the item has already; every
  // extracted file is given that, so it must cost no more than this lookup.
  if (loaded && !store.SidecarFound() && !store.SidecarPath().empty() && metadata.IsEmpty()) {
    return succeed();
  }
  struct stat st;
  // A missing item is refused with its own errno before any sidecar is written for it.
  if (::lstat(mPath.c_str(), &st) != 0) return failWithErrno();
  // A failure to read the flags makes Locked return false, so the write goes on as for an unlocked
  // item.
  if (Locked()) return fail(EPERM);
  if (!loaded) return fail(store.LastErrorCode());
  if (!store.Store(metadata)) return fail(store.LastErrorCode());
  return succeed();
}

}  // namespace velmar
