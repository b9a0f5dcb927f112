#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/FolderItem.h"

namespace velmar {

// A FolderItem that also knows POSIX modes and symbolic links. The result
// of lstat is cached; operations that change the item make the cache stale,
// and every read of a cached value refreshes a stale cache first.
// Failures set LastErrorCode to the errno of the failed call, 0 after success.
class OrvoFolderItem : public FolderItem {
 public:
  OrvoFolderItem() = default;
  explicit OrvoFolderItem(const FolderItem& item);
  explicit OrvoFolderItem(std::string absolutePath);
  // Copies the other item's cache as it is, stale or fresh.
  OrvoFolderItem(const OrvoFolderItem&) = default;
  OrvoFolderItem& operator=(const OrvoFolderItem&) = default;

  // A link goes without its target; anything else as FolderItem::Delete.
  void Delete() override;
  // A stale cache is refreshed (lstat: a dangling link exists); a fresh one
  // is checked with stat, which follows links.
  bool Exists() const override;

  bool IsMacAlias() const;
  bool IsSymlink() const;
  // Also for an item that does not exist yet: the nearest existing
  // ancestor's path with the missing names appended; empty when none exists.
  const std::string& UnixPath() const;
  std::uint16_t UnixStatMode() const;
  // Size and modification time (seconds) of the item itself: a link's own,
  // not its target's. Cached with the mode, so they cost no call of their own.
  std::uint64_t UnixSize() const;
  std::int64_t UnixModificationTime() const;
  // Permission, set-id and sticky bits.
  std::uint16_t UnixPermissions() const;
  // Bits above 0o7777 are dropped. A link's own mode is changed where the
  // system can; otherwise a link is left alone and that counts as success.
  void SetUnixPermissions(std::uint16_t mode);
  // Creates a link at this item's path pointing to target, taken verbatim.
  void CreateSymlink(const std::string& target);

  // Refreshes the cache; on failure the old values stay and it stays stale.
  void update() const;
  void updateFrom(const OrvoFolderItem& other);

  static std::string NativePath(const FolderItem& item);
  // This system has no file-system references: an existing item's path
  // stands in for one; nothing when the item does not exist.
  static std::optional<std::string> FSRefOfFolderItem(const FolderItem& item);
  // Empty for no reference.
  static std::string FSRefMakePath(const std::optional<std::string>& ref);
  // The calling thread's errno (a function cannot be named after the macro).
  static int lastErrno();
  // Both exist, share the parent folder and have names equal regardless of case.
  static bool SameFolderItem(const FolderItem& a, const FolderItem& b);

 private:
  void refreshIfStale() const;
  // lchmod where the system has a working one, else chmodUnlessLink.
  int lchmodOrChmodUnlessLink(std::uint16_t mode) const;
  // chmod, except that a link is left alone; the result of the call.
  int chmodUnlessLink(std::uint16_t mode) const;

  mutable std::string mPath;
  mutable std::uint32_t mMode = 0;
  mutable std::uint64_t mSize = 0;
  mutable std::int64_t mModified = 0;
  mutable bool mIsSymlink = false;
  mutable bool mIsAlias = false;
  mutable bool mNeedsUpdate = true;
};

}  // namespace velmar
