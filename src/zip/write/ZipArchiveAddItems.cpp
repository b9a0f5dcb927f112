// Adding files, links and folder trees from disk, and measuring what they would add.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ResourceFork.h"
#include "platform/TextCompare.h"
#include "platform/UnixModeBits.h"
#include "platform/Yield.h"
#include "streams/FileReader.h"
#include "streams/OrvoFolderItem.h"
#include "streams/RsrcForkReader.h"
#include "streams/SymlinkReader.h"
#include "zip/MacBinaryLayout.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipFormat.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar {

namespace {

// SymlinkReader stops at 2048 bytes; asking for more reads the whole target.
constexpr std::int32_t kLinkReadSize = 4096;

// Set by readItemContent when the item is missing or a link cannot be opened; kOpenRsrcFailed is
// used when the resource fork cannot be measured.
constexpr char kOpenDataFailed[] = "Opening the source data stream failed";
constexpr char kOpenRsrcFailed[] = "Opening the source rsrc stream failed";
// EPUB readers expect this member first and unadorned.
constexpr char kMimetypeName[] = "mimetype";

// Keeps only the file-type bits of an lstat mode, so permission bits never affect the comparisons
// with the UnixModeBits type constants.
std::uint16_t fileType(std::uint16_t mode) { return mode & UnixModeBits::kFileTypeMask; }

// The bytes a link's member holds: its target path as stored in the link.
std::optional<std::uint64_t> linkTargetLength(const FolderItem& link) {
  // The length is the count of bytes actually read, capped at kLinkReadSize; a link that cannot be
  // opened gives nothing, which readItemContent reports as kSourceNotOpened.
  SymlinkReader reader{OrvoFolderItem(link)};
  if (!reader.Open()) return std::nullopt;
  return reader.Read(kLinkReadSize).size();
}

// Nothing when the item's Mac data cannot be read.
std::optional<std::uint32_t> resourceForkLength(const FolderItem& file) {
  int result = ResourceFork::kNoError;
  const std::unique_ptr<ResourceFork> fork = ResourceFork::Open(file, false, result);
  // A missing fork (kFileNotFound) counts as an empty one of length 0, so a file without a
  // resource fork can still be added; any other open failure gives nothing.
  if (!fork) {
    return result == ResourceFork::kFileNotFound ? std::optional<std::uint32_t>(0) : std::nullopt;
  }
  // Narrowed to 32 bits to match ItemContent::rsrcLength and the length z_zip receives.
  return static_cast<std::uint32_t>(fork->Length());
}

// The Unix mode in the high half, hidden and read-only in the MS-DOS bits.
void applyExternalAttributes(const FolderItem& item, std::uint16_t mode, ZipEntry& entry) {
  std::int32_t attributes = entry.ExternalFileAttributes();
  // With mode 0 the existing attributes and host stay as they are; otherwise the mode fills the
  // upper 16 bits and only the low MS-DOS bits of the old value survive.
  if (mode != 0) {
    entry.SetOSMadeBy(ZipFormat::kHostUnix);
    attributes = ZipArchiveData::ShiftLeft16(mode) | (attributes & ZipFormat::kLowAttributesMask);
  }
  if (!item.Visible()) attributes |= ZipFormat::kHiddenAttribute;
  // A link's own permissions mean nothing here, and asking would follow it.
  if (fileType(mode) != UnixModeBits::kSymlinkType && !item.IsWriteable()) attributes |= ZipFormat::kReadOnlyAttribute;
  entry.SetExternalFileAttributes(attributes);
}

}  // namespace

// Filled by readItemContent and read both by memberSize for size queries and by storeItem for
// writing, so both paths agree on a member's size.
struct ZipArchive::ItemContent {
  std::uint16_t mode = 0;    // from lstat: file type and permission bits
  std::uint64_t length = 0;  // data fork, or link target
  std::uint32_t rsrcLength = 0;
  std::optional<std::int64_t> modified;  // a link's is its target's
  bool plain = true;  // not wrapped as MacBinary

  bool isFolder() const { return fileType(mode) == UnixModeBits::kFolderType; }
  bool isLink() const { return fileType(mode) == UnixModeBits::kSymlinkType; }
  // Plain members hold just the data or link target; MacBinary ones hold the header plus data and
  // resource fork, each padded to the Mac block size.
  std::uint64_t memberSize() const {
    return plain ? length
                 : MacBinaryLayout::kMacHeaderSize + MacBinaryLayout::paddedToMacBlock(length) +
                       MacBinaryLayout::paddedToMacBlock(rsrcLength);
  }
};

// Stores the item under its own cleaned name at the archive root; a positive result is the new
// entry's index, a negative one an error code.
std::int32_t ZipArchive::AddItemToRoot(const FolderItem& item, std::int32_t macMode, bool compress) {
  return static_cast<std::int32_t>(z_addItem(item, d->cleanName(item.Name()), macMode, false, compress));
}

// The path is used exactly as given, without cleaning, and the member is always compressed.
std::int32_t ZipArchive::AddItemWithRawPath(const FolderItem& item, const std::string& path, std::int32_t macMode) {
  return static_cast<std::int32_t>(z_addItem(item, path, macMode, false, true));
}

