// Extracting one member to memory, to streams or into a folder, with its mode, time and Mac data.
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/UnixModeBits.h"
#include "streams/FileWriter.h"
#include "streams/OrvoFolderItem.h"
#include "streams/RsrcForkWriter.h"
#include "streams/StringWriter.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipFormat.h"

namespace velmar {

namespace {

// The longest target the system can store in a link.
constexpr std::size_t kMaxLinkTarget = PATH_MAX - 1;
// The kernel gives up after as many links.
constexpr int kMaxLinkHops = 40;

constexpr const char* kInternalError = "Internal error (exception)";
constexpr const char* kPathLeaves = "Refused: the path leaves the destination folder";
constexpr const char* kPathThroughLink = "Refused: the path passes through a symbolic link";
constexpr const char* kPathHasNul = "Refused: the path contains a NUL byte";
constexpr const char* kFolderIsLink = "Refused: the destination folder is a symbolic link";
constexpr const char* kLinkOutside = "Refused: the link target lies outside the destination folder";
constexpr const char* kLinkTooLong = "Refused: the link target is too long";
constexpr const char* kLinkHasNul = "Refused: the link target contains a NUL byte";
constexpr const char* kFolderOverFile =
    "Archive entry is a folder but a file exists at the destination already. Won't replace that.";
constexpr const char* kFileOverFolder =
    "Archive entry is a file but a folder exists at the destination already. Won't replace that.";

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  parts.push_back(path.substr(start));
  return parts;
}

// The names leading from boundary down to folder; nothing when folder does
// not lie inside boundary.
std::optional<std::vector<std::string>> namesBelow(const FolderItem& boundary, const FolderItem& folder) {
  if (boundary.IsNull() || folder.IsNull()) return std::nullopt;
  const std::string& base = boundary.AbsolutePath();
  const std::string& path = folder.AbsolutePath();
  if (path == base) return std::vector<std::string>();
  const std::string prefix = base == "/" ? base : base + "/";
  if (!path.starts_with(prefix)) return std::nullopt;
  return splitPath(path.substr(prefix.size()));
}

// Whether a link target, resolved from the link's folder, stays below the
// boundary, now and after later members are extracted. ".." may only step
// out of a real folder reached without passing a link: extraction never
// turns a folder into a link, but a missing name or a link may become (or
// be replaced by) a link that points elsewhere.
class LinkTargetCheck {
 public:
  explicit LinkTargetCheck(const FolderItem& boundary) : mBoundary(boundary.AbsolutePath()) {}

  bool staysInside(std::vector<std::string> names, const std::string& target, bool throughLink,
                   int hops) const {
    if (hops > kMaxLinkHops || target.starts_with('/')) return false;
    for (const std::string& part : splitPath(target)) {
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (names.empty() || throughLink || !isRealFolder(pathOf(names))) return false;
        names.pop_back();
        continue;
      }
      names.push_back(part);
      std::error_code error;
      const std::filesystem::path existingTarget = std::filesystem::read_symlink(pathOf(names), error);
      if (error) continue;
      // An existing link on the way must itself stay inside.
      const std::vector<std::string> folder(names.begin(), names.end() - 1);
      if (!staysInside(folder, existingTarget.string(), throughLink, hops + 1)) return false;
      throughLink = true;
    }
    return true;
  }

 private:
  std::string pathOf(const std::vector<std::string>& names) const {
    std::string path = mBoundary;
    for (const std::string& name : names) path += "/" + name;
    return path;
  }

  static bool isRealFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory;
  }

  std::string mBoundary;
};

