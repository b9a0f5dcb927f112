#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmar {

struct MacMetadata;

// A reference by absolute path to a file or folder, which may not exist yet.
// Operations that fail record a code in LastErrorCode: 0 after success, the
// errno of a failed system call, or for CopyFileTo one of the copy codes below.
// Mac-only properties (type, creator, Finder flags) live in the item's
// AppleDouble sidecar (see MacMetadataStore).
class FolderItem {
 public:
  // Codes of CopyFileTo: 0 = copied; everything above 100 is a failure.
  static constexpr int kCopyDestinationMissing = 101;
  static constexpr int kCopySourceMissing = 102;
  static constexpr int kCopyAccessDenied = 103;
  static constexpr int kCopyNoSpace = 104;
  static constexpr int kCopyFailed = 105;

  FolderItem() = default;  // names nothing
  explicit FolderItem(std::string absolutePath);
  virtual ~FolderItem() = default;
  FolderItem(const FolderItem&) = default;
  FolderItem& operator=(const FolderItem&) = default;

  // The item at an absolute path; "." and ".." components and a trailing
  // slash are normalised away. A relative path names nothing.
  static FolderItem FromAbsolutePath(const std::string& path);

  bool IsNull() const { return mPath.empty(); }
  const std::string& AbsolutePath() const { return mPath; }
  // Empty for the root.
  std::string Name() const;
  // The containing folder; names nothing for the root.
  FolderItem Parent() const;
  // The child of that name; a symbolic link is resolved to its target (also
  // when that is missing). A name that is empty, "." or ".." or holds a "/"
  // names nothing.
  FolderItem Child(const std::string& name) const;
  // The child of that name as it is, also when it is a link.
  FolderItem TrueChild(const std::string& name) const;

  virtual bool Exists() const;
  bool IsFolder() const;  // follows links
  bool IsSymlink() const;
  // Finder aliases do not exist on this system.
  bool IsAlias() const { return false; }

  // Number of entries of a folder ("." and ".." excluded), in the system's
  // listing order; Item(1..Count()) walks them. Count() takes a snapshot that
  // later Item calls reuse, so a loop over a folder reads it once.
  std::uint32_t Count() const;
  // 1-based; names nothing when out of range. A link is given as itself, not
  // resolved. The sidecar "._name" of an item "name" is part of that item and
  // no entry of its own.
  FolderItem Item(std::uint32_t index) const;

  // True also when the folder exists already.
  bool CreateAsFolder();
  enum class FolderCreation { Made, Existed, Failed };
  // CreateAsFolder that tells a folder it made from one that was there.
  FolderCreation MakeFolder();
  // Removes a file, a link or an empty folder, and its sidecar.
  virtual void Delete();
  // Copies this file or folder (recursively) into destinationFolder under its
  // own name, with its sidecar; LastErrorCode gets 0 or a copy code above 100.
  void CopyFileTo(const FolderItem& destinationFolder);

  // Seconds since 1970-01-01 UTC; nothing when unknown.
  std::optional<std::int64_t> CreationDate() const;
  std::optional<std::int64_t> ModificationDate() const;
  // Linux cannot set a creation date: false, quietly.
  bool SetCreationDate(std::int64_t seconds);
  bool SetModificationDate(std::int64_t seconds);

  // Length of the data fork; 0 for folders and missing items.
  virtual std::uint64_t Length() const;
  // Not locked and writeable by this process.
  bool IsWriteable() const;
  // The Finder lock, mapped to the immutable flag.
  bool Locked() const;
  bool SetLocked(bool locked);
  // False for a leading "." or the Finder invisible flag.
  bool Visible() const;
  // Sets or clears the Finder invisible flag; a leading "." stays invisible.
  bool SetVisible(bool visible);
  std::uint16_t FinderFlags() const;
  bool SetFinderFlags(std::uint16_t flags);
  // Script code (high byte) and extended Finder flags (low byte).
  std::uint16_t ExtendedFinderFlags() const;
  bool SetExtendedFinderFlags(std::uint16_t flags);

  // Four bytes each; four zero bytes when none is recorded. Setters pad or cut
  // to four bytes; Mac metadata of a locked item cannot change (EPERM). A
  // setter that leaves an item without a sidecar with empty metadata changes
  // nothing and succeeds without looking at the item itself.
  std::string MacType() const;
  std::string MacCreator() const;
  bool SetMacType(const std::string& type);
  bool SetMacCreator(const std::string& creator);
  // Both in one update of the Mac data, which an extraction does per file.
  bool SetMacTypeAndCreator(const std::string& type, const std::string& creator);

  // Rename within the same folder, never over an existing item; the sidecar
  // follows and this item then names the renamed one.
  bool Rename(const std::string& newName);

  int LastErrorCode() const { return mLastErrorCode; }

  friend bool operator==(const FolderItem& a, const FolderItem& b) { return a.mPath == b.mPath; }

 protected:
  void setLastErrorCode(int code) const { mLastErrorCode = code; }

 private:
  bool succeed() const;
  bool fail(int code) const;
  bool failWithErrno() const;
  MacMetadata macMetadata() const;
  bool updateMacMetadata(const std::function<void(MacMetadata&)>& change);

  std::string mPath;
  mutable int mLastErrorCode = 0;
  mutable std::shared_ptr<const std::vector<std::string>> mListing;
};

}  // namespace velmar