// The empty name passes because z_addItem skips the empty-name check for size queries; the result
// is memberSize or a negative code.
std::int64_t ZipArchive::CalcItemSize(const FolderItem& item, std::int32_t macMode) {
  return z_addItem(item, "", macMode, true, false);
}

bool ZipArchive::AddFolderContents(const FolderItem& folder, const std::string& path, std::int32_t macMode,
                                   std::int32_t /*aliasHandling*/, bool includeInvisible, bool compress) {
  if (!IsWritable()) {
    z_noWriteMsg();
    return false;
  }
  // Collapses every doubled slash; the search restarts at the same place, so runs shrink fully:
  // "a/" gives "a/", "a//b" gives "a/b/", and "" gives "/".
  std::string base = path + "/";
  for (std::size_t at = base.find("//"); at != std::string::npos; at = base.find("//", at)) {
    base.erase(at, 1);
  }
  // In write mode z_addFolderContents returns 0 on success and a negative code otherwise.
  return z_addFolderContents(folder, base, macMode, includeInvisible, false, compress) == 0;
}

std::int64_t ZipArchive::CalcFolderSize(const FolderItem& folder, std::int32_t macMode,
                                        std::int32_t /*aliasHandling*/, bool includeInvisible) {
  // Walks the tree without writing; the total sums memberSize over files and links only, because
  // folder entries are not added in size mode.
  return z_addFolderContents(folder, "", macMode, includeInvisible, true, false);
}

std::int64_t ZipArchive::z_addItem(const FolderItem& item, std::string name, std::int32_t macMode, bool sizeOnly,
                                   bool compress) {
  try {
    // Only writing needs a writable archive; size queries work on any.
    if (!sizeOnly && !IsWritable()) {
      z_noWriteMsg();
      return kNothingAdded;
    }
    if (item.IsNull()) {
      errmsg = "no file reference given";
      return kNothingAdded;
    }
    // Checked before a folder gets its "/", which would hide an empty name.
    if (!sizeOnly && name.empty()) {
      errmsg = "Name must not be empty";
      return kEmptyName;
    }
    ItemContent content;
    // Any non-zero value is an error code, with errmsg already set.
    if (const std::int64_t failure = readItemContent(item, macMode, content); failure != 0) {
      return failure;
    }
    if (sizeOnly) {
      // Returned before the ZIP32 limit check, so sizes above it are still reported.
      return static_cast<std::int64_t>(content.memberSize());
    }
    // storeItem passes the length to z_zip as 32 bits, so larger members are refused here instead
    // of being truncated.
    if (content.memberSize() > ZipFormat::kMaxZip32Value) {
      errmsg = "File too large for a ZIP archive without ZIP64";
      return kAddFailed;
    }
    if (content.isFolder() && !name.ends_with('/')) {
      name += '/';
    }
    const std::int64_t result = storeItem(item, name, content, compress);
    // Only a positive result is used as an index into entries_1.
    if (result > 0) {
      applyExternalAttributes(item, content.mode, *d->entries_1[static_cast<std::size_t>(result)]);
    }
    return result;
  } catch (const RuntimeError&) {
    errmsg = "An unexpected error occured while storing an item";
    return kAddException;
  }
}

// Only files, folders and links are read: opening a FIFO or a device would
// block or never end.
std::int64_t ZipArchive::readItemContent(const FolderItem& item, std::int32_t macMode, ItemContent& content) {
  // The mode comes from lstat, so a link is seen as a link and not as its target.
  const OrvoFolderItem source(item);
  if (!source.Exists()) {
    errmsg = kOpenDataFailed;
    return kSourceNotOpened;
  }
  content.mode = source.UnixStatMode();
  if (content.isLink()) {
    const std::optional<std::uint64_t> length = linkTargetLength(item);
    if (!length) {
      errmsg = kOpenDataFailed;
      return kSourceNotOpened;
    }
    content.length = *length;
    content.modified = item.ModificationDate();
    return 0;
  }
  content.modified = source.UnixModificationTime();
  if (content.isFolder()) {
    return 0;
  }
  if (fileType(content.mode) != UnixModeBits::kRegularFileType) {
    errmsg = "Only files, folders and symbolic links can be stored";
    return kSourceNotOpened;
  }
  content.length = source.UnixSize();
  // The resource fork is measured only in MacBinary modes; otherwise rsrcLength stays 0.
  if (macMode >= kMacModeForksAsMacBinary) {
    const std::optional<std::uint32_t> rsrcLength = resourceForkLength(item);
    if (!rsrcLength) {
      errmsg = kOpenRsrcFailed;
      return kSourceNotOpened;
    }
    content.rsrcLength = *rsrcLength;
  }
  // kMacModeAllAsMacBinary always wraps; kMacModeForksAsMacBinary wraps only files with a resource
  // fork of at least one byte; other modes stay plain, as do the folders and links that returned
  // above.
  content.plain = macMode != kMacModeAllAsMacBinary && (macMode != kMacModeForksAsMacBinary || content.rsrcLength < 1);
  return 0;
}

