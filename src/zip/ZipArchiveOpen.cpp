// Opening an archive: the end record, the central directory, the overlap check, AppleDouble pairing.
#include <algorithm>
#include <functional>
#include <new>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/Yield.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFormat.h"
#include "zip/ZipMemberLayout.h"

namespace velmar {

namespace {

constexpr std::int64_t kEndRecordSize = ZipFormat::kEndOfCentralDirSize;
// The end record may be followed by a comment of up to 65535 bytes; the
// search looks a few bytes further than that.
constexpr std::int64_t kEndRecordSearchSpan = 65560;

constexpr char kUnexpectedError[] = "Unexpected error (exception)";

}  // namespace

bool ZipArchive::Open(const FolderItem& file, bool write) {
  return Open(file, write, TextEncoding::UTF8(), false, true);
}

bool ZipArchive::Open(const FolderItem& file, bool write, const TextEncoding& encoding, bool scanLocalHeaders,
                      bool mergeAppleDouble) {
  return openGuarded([&] {
    if (file.IsNull()) {
      return failOpen("No file specified");
    }
    d->theFile = file;
    d->setArchiveEncoding(encoding);
    if (write && !file.Exists()) {
      std::unique_ptr<BinaryStream> created = BinaryStream::Create(file, false);
      if (!created) {
        return failOpen("Creating the archive file failed");
      }
      attachStream(std::move(created));
      startEmpty();
      return finishOpen(write, true);
    }
    std::unique_ptr<BinaryStream> opened = BinaryStream::Open(file, write);
    if (!opened) {
      return failOpen("Opening the archive file failed");
    }
    attachStream(std::move(opened));
    return finishOpen(write, readAttached(scanLocalHeaders, mergeAppleDouble));
  });
}

bool ZipArchive::Open(std::shared_ptr<BinaryStream> stream, bool write, const TextEncoding& encoding,
                      bool scanLocalHeaders, bool mergeAppleDouble) {
  return openGuarded([&] {
    if (!stream) {
      return failOpen("No stream specified");
    }
    d->theFile = FolderItem();
    d->setArchiveEncoding(encoding);
    stream->SetPosition(0);
    attachStream(std::move(stream));
    if (d->zipStream->Length() == 0) {
      startEmpty();
      return finishOpen(write, true);
    }
    return finishOpen(write, readAttached(scanLocalHeaders, mergeAppleDouble));
  });
}

bool ZipArchive::openGuarded(const std::function<bool()>& steps) {
  errmsg.clear();
  if (entriesRead) {
    return failOpen(kUnexpectedError);
  }
  try {
    return steps();
  } catch (const RuntimeError&) {
    return abandonOpen();
  } catch (const std::bad_alloc&) {
    return abandonOpen();
  }
}

bool ZipArchive::abandonOpen() {
  releaseStream();
  return failOpen(kUnexpectedError);
}

bool ZipArchive::failOpen(const char* message) {
  errmsg = message;
  return false;
}

void ZipArchive::startEmpty() {
  entriesRead = true;
  justCreated = true;
  startOfDirInArchive = 0;
}

bool ZipArchive::readAttached(bool scanLocalHeaders, bool mergeAppleDouble) {
  bool abort = false;
  z_readDirectory(scanLocalHeaders, mergeAppleDouble, abort);
  const bool success = entriesRead && !abort;
  if (!success) {
    releaseStream();
  }
  return success;
}

bool ZipArchive::finishOpen(bool write, bool success) {
  writeMode = write && success && !centralDirCorrupted;
  if (writeMode) {
    // Closing then writes the directory back.
    d->dirty = true;
    mSavedDirectory.Commit(static_cast<std::uint64_t>(startOfDirInArchive), d->zipStream->Length());
  }
  return success;
}

void ZipArchive::z_readDirectory(bool scanLocalHeaders, bool mergeAppleDouble, bool& abort) {
  BinaryStream& stream = *d->zipStream;
  stream.SetPosition(0);
  const auto signature = static_cast<std::uint32_t>(stream.ReadInt32());
  if (signature != ZipFormat::kLocalHeaderSignature && signature != ZipFormat::kEndOfCentralDirSignature) {
    errmsg = "File does not appear to be a Zip file ('PK' header missing)";
    return;
  }
  if (scanLocalHeaders) {
    z_scanLocalHeaders(mergeAppleDouble, abort);
    return;
  }
  DirectoryLocation location;
  if (!findEndOfCentralDirectory(location)) {
    return;
  }
  const std::size_t firstRead = d->entries_1.size();
  const bool empty = location.count == 0 && location.size <= 0;
  if (!empty && !(readCentralDirectory(location) && checkMemberLayout(firstRead))) {
    return;
  }
  if (mergeAppleDouble) {
    mergeAppleDoubleEntries(firstRead);
  }
  entriesRead = true;
}

// Finds the end record, keeps the comment and checks what the record says
// about the directory. False with errmsg set when the directory cannot be read.
bool ZipArchive::findEndOfCentralDirectory(DirectoryLocation& location) {
  std::string tail;
  std::size_t recordStart = 0;
  if (!searchEndRecord(tail, recordStart)) {
    errmsg = "Central Directory not found; probably a damaged Zip file";
    centralDirCorrupted = true;
    return false;
  }
  const MemoryBlock end = MemoryBlock::FromBytes(std::string_view(tail).substr(recordStart, kEndRecordSize));
  const std::uint16_t commentLength = end.UInt16Value(ZipFormat::kEndCommentLengthOffset);
  if (commentLength != 0) {
    // A comment running past the end of the file is kept as far as it goes.
    comment_ = tail.substr(recordStart + kEndRecordSize, commentLength);
  }
  if (end.UInt16Value(ZipFormat::kEndDiskNumberOffset) != 0 ||
      end.UInt16Value(ZipFormat::kEndDirectoryDiskOffset) != 0 ||
      end.UInt16Value(ZipFormat::kEndEntriesOnDiskOffset) != end.UInt16Value(ZipFormat::kEndEntriesTotalOffset)) {
    errmsg = "This is part of a multi-segment archive, which is not supported by the ZipArchive class";
    return false;
  }
  startOfDirInArchive = end.UInt32Value(ZipFormat::kEndDirectoryStartOffset);
  location.count = end.UInt16Value(ZipFormat::kEndEntriesOnDiskOffset);
  location.size = end.Int32Value(ZipFormat::kEndDirectorySizeOffset);
  if (location.size <
      static_cast<std::int64_t>(location.count) * static_cast<std::int64_t>(ZipFormat::kCentralHeaderSize)) {
    errmsg = "Central Directory is corrupted.";
    centralDirCorrupted = true;
    return false;
  }
  return true;
}

// The candidates are the positions from 22 bytes before the end down to
// 65582 bytes before it; the first match from the end wins. They are read
// at once: stepping backwards through the stream's forward read window would
// refill it at every step.
bool ZipArchive::searchEndRecord(std::string& tail, std::size_t& recordStart) {
  BinaryStream& stream = *d->zipStream;
  const auto length = static_cast<std::int64_t>(stream.Length());
  const std::int64_t highest = length - kEndRecordSize;
  const std::int64_t lowest = std::max<std::int64_t>(0, highest - kEndRecordSearchSpan);
  if (highest < lowest) {
    return false;
  }
  stream.SetPosition(static_cast<std::uint64_t>(lowest));
  tail = stream.Read(static_cast<std::size_t>(length - lowest));
  const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
  for (std::int64_t candidate = highest - lowest; candidate >= 0; --candidate) {
    const auto at = static_cast<std::size_t>(candidate);
    if (at + kEndRecordSize <= tail.size() &&
        loadInteger<std::uint32_t>(bytes + at, true) == ZipFormat::kEndOfCentralDirSignature) {
      recordStart = at;
      return true;
    }
    Yield();
  }
  return false;
}

// Reads records until the directory size is used up, whatever the count
// announced; more records than announced mark the directory as damaged.
bool ZipArchive::readCentralDirectory(const DirectoryLocation& location) {
  BinaryStream& stream = *d->zipStream;
  const auto start = static_cast<std::uint64_t>(startOfDirInArchive);
  const std::uint64_t end = start + static_cast<std::uint64_t>(location.size);
  // The announced count sizes the list, as far as the records can fit in
  // the directory and in the file.
  const std::uint64_t room = std::min(end, std::max(stream.Length(), start)) - start;
  const std::uint64_t expected = std::min<std::uint64_t>(location.count, room / ZipFormat::kCentralHeaderSize);
  try {
    d->entries_1.reserve(d->entries_1.size() + static_cast<std::size_t>(expected));
  } catch (const std::bad_alloc&) {
    errmsg = "There is not enough memory available to read the archive directory";
    return false;
  }
  // Sized by the room, not the count, which wraps in archives of more than
  // 65535 members: growing step by step costs the listing of large ones.
  d->memberLayout.begin(start, end, static_cast<std::size_t>(room / ZipFormat::kCentralHeaderSize));
  stream.SetPosition(start);
  std::int32_t remaining = location.count;
  do {
    if (!readDirectoryRecord(remaining)) {
      return false;
    }
    Yield();
  } while (stream.Position() < end);
  return true;
}

// The records read from firstRead on describe the archive just read; those
// of an earlier failed open before them do not.
bool ZipArchive::checkMemberLayout(std::size_t firstRead) {
  const std::span<const std::shared_ptr<ZipEntry>> read(d->entries_1.begin() + firstRead, d->entries_1.end());
  if (!d->memberLayout.finish(read)) {
    errmsg = ZipMemberLayout::kOverlapMessage;
    return false;
  }
  return true;
}

bool ZipArchive::readDirectoryRecord(std::int32_t& remaining) {
  BinaryStream& stream = *d->zipStream;
  MemoryBlock header(ZipFormat::kCentralHeaderSize);
  stream.Read(reinterpret_cast<char*>(header.Data()), ZipFormat::kCentralHeaderSize);
  if (header.UInt32Value(ZipFormat::kSignatureOffset) != ZipFormat::kCentralHeaderSignature) {
    errmsg = "Central Directory is corrupted";
    centralDirCorrupted = true;
    return false;
  }
  if (header.UInt16Value(ZipFormat::kCentralVersionNeededOffset) > ZipFormat::kVersion20) {
    errmsg = "Archive was written in a newer format than what this software supports (it supports up to v2.0 "
             "archives)";
    return false;
  }
  d->memberLayout.add(appendEntry(std::move(header))->z_Header());
  if (remaining == 0) {
    centralDirCorrupted = true;
  } else {
    --remaining;
  }
  return true;
}

std::shared_ptr<ZipEntry> ZipArchive::appendEntry(MemoryBlock&& header) {
  BinaryStream& stream = *d->zipStream;
  const std::uint16_t nameLength = header.UInt16Value(ZipFormat::kCentralNameLengthOffset);
  const std::uint16_t extraLength = header.UInt16Value(ZipFormat::kCentralExtraLengthOffset);
  const std::uint16_t commentLength = header.UInt16Value(ZipFormat::kCentralCommentLengthOffset);
  // One read for the three parts; a record cut short by the end of the file
  // keeps what is there of them, in order.
  const std::size_t wanted = std::size_t{nameLength} + extraLength + commentLength;
  mRecordParts.resize(wanted);
  mRecordParts.resize(stream.Read(mRecordParts.data(), wanted));
  const std::string_view parts(mRecordParts);
  const std::string_view name = parts.substr(0, nameLength);
  const std::string_view extra = parts.substr(name.size(), extraLength);
  const std::string_view comment = parts.substr(name.size() + extra.size(), commentLength);
  auto entry = std::make_shared<ZipEntry>(d, std::move(header), ZipEntry::StoredParts{name, extra, comment});
  d->entries_1.push_back(entry);
  return entry;
}

std::string_view ZipArchive::pairingName(std::string_view storedName) {
  if (storedName.ends_with('/')) storedName.remove_suffix(1);
  return storedName;
}

// Pairs the AppleDouble companions with the members read from firstRead on.
// Only an archive with companion names needs the index; without any, the
// merge has nothing to do and is skipped.
void ZipArchive::mergeAppleDoubleEntries(std::size_t firstRead) {
  const auto& entries = d->entries_1;
  const bool anyCompanion = std::any_of(entries.begin() + 1, entries.end(),
                                        [](const auto& entry) { return entry->z_hasDittoNameSet(); });
  if (!anyCompanion) {
    return;
  }
  std::unordered_map<std::string, std::shared_ptr<ZipEntry>> names;
  names.reserve(entries.size() - firstRead);
  for (std::size_t i = firstRead; i < entries.size(); ++i) {
    // A later member of the same name replaces the earlier one.
    names.insert_or_assign(std::string(pairingName(entries[i]->z_storedName())), entries[i]);
  }
  d->mergeDittoEntries(names);
}

}  // namespace velmar