// A link keeps its own date; setting the date through the path would change its target's.
void setLinkModificationDate(const FolderItem& link, std::int64_t seconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  utimensat(AT_FDCWD, link.AbsolutePath().c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Hosts whose external attributes carry the MS-DOS hidden bit, and those
// whose high half carries a Unix mode.
bool hostSetsHiddenBit(std::int32_t host) {
  return host == ZipFormat::kHostMSDOS || host == ZipFormat::kHostUnix || host == ZipFormat::kHostNTFS;
}

bool hostSetsUnixMode(std::int32_t host) {
  return hostSetsHiddenBit(host) || host == ZipFormat::kHostMacOSX;
}

}  // namespace

template <typename Result, typename Body>
Result ZipEntry::guarded(Result failure, Body body) {
  try {
    return body();
  } catch (const RuntimeError&) {
    setError(kInternalError);
    return failure;
  }
}

std::optional<std::string> ZipEntry::Extract(bool withMacData) {
  return guarded(std::optional<std::string>(), [&]() -> std::optional<std::string> {
    StringWriter writer;
    std::optional<MemoryBlock> macHeader;
    if (!Extract(withMacData, &writer, nullptr, macHeader)) return std::nullopt;
    return writer.WrittenData();
  });
}

bool ZipEntry::Extract(bool withMacData, SeqDataOutputStream* dataOut, SeqDataOutputStream* rsrcOut,
                       std::optional<MemoryBlock>& macHeader) {
  return guarded(false, [&] {
    if (dataOut == nullptr && rsrcOut == nullptr && !withMacData) return refuse(kInternalError);
    macHeader.reset();  // also when the engine throws
    UnzipFindings found;
    const bool ok =
        z_unzip({.dataOut = dataOut, .rsrcOut = rsrcOut, .macDetect = withMacData, .headerOnly = isFolder}, found);
    macHeader = std::move(found.macHeader);
    return ok;
  });
}

bool ZipEntry::Extract(const FolderItem& destination) { return Extract(destination, ExtractionOptions()); }

bool ZipEntry::Extract(const FolderItem& destination, bool withMacData, bool markExecutables, bool keepPartial,
                       bool ignoreBadMacData) {
  return Extract(destination, {.withMacData = withMacData,
                               .markExecutables = markExecutables,
                               .keepPartial = keepPartial,
                               .ignoreBadMacData = ignoreBadMacData});
}

bool ZipEntry::Extract(const FolderItem& destination, const ExtractionOptions& options) {
  return ExtractWithin(destination, destination.Parent(), options);
}

bool ZipEntry::ExtractBelow(const FolderItem& root, const ExtractionOptions& options) {
  const FolderItem destination = MakeDestination(root, false);
  if (destination.IsNull()) return false;
  return ExtractWithin(destination, root, options);
}

bool ZipEntry::ExtractWithin(const FolderItem& destination, const FolderItem& boundary,
                             const ExtractionOptions& options, DestinationFolder folder) {
  return guarded(false, [&] {
    if (destination.IsNull() && !options.keepPartial) return refuse("No destination given");
    const std::uint16_t mode = static_cast<std::uint16_t>(ZipArchiveData::ShiftRight16(ExternalFileAttributes()));
    const bool isLink = !isFolder && (mode & UnixModeBits::kFileTypeMask) == UnixModeBits::kSymlinkType;
    UnzipRequest request{
        .macDetect = options.withMacData, .headerOnly = isFolder, .ignoreBadMacData = options.ignoreBadMacData};
    UnzipFindings found;
    if (destination.IsNull()) return z_unzip(request, found);
    if (isLink && Size() > kMaxLinkTarget) return refuse(kLinkTooLong);
    const bool isBoundary = destination == boundary;
    // The boundary itself is never replaced by a file.
    if (!isFolder && isBoundary) return refuse(kFileOverFolder);

    std::unique_ptr<SeqDataOutputStream> fileOut;
    std::unique_ptr<SeqDataOutputStream> rsrcOut;
    StringWriter linkTarget;
    // The boundary may be a link; any other folder reached through one is refused.
    const bool prepared = isFolder ? prepareFolder(destination, isBoundary)
                                   : prepareFile(destination, isLink, options.withMacData, folder, fileOut, rsrcOut);
    if (!prepared) return false;
    request.dataOut = isLink ? &linkTarget : fileOut.get();
    request.rsrcOut = rsrcOut.get();
    const bool ok = z_unzip(request, found);
    if (!ok && (found.aborted || !options.keepPartial)) {
      if (!isBoundary) OrvoFolderItem(destination).Delete();
      return false;
    }
    if (isLink && !createLink(destination, linkTarget.WrittenData(), boundary)) return false;
    // A member "./" would otherwise give the caller's folder its mode (0777
    // opens a home folder to everyone), dates, Mac name or a sidecar beside it.
    if (isBoundary) return ok;
    FolderItem item = destination;
    applyAttributes(item, found.macHeader, isLink, options.markExecutables);
    return ok;
  });
}

bool ZipEntry::Verify() {
  return guarded(false, [&] {
    UnzipFindings found;
    return z_unzip({}, found);
  });
}

FolderItem ZipEntry::MakeDestination(const FolderItem& root, bool followAliases) {
  return guarded(FolderItem(), [&]() -> FolderItem {
    if (root.IsNull()) {
      refuse("No destination given");
      return {};
    }
    // The path is resolved before anything is created, so a refused member
    // leaves no folders behind.
    std::vector<std::string> names;
    for (const std::string& element : path()) {
      const std::string name = d->decodeFromZip(d->encodeForZip(element)).ToUTF8();
      if (name.find('\0') != std::string::npos) {
        refuse(kPathHasNul);
        return {};
      }
      if (name.empty() || name == ".") continue;
      if (name != "..") {
        names.push_back(name);
      } else if (names.empty()) {
        refuse(kPathLeaves);
        return {};
      } else {
        names.pop_back();
      }
    }
    FolderItem item = root;
    for (std::size_t i = 0; i < names.size(); ++i) {
      item = item.TrueChild(names[i]);
      if (!item.IsSymlink()) continue;
      // A link in the last place is replaced by a file member, never followed.
      if (i + 1 < names.size()) {
        refuse(kPathThroughLink);
        return {};
      }
      if (isFolder) {
        refuse(kFolderIsLink);
        return {};
      }
    }
    item = root;
    for (std::size_t i = 0; i < names.size() && !item.IsNull(); ++i) {
      item = MakeDestinationChild(item, names[i], followAliases && i + 1 < names.size());
    }
    if (item.IsNull()) refuse(kInternalError);
    return item;
  });
}

FolderItem ZipEntry::MakeDestinationChild(const FolderItem& parent, const std::string& name, bool followAliases) {
  try {
    // Only what the archive's encoding can hold.
    const std::string fitted = d->decodeFromZip(d->encodeForZip(name)).ToUTF8();
    if (fitted == "..") return parent.Parent();
    if (fitted.empty() || fitted == ".") return parent;
    if (!parent.Exists()) FolderItem(parent).CreateAsFolder();
    return followAliases ? parent.Child(fitted) : parent.TrueChild(fitted);
  } catch (const RuntimeError&) {
    return {};
  }
}

bool ZipEntry::prepareFolder(const FolderItem& destination, bool mayBeLink) {
  FolderItem folder = destination;
  if (!mayBeLink && folder.IsSymlink()) return refuse(kFolderIsLink);
  // True also for a folder that exists already.
  if (folder.CreateAsFolder()) return true;
  return refuse(folder.Exists() ? kFolderOverFile : "Folder creation failed");
}

bool ZipEntry::prepareFile(const FolderItem& destination, bool isLink, bool withMacData, DestinationFolder folder,
                           std::unique_ptr<SeqDataOutputStream>& dataOut,
                           std::unique_ptr<SeqDataOutputStream>& rsrcOut) {
  FolderItem file = destination;
  // Most destinations are new. An exclusive create fails on anything in the
  // way, link or not, without touching it; only then is the way cleared.
  // The new empty file goes to the writer still open.
  std::unique_ptr<BinaryStream> created = isLink ? nullptr : BinaryStream::Create(file, false);
  const bool mayHaveStaleSidecar = !created || folder != DestinationFolder::MadeWithoutSidecars;
  if (!created) {
    struct stat status {};
    if (::lstat(file.AbsolutePath().c_str(), &status) == 0) {
      // A link in the way is replaced, whatever it points to.
      if (S_ISDIR(status.st_mode)) return refuse(kFileOverFolder);
      OrvoFolderItem(file).Delete();
      if (file.Exists()) return refuse("A file exists already at the destination which can't be deleted");
    }
    if (isLink) return true;
    created = BinaryStream::Create(file, false);
    if (!created) return refuse("Creating destination file failed");
  }
  if (mayHaveStaleSidecar) {
    const std::string noCode(4, '\0');
    file.SetMacTypeAndCreator(noCode, noCode);
  }
  dataOut = std::make_unique<FileWriter>(file, std::move(created));
  if (withMacData) rsrcOut = std::make_unique<RsrcForkWriter>(file);
  return true;
}

bool ZipEntry::createLink(const FolderItem& destination, const std::string& target, const FolderItem& boundary) {
  if (target.size() > kMaxLinkTarget) return refuse(kLinkTooLong);
  if (target.find('\0') != std::string::npos) return refuse(kLinkHasNul);
  const std::optional<std::vector<std::string>> folder = namesBelow(boundary, destination.Parent());
  if (!folder || !LinkTargetCheck(boundary).staysInside(*folder, target, false, 0)) return refuse(kLinkOutside);
  OrvoFolderItem link(destination);
  link.CreateSymlink(target);
  if (link.LastErrorCode() != 0) return refuse("Creating destination file failed");
  return true;
}

void ZipEntry::applyAttributes(FolderItem& destination, const std::optional<MemoryBlock>& macHeader, bool isLink,
                               bool markExecutables) {
  if (const std::optional<std::int64_t> time = Time()) {
    if (isLink) {
      setLinkModificationDate(destination, *time);
    } else {
      destination.SetCreationDate(*time);  // most systems cannot; that is no failure
      destination.SetModificationDate(*time);
    }
  }
  if (!isLink) {
    std::string type;
    std::string creator;
    std::string macName;
    if (macHeader) {
      ApplyMacBinaryInformation(destination, macHeader);
    } else if (centralExtra()->GetTypeCreatorName(type, creator, macName)) {
      destination.SetMacTypeAndCreator(type, creator);
      if (!macName.empty()) z_adjustMacFilename(macName, 0, destination);
    }
  }
  const std::int32_t host = OSMadeBy();
  if (hostSetsHiddenBit(host) && (ExternalFileAttributes() & ZipFormat::kHiddenAttribute) != 0) {
    destination.SetVisible(false);
  }
  const auto mode = static_cast<std::uint16_t>(ZipArchiveData::ShiftRight16(ExternalFileAttributes()));
  OrvoFolderItem item(destination);
  if ((mode & UnixModeBits::kPermissionMask) != 0 && hostSetsUnixMode(host)) {
    // Like Info-ZIP unzip by default, an archive never grants set-user-ID or
    // set-group-ID: extraction often runs with rights the archive's maker lacks.
    item.SetUnixPermissions(mode & ~UnixModeBits::kSetIdBits);
  } else if (markExecutables && !isFolder && !IsTextFile()) {
    item.SetUnixPermissions(item.UnixPermissions() | UnixModeBits::kExecuteBits);
  }
}

bool ZipEntry::refuse(const std::string& message) {
  setError(message);
  return false;
}

}  // namespace velmar