std::int64_t ZipArchive::storeItem(const FolderItem& item, const std::string& name, const ItemContent& content,
                                   bool compress) {
  // A folder gets no data stream, so z_zip receives a null data input for it.
  std::unique_ptr<SeqDataInputStream> dataIn;
  if (content.isLink()) {
    dataIn = std::make_unique<SymlinkReader>(OrvoFolderItem(item));
  } else if (!content.isFolder()) {
    dataIn = std::make_unique<FileReader>(item);
  }
  std::unique_ptr<SeqDataInputStream> rsrcIn;
  std::optional<MemoryBlock> macHeader;
  std::shared_ptr<ZipExtraField> extra;
  // Matched ignoring case; such a member never gets an extra field.
  const bool isMimetype = EqualsIgnoringCase(item.Name(), kMimetypeName);
  if (!content.plain) {
    if (content.rsrcLength > 0) {
      rsrcIn = std::make_unique<RsrcForkReader>(item);
    }
    // The header carries the item's own name, not the path it is stored under.
    macHeader = MakeMacBinaryHeader(item, content.length, content.rsrcLength, item.Name());
    if (!isMimetype) {
      extra = MakeZipExtraField(item);
    }
  } else if (mAddMacSpecifica && !isMimetype) {
    extra = MakeZipExtraField(item, "");
  }
  // The narrowing is guarded by the kMaxZip32Value check in z_addItem.
  return z_zip(dataIn.get(), static_cast<std::uint32_t>(content.length), rsrcIn.get(), content.rsrcLength,
               macHeader, name, content.modified, std::move(extra), compress);
}

std::int64_t ZipArchive::z_addFolderContents(const FolderItem& folder, const std::string& path,
                                             std::int32_t macMode, bool includeInvisible, bool sizeOnly,
                                             bool compress) {
  try {
    if (folder.IsNull() || !folder.IsFolder()) {
      errmsg = "no folder reference given";
      return kAddException;
    }
    std::vector<FolderItem> files;
    std::vector<FolderItem> folders;
    const std::uint32_t count = folder.Count();
    // Children are numbered from 1 to count inclusive.
    for (std::uint32_t i = 1; i <= count; ++i) {
      FolderItem child = folder.Item(i);
      if (child.IsNull() || (!includeInvisible && !child.Visible())) continue;
      // A link to a folder is stored as a link, not walked.
      (!child.IsSymlink() && child.IsFolder() ? folders : files).push_back(std::move(child));
    }
    std::int64_t total = 0;
    // All files and links come first, then each subfolder's entry followed by its contents.
    for (const FolderItem& file : files) {
      bool abort = false;
      // The monitor may cancel before each file; that ends the whole walk with kAddException.
      if (d->monitor) {
        d->monitor->ItemStarting(file, abort);
        if (abort) {
          errmsg = "Aborted";
          return kAddException;
        }
      }
      const std::string filePath = sizeOnly ? std::string() : path + d->cleanName(file.Name());
      const std::int64_t result = z_addItem(file, filePath, macMode, sizeOnly, compress);
      // A negative result is a failure; so is 0 when writing, though in size mode 0 is a valid
      // length. z_abort decides whether the walk goes on.
      if (result < 0 || (result == 0 && !sizeOnly)) {
        if (z_abort(file, static_cast<std::int32_t>(result), errmsg, true)) return kAddException;
      } else if (sizeOnly) {
        total += result;
      }
      Yield();
    }
    for (const FolderItem& subfolder : folders) {
      std::string subfolderPath = path;
      // In size mode the path stays empty and no folder entry is counted.
      if (!sizeOnly) {
        subfolderPath = path + d->cleanName(subfolder.Name()) + "/";
        const std::int64_t result = z_addItem(subfolder, subfolderPath, macMode, false, compress);
        // The failure is reported against the parent folder, not the subfolder.
        if (result <= 0 && z_abort(folder, static_cast<std::int32_t>(result), errmsg, true)) return kAddException;
      }
      // One that vanished since the listing has nothing left to walk.
      if (!subfolder.IsFolder()) continue;
      const std::int64_t result =
          z_addFolderContents(subfolder, subfolderPath, macMode, includeInvisible, sizeOnly, compress);
      // An error from a nested walk is passed straight up; in write mode a successful one adds 0.
      if (result < 0) return result;
      total += result;
    }
    return sizeOnly ? total : 0;
  } catch (const RuntimeError&) {
    errmsg = "Unexpected error (exception) in 'z_addFolderContents'";
    return kAddException;
  }
}

// Without a monitor it always stops. With one, stop starts as !continuable and the monitor may
// change it, but a failure that is not continuable stops regardless: a continuable failure the
// monitor leaves alone returns false, and the walk goes on.
bool ZipArchive::z_abort(const FolderItem& item, std::int32_t code, std::string message, bool continuable) {
  errmsg = message;
  bool stop = true;
  if (d->monitor) {
    stop = !continuable;
    d->monitor->ItemFailed(item, code, message, stop);
  }
  return stop || !continuable;
}

}  // namespace velmar
