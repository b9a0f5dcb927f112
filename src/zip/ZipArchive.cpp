// ZipArchive: construction, entry lookup, names and name encodings, the archive stream.
#include "zip/ZipArchive.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/ZStream.h"
#include "streams/OrvoFolderItem.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"

namespace velmar {

namespace {

// Entries point back at the shared state that holds them; emptying the
// lists breaks that cycle.
void emptyEntryLists(ZipArchiveData& data) {
  // Entries are numbered from 1 and slot 0 stays empty, so entries_1 keeps one element; swapping
  // with new vectors also frees the capacity they held.
  std::vector<std::shared_ptr<ZipEntry>>(1).swap(data.entries_1);
  std::vector<std::shared_ptr<ZipEntry>>().swap(data.mergedEntries);
}

}  // namespace

ZipArchive::ZipArchive() { z_setup(); }

ZipArchive::~ZipArchive() {
  try {
    if (IsOpen()) {
      // justCreated is read before Close, because Close resets it; when closing fails on a newly
      // created archive, its file is deleted.
      const bool created = justCreated;
      if (!Close() && created && !d->theFile.IsNull()) {
        d->theFile.Delete();
      }
    }
  } catch (const RuntimeError&) {
    // A destructor reports nothing.
  }
  // Entries and tree nodes still held elsewhere keep d alive; what d holds
  // of them goes with the archive.
  emptyEntryLists(*d);
  d->tree.reset();
}

void ZipArchive::z_setup() {
  d = std::make_shared<ZipArchiveData>();
  d->copyChunkSize = ZipArchiveData::kDefaultCopyChunkSize;
}

bool ZipArchive::Close() {
  if (!d || !d->zipStream) {
    return true;
  }
  // The directory is written only when something changed; the stream is released and all state is
  // reset even if that write failed, and the return value reports only the write.
  const bool written = !d->dirty || z_writeDirectory();
  releaseStream();
  emptyEntryLists(*d);
  d->memberLayout.clear();
  compressor.reset();
  entriesRead = false;
  justCreated = false;
  marked = false;
  mSavedDirectory = SavedDirectory();
  writeMode = false;
  writeSequentially = false;
  return written;
}

void ZipArchive::attachStream(std::shared_ptr<BinaryStream> stream) {
  // ZIP header fields are little-endian, so the stream is switched before anything is read or
  // written through it.
  stream->SetLittleEndian(true);
  d->zipStream = std::move(stream);
}

void ZipArchive::releaseStream() {
  if (d->zipStream) {
    d->zipStream->Close();
    d->zipStream.reset();
  }
}

// Open exactly while a stream is attached; Close releases it.
bool ZipArchive::IsOpen() const { return d && d->zipStream != nullptr; }

bool ZipArchive::IsWritable() const { return IsOpen() && writeMode; }

void ZipArchive::z_noWriteMsg() { errmsg = "Archive was opened read-only"; }

void ZipArchive::requireEntriesRead() const {
  if (!entriesRead) {
    throw RuntimeError("The archive directory has not been read");
  }
}

std::int32_t ZipArchive::EntryCount() const {
  requireEntriesRead();
  return d->EntryCount();
}

std::shared_ptr<ZipEntry> ZipArchive::Entry(std::int32_t index) const {
  requireEntriesRead();
  // index is 1-based and maps straight onto entries_1, whose slot 0 is unused; 0 and anything
  // above EntryCount throw.
  if (index < 1 || index > d->EntryCount()) {
    throw OutOfBoundsError("Entry index " + std::to_string(index) + " out of bounds");
  }
  return d->entries_1[static_cast<std::size_t>(index)];
}

std::int32_t ZipArchive::EntryIdxByRawPath(const std::string& rawPath, std::int32_t startIndex) const {
  requireEntriesRead();
  // One past the last entry is still accepted as a start index.
  if (startIndex < 1 || startIndex > d->EntryCount() + 1) {
    throw OutOfBoundsError("Start index " + std::to_string(startIndex) + " out of bounds");
  }
  // The raw path is put into the archive's name encoding before the lookup, so encoded names are
  // compared.
  return d->lookup(z_pathToEncName(rawPath), startIndex);
}

std::int32_t ZipArchive::IndexOfEntry(const std::shared_ptr<ZipEntry>& entry) const {
  if (!entry) {
    return 0;
  }
  const auto& entries = d->entries_1;
  // The search starts past the unused slot 0 and compares pointers, so only this same entry object
  // matches; the result is its 1-based index, or 0 when it is absent.
  const auto found = std::find(entries.begin() + 1, entries.end(), entry);
  return found == entries.end() ? 0 : static_cast<std::int32_t>(found - entries.begin());
}

std::vector<std::string> ZipArchive::AllEntriesAsRawPaths() const {
  std::vector<std::string> paths;
  // Minus one for slot 0, which holds no entry.
  paths.reserve(d->entries_1.size() - 1);
  for (std::size_t i = 1; i < d->entries_1.size(); ++i) {
    paths.push_back(d->entries_1[i]->RawPath());
  }
  return paths;
}

std::uint64_t ZipArchive::ArchiveSize() const {
  if (d->theFile.IsNull()) {
    throw RuntimeError("nil object");
  }
  return d->theFile.Length();
}

bool ZipArchive::UsesAppleDittoFormat() const { return d->dittoFormat; }

std::shared_ptr<ZipProgressNotifier> ZipArchive::ProgressMonitor() const { return d->monitor; }

void ZipArchive::SetProgressMonitor(std::shared_ptr<ZipProgressNotifier> monitor) {
  d->monitor = std::move(monitor);
}

std::string ZipArchive::CleanName(const std::string& name) const { return d->cleanName(name); }

// A name is valid when cleaning leaves it unchanged.
bool ZipArchive::IsValidName(const std::string& name) const { return CleanName(name) == name; }

std::string ZipArchive::RawPath(const std::vector<std::string>& components) const {
  std::string path;
  // Each component is cleaned and joined with '/': {"a", "b"} gives "a/b" when neither needs
  // cleaning, and an empty list gives an empty path.
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) {
      path += '/';
    }
    path += d->cleanName(components[i]);
  }
  return path;
}

