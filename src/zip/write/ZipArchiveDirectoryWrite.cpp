// Writing the central directory and end record, and putting the old ones back on failure.
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/Exceptions.h"
#include "platform/SystemError.h"
#include "platform/Yield.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipFormat.h"
#include "zip/write/WriteFailure.h"

namespace velmar {

namespace {

// Collects the directory's bytes and writes them in chunks. A chunk smaller
// than the stream's read/write window stays in the window until Flush, whose
// result then tells whether the system took it; a larger write would go
// straight to the file and its failure would only show as an error code.
class DirectoryOutput {
 public:
  static constexpr std::size_t kChunkSize = 32 * 1024;

  explicit DirectoryOutput(BinaryStream& stream) : mStream(stream) { mPending.reserve(2 * kChunkSize); }

  std::string& pending() { return mPending; }

  void drainFullChunks() { write(mPending.size() / kChunkSize * kChunkSize); }

  void finish() { write(mPending.size()); }

 private:
  void write(std::size_t count) {
    const std::string_view bytes = std::string_view(mPending).substr(0, count);
    for (std::size_t done = 0; done < bytes.size(); done += kChunkSize) {
      const std::string_view chunk = bytes.substr(done, kChunkSize);
      const std::uint64_t before = mStream.Position();
      mStream.Write(chunk);
      // A refused write leaves the position behind; a forward-only output
      // has no window whose Flush could report it.
      if (!mStream.Flush() || mStream.Position() != before + chunk.size() || mStream.WriteError() != 0) {
        throw WriteFailure{mStream.WriteError()};
      }
    }
    mPending.erase(0, count);
  }

