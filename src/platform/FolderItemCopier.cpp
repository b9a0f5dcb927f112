// Copying a file, link or folder tree with sidecars and dates; a replaced file is swapped in only when complete.
#include "platform/FolderItemCopier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/MacMetadataStore.h"
#include "platform/Yield.h"

namespace velmar {
namespace {

// Only the permission, set-id and sticky bits of st_mode are kept for fchmod and mkdir; the
// file-type bits are dropped.
constexpr mode_t kModeBits = 07777;

// Declared ahead because copyFolder recurses through it for every entry.
int copyItem(const FolderItem& source, const FolderItem& destinationFolder);

// Maps an errno from the copy helpers to FolderItem's codes. For example, EROFS gives
// kCopyAccessDenied, EDQUOT gives kCopyNoSpace, and EINVAL or EOPNOTSUPP fall through to
// kCopyFailed.
int copyCode(int error) {
  switch (error) {
    case 0:
      return 0;
    case EACCES:
    case EPERM:
    case EROFS:
      return FolderItem::kCopyAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return FolderItem::kCopyNoSpace;
    default:
      return FolderItem::kCopyFailed;
  }
}

// Reads until end of file and hands each chunk to writeAll. An interrupted read is retried; on a
// false return, errno holds the failing call's error for copyFile.
bool copyData(FileDescriptor& from, FileDescriptor& to) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(from.get(), buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0 && errno != EINTR) return false;
    if (got > 0 && !to.writeAll(std::string_view(buffer, static_cast<std::size_t>(got))))
      return false;
  }
}

// Errors are errno values here; 0 is success.
int copyFile(const std::string& source, const std::string& target, const struct stat& st) {
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) return errno;
  // Written beside the target and renamed over it, so a failed copy leaves an
  // existing file as it was.
  std::string temporary = FolderItem(target).Parent().AbsolutePath() + "/.velmar-copy-XXXXXX";
  // mkostemp fills in the XXXXXX in place, so temporary then holds the real name that rename and
  // unlink use.
  FileDescriptor to(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!to.valid()) return errno;
  // The source's access and modification times are set on the open descriptor before the rename,
  // so the target appears with them already.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  bool copied = copyData(from, to) && ::fchmod(to.get(), st.st_mode & kModeBits) == 0 &&
                ::futimens(to.get(), times) == 0 && to.close() &&
                ::rename(temporary.c_str(), target.c_str()) == 0;
  if (copied) return 0;
  // Taken before unlink, which could overwrite errno.
  int error = errno;
  ::unlink(temporary.c_str());
  return error;
}

// A link is copied as its text, not followed, so a dangling link is copied too.
int copyLink(const std::string& source, const std::string& target, const struct stat& st) {
  std::error_code error;
  std::filesystem::path linkTarget = std::filesystem::read_symlink(source, error);
  if (error) return error.value();
  struct stat existing;
  // An existing file or link of that name is removed first, since symlink does not replace. An
  // existing folder is left in place, so symlink then fails with EEXIST.
  if (::lstat(target.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) &&
      ::unlink(target.c_str()) != 0) {
    return errno;
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::symlink(linkTarget.c_str(), target.c_str()) != 0 ||
      ::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  return 0;
}

int copyFolder(const FolderItem& source, const FolderItem& target, const struct stat& st) {
  // The owner also gets read, write and search bits, so the copy of a read-only folder can still
  // be filled. An existing folder of that name is filled instead of failing.
  if (::mkdir(target.AbsolutePath().c_str(), (st.st_mode & kModeBits) | S_IRWXU) != 0) {
    int error = errno;
    if (error != EEXIST || !target.IsFolder()) return error;
  }
  FolderItem folder(source.AbsolutePath());
  std::uint32_t count = folder.Count();
  // A failed listing counts as the first error.
  int firstError = folder.LastErrorCode();
  for (std::uint32_t i = 1; i <= count; ++i) {
    int error = copyItem(folder.Item(i), target);
    // Only the first failure is kept; later entries are still copied.
    if (firstError == 0) firstError = error;
    Yield();
  }
  // Last, since filling the folder changed its date.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, target.AbsolutePath().c_str(), times, 0) != 0 && firstError == 0) {
    firstError = errno;
  }
  return firstError;
}

// The target's metadata becomes the source's: a sidecar is copied, a stale
// one at the target is removed.
int copySidecar(const FolderItem& source, const FolderItem& target) {
  // For example, "/a/b.txt" has its sidecar at "/a/._b.txt".
  std::string from = MacMetadataStore(source.AbsolutePath()).SidecarPath();
  std::string to = MacMetadataStore(target.AbsolutePath()).SidecarPath();
  struct stat st;
  // lstat supplies the st whose mode and dates copyFile gives to the target's sidecar.
  if (::lstat(from.c_str(), &st) == 0) return copyFile(from, to, st);
  if (errno != ENOENT) return errno;
  return ::unlink(to.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int copyItem(const FolderItem& source, const FolderItem& destinationFolder) {
  struct stat st;
  if (::lstat(source.AbsolutePath().c_str(), &st) != 0) return errno;
  // TrueChild is used so that an existing link at the target is replaced, by copyLink or by
  // copyFile's rename, rather than followed.
  FolderItem target = destinationFolder.TrueChild(source.Name());
  // The root has an empty name, which names no child.
  if (target.IsNull()) return EINVAL;
  int error = EOPNOTSUPP;  // devices, FIFOs and sockets are not copied
  if (S_ISDIR(st.st_mode)) {
    error = copyFolder(source, target, st);
  } else if (S_ISLNK(st.st_mode)) {
    error = copyLink(source.AbsolutePath(), target.AbsolutePath(), st);
  } else if (S_ISREG(st.st_mode)) {
    error = copyFile(source.AbsolutePath(), target.AbsolutePath(), st);
  }
  // The sidecar is copied only after the item itself succeeded.
  return error != 0 ? error : copySidecar(source, target);
}

// A folder copied into itself or below itself would never end.
bool isWithin(const FolderItem& folder, const FolderItem& ancestor) {
  std::error_code innerError;
  std::error_code outerError;
  std::string inner = std::filesystem::canonical(folder.AbsolutePath(), innerError).string();
  std::string outer = std::filesystem::canonical(ancestor.AbsolutePath(), outerError).string();
  // The added "/" keeps "/ab" from counting as inside "/a". A path that cannot be resolved counts
  // as outside.
  return !innerError && !outerError && (inner == outer || inner.starts_with(outer + "/"));
}

}  // namespace

int FolderItemCopier::Copy(const FolderItem& source, const FolderItem& destinationFolder) {
  struct stat st;
  // lstat is used, so a dangling link still counts as a source.
  if (source.IsNull() || ::lstat(source.AbsolutePath().c_str(), &st) != 0) {
    return FolderItem::kCopySourceMissing;
  }
  if (!destinationFolder.IsFolder()) return FolderItem::kCopyDestinationMissing;
  // For example, copying "/x" into "/x/y" is refused, since the copy would land inside the tree
  // being walked.
  if (S_ISDIR(st.st_mode) && isWithin(destinationFolder, source)) return FolderItem::kCopyFailed;
  return copyCode(copyItem(source, destinationFolder));
}

}  // namespace velmar