std::string ZipArchive::RawPath(const FolderItem& base, const FolderItem& item) const {
  if (!base.IsFolder()) {
    return "";
  }
  std::vector<std::string> names;
  FolderItem current = item;
  // Walks up from item until it meets base, collecting names; reaching the top without meeting
  // base gives an empty path. For base /x and item /x/y/z the names z, y are reversed into "y/z",
  // and an item equal to base gives an empty path.
  while (!OrvoFolderItem::SameFolderItem(current, base)) {
    const FolderItem parent = current.Parent();
    if (parent.IsNull() || parent == current) {
      return "";
    }
    names.push_back(current.Name());
    current = parent;
  }
  std::reverse(names.begin(), names.end());
  return RawPath(names);
}

std::string ZipArchive::z_pathToEncName(const std::string& rawPath) const {
  // An empty path stands for the root "/"; a leading slash is dropped from any other path, so
  // "/a/b" is looked up as "a/b" while "/" stays as it is.
  if (rawPath.empty()) {
    return d->encodeForZip("/");
  }
  const bool dropSlash = rawPath.front() == '/' && rawPath != "/";
  return d->encodeForZip(dropSlash ? rawPath.substr(1) : rawPath);
}

TextEncoding ZipArchive::EncodedAsDOSLatinUS() { return TextEncoding::DOSLatinUS(); }

TextEncoding ZipArchive::EncodedAsWinLatin1() { return TextEncoding::WindowsLatin1(); }

TextEncoding ZipArchive::EncodedAsUnicode() { return TextEncoding::UTF8(); }

TextEncoding ZipArchive::EncodedAsMacDefault() {
  // Decided once per run; MacRoman is used when the system font's encoding is null.
  static const TextEncoding macDefault = [] {
    const TextEncoding systemFont = TextEncoding::SystemFont();
    return systemFont.IsNull() ? TextEncoding::MacRoman() : systemFont;
  }();
  return macDefault;
}

ZipConfig::LongFileHeader ZipArchive::z_convertShortToLongHeader(const ZipConfig::ShortFileHeader& local) const {
  // Only the fields the two headers share are copied; the central header's own fields keep the
  // values a new LongFileHeader starts with.
  ZipConfig::LongFileHeader central;
  central.signature = local.signature;
  central.versionNeeded = local.versionNeeded;
  central.flags = local.flags;
  central.method = local.method;
  central.time = local.time;
  central.date = local.date;
  central.crc32 = local.crc32;
  central.compressedSize = local.compressedSize;
  central.uncompressedSize = local.uncompressedSize;
  central.nameLength = local.nameLength;
  central.extraLength = local.extraLength;
  return central;
}

}  // namespace velmar