  BinaryStream& mStream;
  std::string mPending;
};

}  // namespace

bool ZipArchive::Flush() {
  if (!IsWritable()) {
    z_noWriteMsg();
    return false;
  }
  requireEntriesRead();
  return z_writeDirectory();
}

// Writes the directory of the entry list. When that fails, the directory
// the file had before is put back, or, where members were moved since, the
// directory is written once more. The archive stays dirty for a later try.
bool ZipArchive::z_writeDirectory() {
  if (!d->dirty) {
    return true;
  }
  if (!d->zipStream || !d->zipStream->IsWriteable()) {
    errmsg = "Internal error (Exception in z_writeDirectory)";
    return false;
  }
  BinaryStream& stream = *d->zipStream;
  if (!writeSequentially && !mSavedDirectory.Preserve(stream)) {
    errmsg = "Reading the archive directory before rewriting it failed" + ReasonSuffix(stream.LastErrorCode());
    return false;
  }
  if (writeDirectoryRecords()) {
    return true;
  }
  if (writeSequentially) {
    return false;
  }
  if (mSavedDirectory.CanRestore()) {
    putBackSavedDirectory();
    return false;
  }
  // Members moved since the directory was saved, so it cannot go back:
  // one more try, as the directory written now is the only one that fits.
  stream.ClearWriteError();
  if (writeDirectoryRecords()) {
    return true;
  }
  errmsg += "; the archive may be damaged";
  return false;
}

// Members added since the directory was saved lay over it, so they are
// gone once it is back, and the list in memory no longer fits the file.
void ZipArchive::putBackSavedDirectory() {
  BinaryStream& stream = *d->zipStream;
  const std::string failure = errmsg;
  if (!mSavedDirectory.Restore(stream)) {
    errmsg = failure + "; putting the archive back failed as well" + ReasonSuffix(stream.WriteError()) +
             ", so it may be damaged";
    return;
  }
  if (static_cast<std::uint64_t>(startOfDirInArchive) != mSavedDirectory.Start()) {
    errmsg = failure + "; the archive was put back as it was last saved, without the members added since";
    writeMode = false;
    d->dirty = false;
  }
}

// Writes the records of the entry list and then those of the companions that
// were merged out of it, so that the rewritten archive lists every member
// it listed before; except a companion whose member a newer member of its
// name superseded, which it would describe after the next open.
bool ZipArchive::writeDirectoryRecords() {
  BinaryStream& stream = *d->zipStream;
  // A failure of an earlier write was dealt with where it happened.
  stream.ClearWriteError();
  try {
    if (writeSequentially) {
      startOfDirInArchive = static_cast<std::int64_t>(z_zipStreamPos());
    } else {
      stream.SetPosition(static_cast<std::uint64_t>(startOfDirInArchive));
    }
    DirectoryOutput out(stream);
    std::size_t count = 0;
    const std::unordered_set<const ZipEntry*> superseded = supersededCompanions();
    const auto writeRecords = [&](const std::vector<std::shared_ptr<ZipEntry>>& entries, std::size_t first) {
      for (std::size_t i = first; i < entries.size(); ++i) {
        if (superseded.contains(entries[i].get())) continue;
        if (!appendEntryRecord(*entries[i], out.pending())) {
          return false;
        }
        ++count;
        out.drainFullChunks();
        Yield();
      }
      return true;
    };
    if (!writeRecords(d->entries_1, 1) || !writeRecords(d->mergedEntries, 0)) {
      return false;
    }
    out.finish();
    out.pending() = endRecord(count, z_zipStreamPos() - static_cast<std::uint64_t>(startOfDirInArchive));
    out.finish();
    if (!writeSequentially) {
      const std::uint64_t archiveEnd = z_zipStreamPos();
      stream.SetLength(archiveEnd);
      if (stream.Length() != archiveEnd || stream.WriteError() != 0) {
        throw WriteFailure{stream.WriteError()};
      }
      mSavedDirectory.Commit(static_cast<std::uint64_t>(startOfDirInArchive), archiveEnd);
    }
    d->dirty = false;
    return true;
  } catch (const WriteFailure& failure) {
    // A forward-only output has no system error to name.
    errmsg = failure.code != 0 && !writeSequentially
                 ? "Writing the archive directory failed" + ReasonSuffix(failure.code)
                 : "Internal error (Exception in z_writeDirectory)";
    return false;
  } catch (const RuntimeError&) {
    errmsg = "Internal error (Exception in z_writeDirectory)";
    return false;
  }
}

// Walks the list from its end: a member with a companion is superseded when
// a member of its name came later. Only the names of members with a
// companion are kept, so archives without companions cost nothing.
std::unordered_set<const ZipEntry*> ZipArchive::supersededCompanions() const {
  std::unordered_set<const ZipEntry*> superseded;
  std::unordered_map<std::string_view, bool> metLater;  // by pairing name
  for (const auto& [member, companion] : d->appleDoubleEntries) {
    metLater.emplace(pairingName(member->z_storedName()), false);
  }
  if (metLater.empty()) return superseded;
  for (std::size_t i = d->entries_1.size(); i-- > 1;) {
    const ZipEntry& entry = *d->entries_1[i];
    const auto name = metLater.find(pairingName(entry.z_storedName()));
    if (name == metLater.end()) continue;
    if (name->second) {
      if (const std::shared_ptr<ZipEntry> companion = entry.z_appleDoubleEntry()) superseded.insert(companion.get());
    }
    name->second = true;
  }
  return superseded;
}

bool ZipArchive::appendEntryRecord(ZipEntry& entry, std::string& records) {
  const std::shared_ptr<ZipExtraField> extraField = entry.ExtraFieldInCentralDir();
  if (!extraField) {
    errmsg = entry.ErrorMessage();
    return false;
  }
  MemoryBlock& header = entry.z_Header();
  const std::string extra = extraField->AsData();
  if (extra.size() != header.UInt16Value(ZipFormat::kCentralExtraLengthOffset)) {
    errmsg = "Internal error (extra field length mismatch)";
    return false;
  }
  const std::string& name = entry.z_origEncodedName();
  const std::string& comment = entry.z_origEncodedComment();
  header.SetUInt16Value(ZipFormat::kCentralNameLengthOffset, static_cast<std::uint16_t>(name.size()));
  header.SetUInt16Value(ZipFormat::kCentralExtraLengthOffset, static_cast<std::uint16_t>(extra.size()));
  header.SetUInt16Value(ZipFormat::kCentralCommentLengthOffset, static_cast<std::uint16_t>(comment.size()));
  records += header.Bytes();
  records += name;
  records += extra;
  records += comment;
  return true;
}

// The counts keep their low 16 bits, size and offset their low 32 bits.
std::string ZipArchive::endRecord(std::size_t count, std::uint64_t directorySize) const {
  const std::size_t commentLength = std::min(comment_.size(), ZipFormat::kMaxFieldLength);
  MemoryBlock end(ZipFormat::kEndOfCentralDirSize);
  end.SetUInt32Value(ZipFormat::kSignatureOffset, ZipFormat::kEndOfCentralDirSignature);
  end.SetUInt16Value(ZipFormat::kEndDiskNumberOffset, 0);
  end.SetUInt16Value(ZipFormat::kEndDirectoryDiskOffset, 0);
  end.SetUInt16Value(ZipFormat::kEndEntriesOnDiskOffset, static_cast<std::uint16_t>(count));
  end.SetUInt16Value(ZipFormat::kEndEntriesTotalOffset, static_cast<std::uint16_t>(count));
  end.SetUInt32Value(ZipFormat::kEndDirectorySizeOffset, static_cast<std::uint32_t>(directorySize));
  end.SetUInt32Value(ZipFormat::kEndDirectoryStartOffset, static_cast<std::uint32_t>(startOfDirInArchive));
  end.SetUInt16Value(ZipFormat::kEndCommentLengthOffset, static_cast<std::uint16_t>(commentLength));
  return end.Bytes() + comment_.substr(0, commentLength);
}

}  // namespace velmar
