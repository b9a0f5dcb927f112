// Adding one member: its local header, its data (stored or deflated) and,
// on a forward-only output, its data descriptor; then its directory entry.

#include <algorithm>
#include <functional>
#include <new>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/SystemError.h"
#include "platform/Yield.h"
#include "platform/ZStream.h"
#include "streams/SeqDataInputStream.h"
#include "zip/DosTime.h"
#include "zip/MacBinaryLayout.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipConfig.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipFormat.h"
#include "zip/ZipProgressNotifier.h"
#include "zip/write/ZipBinaryStreamWriter.h"
#include "zip/write/ZipSeqOutputStream.h"

namespace velmar {

namespace {

using namespace MacBinaryLayout;

// ZipIt 2.2.2 marks a UTF-8 name in the external attributes' low bit.
constexpr std::int32_t kUnicodeNameAttribute = 0x01;

constexpr std::int32_t kGzipHeaderSize = 10;

constexpr char kStoreException[] = "An unexpected error occured while storing an item";
constexpr char kWriteError[] = "Write error, the archived item may be corrupted";
constexpr char kTooLarge[] = "File too large for a ZIP archive without ZIP64";
constexpr char kDataOpenFailed[] = "Opening the source data stream failed";
constexpr char kRsrcOpenFailed[] = "Opening the source rsrc stream failed";

// An ASCII name reads the same either way and keeps the flag clear, as
// older readers expect.
bool nameNeedsUtf8Flag(const TextEncoding& encoding, std::string_view encName) {
  return encoding == TextEncoding::UTF8() &&
         std::any_of(encName.begin(), encName.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// What the headers of a new member say before its data is written.
struct MemberLayout {
  std::string encName;
  std::string extraBytes;
  std::uint64_t total = 0;
  bool deflate = false;
  bool sequential = false;
  bool utf8Name = false;
  DosDateTime dos;
  std::int32_t hostSystem = 0;
  std::int32_t attributes = 0;
};

// ZIP records are little-endian.
constexpr bool kLittleEndian = true;

// CRC-32, compressed size and local header offset follow once the data is written.
MemoryBlock centralHeader(const MemberLayout& member) {
  ZipConfig::LongFileHeader header;
  header.signature = ZipFormat::kCentralHeaderSignature;
  header.versionMadeBy =
      static_cast<std::uint16_t>(static_cast<std::uint8_t>(member.hostSystem) << 8 | ZipFormat::kVersion20);
  header.versionNeeded = ZipFormat::kVersion20;
  header.flags =
      (member.sequential ? ZipFormat::kDataDescriptorFlag : 0) | (member.utf8Name ? ZipFormat::kUtf8NameFlag : 0);
  header.method = member.deflate ? ZipFormat::kMethodDeflated : ZipFormat::kMethodStored;
  header.time = member.dos.time;
  header.date = member.dos.date;
  header.uncompressedSize = static_cast<std::uint32_t>(member.total);
  header.nameLength = static_cast<std::uint16_t>(member.encName.size());
  header.extraLength = static_cast<std::uint16_t>(member.extraBytes.size());
  header.externalAttributes = static_cast<std::uint32_t>(member.attributes);
  return MemoryBlock::FromBytes(header.StringValue(kLittleEndian));
}

// The local header with the name and extra field behind it; it repeats the
// central record's version, flags, method and time. Its CRC-32 is 0, and so
// is the compressed size of deflated data, until they are known.
std::string localHeader(const MemberLayout& member, const MemoryBlock& centralBlock) {
  ZipConfig::LongFileHeader central;
  central.SetStringValue(kLittleEndian, centralBlock.Bytes());
  ZipConfig::ShortFileHeader local;
  local.signature = ZipFormat::kLocalHeaderSignature;
  local.versionNeeded = central.versionNeeded;
  local.flags = central.flags;
  local.method = central.method;
  local.time = central.time;
  local.date = central.date;
  local.crc32 = 0;
  local.compressedSize = member.deflate ? 0 : static_cast<std::uint32_t>(member.total);
  local.uncompressedSize = static_cast<std::uint32_t>(member.total);
  local.nameLength = static_cast<std::uint16_t>(member.encName.size());
  local.extraLength = static_cast<std::uint16_t>(member.extraBytes.size());
  return local.StringValue(kLittleEndian) + member.encName + member.extraBytes;
}

MemoryBlock dataDescriptor(std::uint32_t crc, std::uint64_t compressedSize, std::uint64_t size) {
  MemoryBlock descriptor(ZipFormat::kDataDescriptorSize);
  descriptor.SetUInt32Value(ZipFormat::kSignatureOffset, ZipFormat::kDataDescriptorSignature);
  descriptor.SetUInt32Value(ZipFormat::kDescriptorCrcOffset, crc);
  descriptor.SetUInt32Value(ZipFormat::kDescriptorCompressedSizeOffset, static_cast<std::uint32_t>(compressedSize));
  descriptor.SetUInt32Value(ZipFormat::kDescriptorSizeOffset, static_cast<std::uint32_t>(size));
  return descriptor;
}

// Feeds a member's bytes into the sink, reporting progress to the monitor
// after every read; stops at an abort or a source that runs dry.
class MemberFeeder {
 public:
  // sinkFailed tells when the sink stopped taking bytes, so the rest of the
  // source is not read for nothing.
  MemberFeeder(std::function<void(std::string_view)> sink, std::function<bool()> sinkFailed,
               ZipProgressNotifier* monitor, std::shared_ptr<ZipEntry> entry, std::uint64_t total)
      : mSink(std::move(sink)),
        mSinkFailed(std::move(sinkFailed)),
        mMonitor(monitor),
        mEntry(std::move(entry)),
        mTotal(total) {}

  std::uint64_t fed() const { return mFed; }
  bool aborted() const { return mAborted; }
  void progress(std::uint64_t done) {
    if (mMonitor != nullptr) mMonitor->EntryProgress(mEntry.get(), mTotal, done, mAborted);
  }

  // Feeds the whole member: the MacBinary header with both forks, each
  // padded to whole blocks, or else the data alone. The message for a source
  // that cannot be opened, or nullptr.
  const char* feedMember(SeqDataInputStream* dataIn, std::uint32_t dataLength, SeqDataInputStream* rsrcIn,
                         std::uint32_t rsrcLength, const std::optional<MemoryBlock>& macHeader, std::size_t chunk) {
    if (!macHeader) return copy(*dataIn, mTotal, chunk) ? nullptr : kDataOpenFailed;
    feed(macHeader->Bytes());
    // A chunk and the header fit one copy buffer together.
    const std::size_t forkChunk = chunk > kMacHeaderSize ? chunk - kMacHeaderSize : chunk;
    if (dataIn != nullptr && !stopped()) {
      if (!copy(*dataIn, dataLength, forkChunk)) return kDataOpenFailed;
      if (!stopped()) pad(dataLength);
    }
    if (rsrcIn != nullptr && !stopped()) {
      if (!copy(*rsrcIn, rsrcLength, forkChunk)) return kRsrcOpenFailed;
      if (!stopped()) pad(rsrcLength);
    }
    return nullptr;
  }

 private:
  bool stopped() const { return mAborted || mRanDry || mSinkFailed(); }

  void feed(std::string_view bytes) {
    mSink(bytes);
    mFed += bytes.size();
  }

  // Zeros up to the next MacBinary block boundary after length bytes.
  void pad(std::uint64_t length) { feed(std::string(paddedToMacBlock(length) - length, '\0')); }

  // Opens source and feeds length bytes of it in reads of at most chunk
  // bytes; false when it cannot be opened.
  bool copy(SeqDataInputStream& source, std::uint64_t length, std::size_t chunk) {
    if (!source.Open()) return false;
    for (std::uint64_t left = length; left > 0 && !stopped();) {
      const auto want = static_cast<std::int32_t>(std::min<std::uint64_t>(left, chunk));
      std::string got = source.Read(want);
      got.resize(std::min(got.size(), static_cast<std::size_t>(want)));
      if (got.empty()) {
        mRanDry = true;
        break;
      }
      left -= got.size();
      feed(got);
      if (mFed < mTotal) progress(mFed);
      Yield();
    }
    source.Close();
    return true;
  }

  std::function<void(std::string_view)> mSink;
  std::function<bool()> mSinkFailed;
  ZipProgressNotifier* mMonitor;
  std::shared_ptr<ZipEntry> mEntry;
  std::uint64_t mTotal;
  std::uint64_t mFed = 0;
  bool mAborted = false;
  bool mRanDry = false;
};

}  // namespace

std::int32_t ZipArchive::AddItemByStreams(SeqDataInputStream* dataIn, std::uint32_t dataLength,
                                          SeqDataInputStream* rsrcIn, std::uint32_t rsrcLength,
                                          const std::optional<MemoryBlock>& macHeader, const std::string& name,
                                          std::shared_ptr<ZipExtraField> extra, std::optional<std::int64_t> date) {
  if (rsrcIn != nullptr && !macHeader) {
    errmsg = kStoreException;
    return kAddException;
  }
  if (!IsWritable()) {
    z_noWriteMsg();
    return kNothingAdded;
  }
  return z_zip(dataIn, dataLength, rsrcIn, rsrcLength, macHeader, name, date, std::move(extra), true);
}

std::int32_t ZipArchive::z_zip(SeqDataInputStream* dataIn, std::uint32_t dataLength, SeqDataInputStream* rsrcIn,
                               std::uint32_t rsrcLength, const std::optional<MemoryBlock>& macHeader,
                               const std::string& name, std::optional<std::int64_t> date,
                               std::shared_ptr<ZipExtraField> extra, bool compress) {
  if (name.empty()) {
    errmsg = "Name must not be empty";
    return kEmptyName;
  }
  if (!writeSequentially && !mSavedDirectory.Preserve(*d->zipStream)) {
    errmsg = "Reading the archive directory before adding failed" + ReasonSuffix(d->zipStream->LastErrorCode());
    return kAddFailed;
  }
  bool wroteMember = false;
  const std::int32_t result =
      zipMember(dataIn, dataLength, rsrcIn, rsrcLength, macHeader, name, date, std::move(extra), compress, wroteMember);
  if (result <= 0 && wroteMember && !writeSequentially) {
    takeBackFailedMember();
  }
  return result;
}

// The failed member's bytes went over the directory on disk; the directory
// of the entry list, which the member never joined, goes back in its place.
void ZipArchive::takeBackFailedMember() {
  const std::string failure = errmsg;
  // Bytes of the member still held in the stream's window go (or fail to
  // go) now, not over the directory written next.
  d->zipStream->Flush();
  d->zipStream->ClearWriteError();
  d->dirty = true;
  errmsg = z_writeDirectory() ? failure : failure + "; " + errmsg;
}

std::int32_t ZipArchive::zipMember(SeqDataInputStream* dataIn, std::uint32_t dataLength, SeqDataInputStream* rsrcIn,
                                   std::uint32_t rsrcLength, const std::optional<MemoryBlock>& macHeader,
                                   const std::string& name, std::optional<std::int64_t> date,
                                   std::shared_ptr<ZipExtraField> extra, bool compress, bool& wroteMember) {
  try {
    MemberLayout member;
    member.encName = z_pathToEncName(name);
    member.utf8Name = nameNeedsUtf8Flag(d->archiveEncoding, member.encName);
    if (dataIn == nullptr) dataLength = 0;
    if (rsrcIn == nullptr || !macHeader) rsrcLength = 0;
    member.total = dataLength;
    if (macHeader) {
      MemoryBlock mac = *macHeader;
      mac.SetLittleEndian(false);
      if (mac.Size() != kMacHeaderSize || mac.UInt32Value(kMacDataLengthOffset) != dataLength ||
          mac.UInt32Value(kMacRsrcLengthOffset) != rsrcLength) {
        throw RuntimeError("The MacBinary header does not describe the forks given");
      }
      member.total = kMacHeaderSize + paddedToMacBlock(dataLength) + paddedToMacBlock(rsrcLength);
    }
    if (member.total > ZipFormat::kMaxZip32Value) {
      errmsg = kTooLarge;
      return kAddFailed;
    }
    if (date) member.dos = dosDateTime(*date);
    if (extra) {
      member.extraBytes = extra->AsData();
      extra->Lock();
    }
    if (member.encName.size() > ZipFormat::kMaxFieldLength || member.extraBytes.size() > ZipFormat::kMaxFieldLength) {
      throw RuntimeError("Name or extra field too long for a ZIP header");
    }
    member.deflate = member.total > 0 && compress;
    member.sequential = writeSequentially;
    member.hostSystem = d->defaultOSMadeBy;
    member.attributes = name.back() == '/' ? ZipFormat::kFolderAttribute : 0;
    if (ZipConfig::EnableZipIt2_2_2_UnicodeSupport && d->archiveEncoding == TextEncoding::UTF8()) {
      member.attributes |= kUnicodeNameAttribute;
    }
    auto entry = std::make_shared<ZipEntry>(d, centralHeader(member), member.encName, extra, std::string());
    d->dirty = true;

    BinaryStream& stream = *d->zipStream;
    stream.ClearWriteError();
    if (writeSequentially) {
      // The bytes of a failed member cannot be taken back from this output,
      // so the next member starts wherever the output stands.
      startOfDirInArchive = static_cast<std::int64_t>(z_zipStreamPos());
    } else {
      stream.SetPosition(static_cast<std::uint64_t>(startOfDirInArchive));
    }
    const auto headerOffset = static_cast<std::uint64_t>(startOfDirInArchive);
    if (headerOffset > ZipFormat::kMaxZip32Value) {
      errmsg = kTooLarge;
      return kAddFailed;
    }
    const std::string local = localHeader(member, entry->z_Header());
    wroteMember = true;
    stream.Write(local);
    const std::uint64_t dataStart = headerOffset + local.size();

    // Deflated data arrives as a gzip stream: its 10-byte header is dropped
    // and its trailer held back, which gives the CRC-32 without reading back.
    ZipBinaryStreamWriter sink(stream, member.deflate ? kGzipHeaderSize : 0, member.deflate);
    sink.EnableCRCCalculation(!member.deflate);
    ZStream* compressor = member.deflate ? &memberCompressor(sink) : nullptr;
    const auto sinkWrite = [&](std::string_view bytes) {
      if (compressor) {
        compressor->Write(bytes);
      } else {
        sink.Write(bytes);
      }
    };
    const auto sinkFailed = [&] { return sink.LastError() != 0 || stream.WriteError() != 0; };
    MemberFeeder feeder(sinkWrite, sinkFailed, d->monitor.get(), entry, member.total);
    if (member.total > 0) {
      feeder.progress(0);
      if (!feeder.aborted()) {
        const auto chunk = static_cast<std::size_t>(d->copyChunkSize);
        if (const char* failure = feeder.feedMember(dataIn, dataLength, rsrcIn, rsrcLength, macHeader, chunk)) {
          errmsg = failure;
          return kSourceNotOpened;
        }
        if (compressor) compressor->Close();
      }
      if (!feeder.aborted()) feeder.progress(member.total);
    }
    if (feeder.aborted()) {
      errmsg = "Aborted";
      return kNothingAdded;
    }
    // A refused write stops the feeding early, so it is told apart first.
    if (sinkFailed()) {
      errmsg = writeErrorMessage(sink.LastError() != 0 ? sink.LastError() : stream.WriteError());
      return kAddFailed;
    }
    if (feeder.fed() != member.total) {
      errmsg = "Read error, the archived item may be corrupted";
      return kAddFailed;
    }
    const bool compressorFailed = compressor && compressor->ErrorValue() != ZStream::kOk;
    if (compressorFailed || dataStart + sink.BytesWritten() != z_zipStreamPos()) {
      errmsg = kWriteError;
      return kAddFailed;
    }

    std::uint64_t end = z_zipStreamPos();
    const std::uint32_t crc = member.deflate ? sink.TrailerCRC() : sink.CRC();
    const std::uint64_t compressedSize = end - dataStart;
    if (!member.deflate && compressedSize != member.total) {
      errmsg = "Internal error (Store)";
      return kAddFailed;
    }
    if (compressedSize > ZipFormat::kMaxZip32Value) {
      errmsg = kTooLarge;
      return kAddFailed;
    }

    if (writeSequentially) {
      stream.Write(dataDescriptor(crc, compressedSize, member.total).Bytes());
      end += ZipFormat::kDataDescriptorSize;
      if (z_zipStreamPos() != end) {
        errmsg = writeErrorMessage(stream.WriteError());
        return kAddFailed;
      }
    } else {
      stream.SetPosition(headerOffset + ZipFormat::kLocalCrcOffset);
      stream.WriteUInt32(crc);
      stream.WriteUInt32(static_cast<std::uint32_t>(compressedSize));
      // Writes still held in the stream's window would otherwise fail unnoticed.
      if (!stream.Flush() || stream.WriteError() != 0) {
        errmsg = writeErrorMessage(stream.WriteError());
        return kAddFailed;
      }
    }

    MemoryBlock& header = entry->z_Header();
    header.SetUInt32Value(ZipFormat::kCentralCrcOffset, crc);
    header.SetUInt32Value(ZipFormat::kCentralCompressedSizeOffset, static_cast<std::uint32_t>(compressedSize));
    header.SetUInt32Value(ZipFormat::kCentralLocalHeaderOffset, static_cast<std::uint32_t>(headerOffset));
    startOfDirInArchive = static_cast<std::int64_t>(end);
    d->entries_1.push_back(entry);
    return d->EntryCount();
  } catch (const RuntimeError&) {
    errmsg = kStoreException;
    return kAddFailed;
  } catch (const std::bad_alloc&) {
    errmsg = kStoreException;
    return kAddFailed;
  }
}

// A forward-only output has no system error to name, and what it took
// stays in it.
std::string ZipArchive::writeErrorMessage(int code) const {
  if (writeSequentially || code == 0) return kWriteError;
  return "Write error" + ReasonSuffix(code) + "; the item was not added";
}

ZStream& ZipArchive::memberCompressor(IStreamWriter& sink) {
  if (compressor) {
    compressor->RestartWriting(&sink);
  } else {
    compressor = std::make_unique<ZStream>(true, &sink, nullptr, ZStream::kDefaultLevel);
  }
  return *compressor;
}

std::int32_t ZipArchive::AddFakeDuplicate(const std::shared_ptr<ZipEntry>& entry, const std::string& name,
                                          std::optional<std::int64_t> date, std::shared_ptr<ZipExtraField> extra) {
  if (!IsWritable()) {
    z_noWriteMsg();
    return kNothingAdded;
  }
  if (!entry) {
    errmsg = "no entry reference given";
    return kNothingAdded;
  }
  try {
    if (!date) throw RuntimeError("A duplicate needs a date");
    MemoryBlock header = entry->z_Header();
    const std::string encName = d->encodeForZip(name);
    const DosDateTime dos = dosDateTime(*date);
    header.SetUInt16Value(ZipFormat::kCentralNameLengthOffset, static_cast<std::uint16_t>(encName.size()));
    header.SetUInt16Value(ZipFormat::kCentralDosTimeOffset, dos.time);
    header.SetUInt16Value(ZipFormat::kCentralDosDateOffset, dos.date);
    header.SetUInt16Value(ZipFormat::kCentralFlagsOffset,
                          header.UInt16Value(ZipFormat::kCentralFlagsOffset) | ZipFormat::kDataDescriptorFlag);
    if (!extra) extra = entry->ExtraField();
    if (!extra) throw RuntimeError(entry->ErrorMessage());
    extra->Lock();
    // The directory writer checks the recorded length against the field it writes.
    header.SetUInt16Value(ZipFormat::kCentralExtraLengthOffset, static_cast<std::uint16_t>(extra->AsData().size()));
    d->entries_1.push_back(std::make_shared<ZipEntry>(d, header, encName, extra, entry->z_origEncodedComment()));
    d->dirty = true;
    return d->EntryCount();
  } catch (const RuntimeError&) {
    errmsg = "An unexpected error occured while adding a duplicate item";
    return kAddException;
  }
}

bool ZipArchive::OpenForSequentialWriting(std::shared_ptr<ZipSeqOutputStream> output, const TextEncoding& encoding) {
  errmsg.clear();
  if (entriesRead || IsOpen()) {
    errmsg = "Unexpected error (exception)";
    return false;
  }
  if (!output) {
    errmsg = "No output stream specified";
    return false;
  }
  d->theFile = FolderItem();
  d->setArchiveEncoding(encoding);
  startOfDirInArchive = static_cast<std::int64_t>(output->SeqStreamLength());
  attachStream(std::move(output));
  entriesRead = true;
  justCreated = true;
  writeMode = true;
  writeSequentially = true;
  d->dirty = true;
  return true;
}

std::int32_t ZipArchive::DefaultOSMadeBy() const { return d->defaultOSMadeBy; }

void ZipArchive::SetDefaultOSMadeBy(std::int32_t value) { d->defaultOSMadeBy = value; }

std::uint64_t ZipArchive::z_zipStreamPos() const {
  if (writeSequentially) return static_cast<const ZipSeqOutputStream&>(*d->zipStream).SeqStreamLength();
  return d->zipStream->Position();
}

}  // namespace velmar
