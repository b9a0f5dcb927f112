// The extraction engine: reads, inflates and checks a member's data and unwraps its Mac forms.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/AppleDoubleLayout.h"
#include "platform/BinaryStream.h"
#include "platform/Crc32.h"
#include "platform/Yield.h"
#include "platform/ZStream.h"
#include "streams/SeqDataOutputStream.h"
#include "zip/MacBinaryLayout.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipBinaryStreamReader.h"
#include "zip/ZipConfig.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFormat.h"
#include "zip/ZipMemberLayout.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar {

namespace {

constexpr const char* kEndNotFound = "Incomplete (no data descriptor ends the stored data)";

constexpr std::int64_t kMinChunkSize = 2048;
// How much of an AppleDouble file the header parser sees.
constexpr std::int64_t kAppleDoubleHeaderRead = 256;

// Deflate expands at most about 1032 to 1; a header claiming more than the
// compressed bytes can give is not believed when an output is sized ahead.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kPreAllocateSlack = 64 * 1024;

// A gzip member header: deflate, no flags, no time, OS 7. With the trailer
// built from the member's CRC and size the decompressor checks both itself.
const std::string kGzipPrefix("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x07", 10);

std::string gzipTrailer(std::uint32_t crc, std::uint64_t size) {
  MemoryBlock trailer(8);
  trailer.SetUInt32Value(0, crc);
  trailer.SetUInt32Value(4, static_cast<std::uint32_t>(size));  // ISIZE is the size modulo 2^32
  return trailer.Bytes();
}

// Mac headers are big-endian whatever the block's own switch says.
std::uint32_t macHeaderValue(const MemoryBlock& block, std::size_t offset) {
  MemoryBlock copy = MemoryBlock::FromBytes(block.StringValue(offset, 4));
  copy.SetLittleEndian(false);
  return copy.UInt32Value(0);
}

void setMacHeaderValue(MemoryBlock& block, std::size_t offset, std::uint32_t value) {
  MemoryBlock field(4);
  field.SetLittleEndian(false);
  field.SetUInt32Value(0, value);
  block.SetStringValue(offset, field.Bytes());
}

}  // namespace

class ZipEntry::Unzipper {
 public:
  Unzipper(ZipEntry& entry, const UnzipRequest& request, std::optional<MemoryBlock>& macHeader)
      : mEntry(entry),
        mData(*entry.d),
        mDataOut(request.dataOut),
        mRsrcOut(request.rsrcOut),
        mMacDetect(request.macDetect),
        mHeaderOnly(request.headerOnly),
        mMacHeader(macHeader),
        mIgnoreBadMacData(request.ignoreBadMacData) {}

  bool run(bool& aborted);

 private:
  // What a step tells the copy loop.
  enum class Next { Go, LeaveLoop, Return };

  bool fail(const std::string& message) {
    mEntry.setError(message);
    return false;
  }
  bool readLocalHeader();
  void takeCentralValues();
  bool headersMatch() const;
  bool endsBeforeNextPart() const;
  bool openSource();
  void measureInflated();
  bool openDataOutput();
  bool copyData();
  std::string readStored(std::int64_t count);
  Next chooseRequest(std::int64_t& n);
  Next switchToResourceFork();
  Next takeMacHeader(std::int64_t n, std::string& bytes);
  void reportProgress();
  void checkStoredData();
  void checkEndOfData();
  void closeOutputs();
  void extractCompanion();
  std::uint64_t plausibleSize(std::uint64_t claimed) const;

  ZipEntry& mEntry;
  ZipArchiveData& mData;
  SeqDataOutputStream* mDataOut;
  SeqDataOutputStream* mRsrcOut;
  bool mMacDetect;
  bool mHeaderOnly;
  std::optional<MemoryBlock>& mMacHeader;
  bool mIgnoreBadMacData;

  BinaryStream* mStream = nullptr;
  ZipConfig::ShortFileHeader mLocal;
  std::uint64_t mDataStart = 0;
  // The CRC and sizes to check against; the size the scan of a damaged
  // archive could not confirm is learnt from the data instead.
  std::uint32_t mCrc = 0;
  std::uint64_t mCompressedSize = 0;
  std::uint64_t mSize = 0;
  bool mSizeUnknown = false;
  std::uint64_t mStoredLeft = 0;
  std::unique_ptr<ZipBinaryStreamReader> mReader;
  std::unique_ptr<ZStream> mInflater;

  std::int64_t mChunkSize = kMinChunkSize;
  std::int64_t mRemaining = 0;
  std::int64_t mConsumed = 0;
  std::int64_t mAdjustment = 0;
  std::uint32_t mReadCrc = 0;
  SeqDataOutputStream* mCurrent = nullptr;
  std::string mCarry;
  std::int64_t mHeaderOffset = 0;
  std::int64_t mDataForkCounter = 0;
  std::int64_t mRsrcForkCounter = 0;
  bool mAppleDoubleMode = false;
  bool mMacBinaryDetection = false;
  bool mMacLayout = false;
  bool mSwitchedToRsrc = false;
  bool mFailed = false;
  bool mWriteFailed = false;
  bool mAbort = false;
};

bool ZipEntry::z_unzip(const UnzipRequest& request, UnzipFindings& findings) {
  return Unzipper(*this, request, findings.macHeader).run(findings.aborted);
}

bool ZipEntry::Unzipper::run(bool& aborted) {
  aborted = false;
  if (!mData.zipStream) return fail("Archive is closed");
  mStream = mData.zipStream.get();
  if (!readLocalHeader()) return false;

  if (mEntry.thisIsTheAppleDoubleEntry) {
    mAppleDoubleMode = true;
  } else {
    mMacBinaryDetection = mMacDetect && !mEntry.hasAppleDoubleEntry;
    // The local size decides, before a data descriptor replaces it.
    if (mMacBinaryDetection && mLocal.uncompressedSize < MacBinaryLayout::kMacHeaderSize) {
      if (mHeaderOnly) return true;
      mMacBinaryDetection = false;
    }
  }
  if ((mLocal.flags & ZipFormat::kDataDescriptorFlag) != 0) {
    takeCentralValues();
    if (mAppleDoubleMode && mLocal.uncompressedSize < AppleDoubleLayout::kHeaderSize) {
      if (mHeaderOnly) return true;
      return fail("The AppleDouble header is too short (<" + std::to_string(AppleDoubleLayout::kHeaderSize) +
                  " bytes)");
    }
  }
  if (!headersMatch()) return fail("File Headers mismatch");
  if (!endsBeforeNextPart()) return fail(ZipMemberLayout::kOverlapMessage);
  if ((mLocal.flags & ZipFormat::kEncryptedFlag) != 0) return fail("Unsupported format (encrypted)");
  if (!openSource() || !openDataOutput() || !copyData()) return false;

  checkStoredData();
  checkEndOfData();
  if (mData.monitor && !mHeaderOnly) {
    mData.monitor->EntryProgress(&mEntry, mCompressedSize, mCompressedSize, mAbort);
  }
  closeOutputs();
  extractCompanion();
  if (mSizeUnknown) {
    mEntry.header.SetUInt32Value(ZipFormat::kCentralSizeOffset, static_cast<std::uint32_t>(mConsumed));
  }

  if (mAbort) {
    aborted = true;
    return fail("Aborted");
  }
  if (mFailed) return false;
  if (!mWriteFailed && !mHeaderOnly && static_cast<std::uint64_t>(mConsumed) != mSize) {
    return fail("Data appears to be corrupted");
  }
  if (mWriteFailed) return fail("File write error (disk full?)");
  return true;
}

bool ZipEntry::Unzipper::readLocalHeader() {
  const std::uint64_t offset = mEntry.header.UInt32Value(ZipFormat::kCentralLocalHeaderOffset);
  mStream->SetPosition(offset);
  // On the stack: a string of this size would cost an allocation per member.
  // A header cut short by the end of the archive reads as zeros.
  std::array<char, ZipConfig::ShortFileHeader::kSize> raw{};
  mStream->Read(raw.data(), raw.size());
  mLocal.SetStringValue(true, std::string_view(raw.data(), raw.size()));
  if (mLocal.signature != ZipFormat::kLocalHeaderSignature) {
    return fail("Invalid Local File Header signature (archive appears to be severely corrupted)");
  }
  mDataStart = offset + ZipConfig::ShortFileHeader::kSize + mLocal.nameLength + mLocal.extraLength;
  mStream->SetPosition(mDataStart);
  mCrc = mLocal.crc32;
  mCompressedSize = mLocal.compressedSize;
  mSize = mLocal.uncompressedSize;
  return true;
}

// With a data descriptor the local header holds no CRC or sizes.
void ZipEntry::Unzipper::takeCentralValues() {
  mLocal.crc32 = mEntry.CRC32();
  mLocal.compressedSize = mEntry.CompressedSize();
  mLocal.uncompressedSize = mEntry.Size();
  mCrc = mLocal.crc32;
  mCompressedSize = mLocal.compressedSize;
  mSize = mLocal.uncompressedSize;
}

bool ZipEntry::Unzipper::headersMatch() const {
  const MemoryBlock& central = mEntry.header;
  const std::uint16_t centralFlags = central.UInt16Value(ZipFormat::kCentralFlagsOffset);
  const bool flagsMatch =
      centralFlags == mLocal.flags || mData.isFakeEntry(central, static_cast<std::int32_t>(mLocal.flags));
  return mEntry.CompressionMethod() == mLocal.method && mEntry.CRC32() == mLocal.crc32 &&
         mEntry.CompressedSize() == mLocal.compressedSize && mEntry.Size() == mLocal.uncompressedSize &&
         flagsMatch;
}

// The central records bound a member only from below: its local header may
// name it otherwise and carry another extra field. Its exact extent is
// checked here, against where the next member or the directory starts.
bool ZipEntry::Unzipper::endsBeforeNextPart() const {
  const std::optional<std::uint64_t> next =
      mData.memberLayout.nextStart(mEntry.header.UInt32Value(ZipFormat::kCentralLocalHeaderOffset));
  const bool withDescriptor = (mLocal.flags & ZipFormat::kDataDescriptorFlag) != 0;
  const std::uint64_t descriptor = withDescriptor ? ZipFormat::kUnsignedDataDescriptorSize : 0;
  return !next || mDataStart + mCompressedSize + descriptor <= *next;
}

bool ZipEntry::Unzipper::openSource() {
  mSizeUnknown = mEntry.dataEnd != DataEnd::Recorded;
  mChunkSize = std::max<std::int64_t>(kMinChunkSize, mData.copyChunkSize);
  if (mLocal.method == ZipFormat::kMethodStored) {
    // A stored member holds exactly its compressed bytes.
    if (mSizeUnknown) mSize = mCompressedSize;
    mStoredLeft = mCompressedSize;
    return true;
  }
  if (mLocal.method != ZipFormat::kMethodDeflated) {
    return fail("Unsupported compression method (" + std::to_string(mLocal.method) + ")");
  }
  if (mSizeUnknown) measureInflated();
  mReader = std::make_unique<ZipBinaryStreamReader>(*mStream, static_cast<std::int64_t>(mCompressedSize),
                                                    kGzipPrefix, gzipTrailer(mCrc, mSize));
  mInflater = std::make_unique<ZStream>(false, nullptr, mReader.get());
  if (mInflater->ErrorValue() != ZStream::kOk) {
    mEntry.z_setError(mInflater->ErrorValue());
    return false;
  }
  // Lets a small member be inflated in one go; a size it cannot hold is not trusted.
  mInflater->SetExpectedSize(plausibleSize(mSize));
  return true;
}

// A member whose size the damaged-archive scan could not confirm has no CRC
// or size for the gzip trailer: inflate it once to learn both, so the real
// pass checks that the data is complete. Nothing is kept but the two values.
void ZipEntry::Unzipper::measureInflated() {
  ZipBinaryStreamReader reader(*mStream, static_cast<std::int64_t>(mCompressedSize), kGzipPrefix, {});
  ZStream inflater(false, nullptr, &reader);
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  while (inflater.ErrorValue() >= ZStream::kOk) {
    const std::string piece = inflater.Read(static_cast<std::int32_t>(mChunkSize));
    if (piece.empty()) break;
    crc = Crc32(piece, crc);
    size += piece.size();
    Yield();
  }
  mStream->SetPosition(mDataStart);
  mCrc = crc;
  mSize = size;
}

bool ZipEntry::Unzipper::openDataOutput() {
  if (mDataOut == nullptr || mHeaderOnly) return true;
  if (!mDataOut->Open()) return fail("Opening destination file failed");
  mCurrent = mDataOut;
  mDataOut->PreAllocate(plausibleSize(mSize));
  return true;
}

// Never more than the member's bytes in the archive could give, so a lying
// header cannot make an output reserve gigabytes.
std::uint64_t ZipEntry::Unzipper::plausibleSize(std::uint64_t claimed) const {
  const std::uint64_t length = mStream->Length();
  const std::uint64_t available = std::min(mCompressedSize, length > mDataStart ? length - mDataStart : 0);
  const std::uint64_t bound = mInflater ? available * kMaxDeflateRatio + kPreAllocateSlack : available;
  return std::min(claimed, bound);
}

// The copy loop; false only when the resource output cannot be opened.
bool ZipEntry::Unzipper::copyData() {
  mRemaining = static_cast<std::int64_t>(mSize);
  if (mData.monitor && !mHeaderOnly) {
    mData.monitor->EntryProgress(&mEntry, mCompressedSize, 0, mAbort);
  }
  while (mRemaining > 0 && !mAbort) {
    std::int64_t n = 0;
    const Next next = chooseRequest(n);
    if (next == Next::Return) return false;
    if (next == Next::LeaveLoop) break;

    std::string bytes = mInflater ? mInflater->Read(static_cast<std::int32_t>(n)) : readStored(n);
    if (mInflater && mInflater->ErrorValue() != ZStream::kOk && mInflater->ErrorValue() != ZStream::kStreamEnd) {
      mFailed = true;
      mEntry.z_setError(mInflater->ErrorValue());
    }
    mConsumed += static_cast<std::int64_t>(bytes.size());
    if (!mInflater) mReadCrc = Crc32(bytes, mReadCrc);
    if (!mFailed && static_cast<std::int64_t>(bytes.size()) < n) {
      mFailed = true;
      mEntry.setError("Incomplete");
    }
    if (!mFailed && (mAppleDoubleMode || mMacBinaryDetection)) {
      const Next found = takeMacHeader(n, bytes);
      if (found == Next::Return) return false;
      if (found == Next::LeaveLoop) break;
    }
    if (mHeaderOnly) {
      mRemaining -= static_cast<std::int64_t>(bytes.size());
      break;
    }
    if (mCurrent != nullptr) {
      if (!mCarry.empty()) {
        bytes.insert(0, mCarry);
        mCarry.clear();
      }
      if (!bytes.empty() && !mCurrent->Write(bytes)) {
        mWriteFailed = true;
        break;
      }
    }
    if (mFailed) break;
    mRemaining -= n;
    reportProgress();
    Yield();
  }
  return true;
}

// Never past the member's compressed bytes, whatever its size claims: the
// bytes after them belong to other members or to the directory.
std::string ZipEntry::Unzipper::readStored(std::int64_t count) {
  const std::uint64_t n = std::min(static_cast<std::uint64_t>(count), mStoredLeft);
  mStoredLeft -= n;
  return mStream->Read(static_cast<std::size_t>(n));
}

ZipEntry::Unzipper::Next ZipEntry::Unzipper::chooseRequest(std::int64_t& n) {
  const std::int64_t chunk = mChunkSize + mAdjustment;
  if (!mMacLayout) {
    n = std::min(chunk, mRemaining);
  } else if (mDataForkCounter > 0) {
    n = std::min(chunk, mDataForkCounter);
    mDataForkCounter -= n;
  } else if (mConsumed < mHeaderOffset) {
    // Padding before the resource fork is read in chunks and dropped.
    n = std::min(chunk, mHeaderOffset - mConsumed);
    mCurrent = nullptr;
  } else if (mRsrcForkCounter > 0) {
    if (!mSwitchedToRsrc) {
      const Next next = switchToResourceFork();
      if (next != Next::Go) return next;
    }
    n = std::min(chunk, mRsrcForkCounter);
    mRsrcForkCounter -= n;
  } else {
    mCurrent = nullptr;
    n = std::min(chunk, mRemaining);
  }
  mAdjustment = 0;
  if (mAppleDoubleMode) {
    n = std::min(mRemaining, kAppleDoubleHeaderRead);
  } else if (mMacBinaryDetection) {
    n = static_cast<std::int64_t>(MacBinaryLayout::kMacHeaderSize);
  }
  return Next::Go;
}

ZipEntry::Unzipper::Next ZipEntry::Unzipper::switchToResourceFork() {
  mSwitchedToRsrc = true;
  if (mDataOut != nullptr && !mDataOut->Close()) {
    mWriteFailed = true;
    return Next::LeaveLoop;
  }
  if (mRsrcOut != nullptr) {
    if (!mRsrcOut->Open()) {
      fail("Opening destination rsrc fork failed");
      return Next::Return;
    }
    mRsrcOut->PreAllocate(plausibleSize(static_cast<std::uint64_t>(std::max<std::int64_t>(mRsrcForkCounter, 0))));
  }
  mCurrent = mRsrcOut;
  return Next::Go;
}

// The first bytes of a member that may carry a Mac header. A header found is
// never written; the forks it describes are laid out from it.
ZipEntry::Unzipper::Next ZipEntry::Unzipper::takeMacHeader(std::int64_t n, std::string& bytes) {
  mAdjustment = -n;  // later reads fall on chunk boundaries of the member
  mHeaderOffset = 0;
  const bool appleDouble = mAppleDoubleMode;
  mAppleDoubleMode = false;
  mMacBinaryDetection = false;
  if (!mEntry.z_unzipMBHdr(appleDouble, bytes, mMacHeader, mHeaderOffset)) {
    mFailed = true;
    return Next::LeaveLoop;
  }
  if (!mMacHeader) return Next::Go;  // no header: ordinary data

  const std::int64_t rsrcLength = macHeaderValue(*mMacHeader, MacBinaryLayout::kMacRsrcLengthOffset);
  if (appleDouble && mHeaderOffset > 0 && mHeaderOffset < static_cast<std::int64_t>(bytes.size())) {
    // Resource fork bytes that came with the header; a fork that ends inside
    // them is cut there.
    mCarry = bytes.substr(static_cast<std::size_t>(mHeaderOffset), static_cast<std::size_t>(rsrcLength));
  }
  bytes.clear();
  mMacLayout = true;
  mDataForkCounter = macHeaderValue(*mMacHeader, MacBinaryLayout::kMacDataLengthOffset);
  mRsrcForkCounter = rsrcLength - static_cast<std::int64_t>(mCarry.size());
  if (mRemaining < mHeaderOffset + mRsrcForkCounter) return Next::LeaveLoop;
  if (mCarry.empty() || mHeaderOnly) return Next::Go;
  // Written now: a fork that lies wholly in the first bytes is complete here.
  const Next next = switchToResourceFork();
  if (next != Next::Go || mCurrent == nullptr) return next;
  if (!mCurrent->Write(mCarry)) {
    mWriteFailed = true;
    return Next::LeaveLoop;
  }
  mCarry.clear();
  return Next::Go;
}

void ZipEntry::Unzipper::reportProgress() {
  if (!mInflater || !mData.monitor || mRemaining <= 0) return;
  const auto total = static_cast<std::int64_t>(mCompressedSize);
  // The reader's count includes the gzip prefix and trailer; the last step
  // is left to the final report.
  const std::int64_t last = std::max<std::int64_t>(total - 1, 0);
  const std::int64_t done = std::clamp<std::int64_t>(total - mReader->Remaining(), 0, last);
  mData.monitor->EntryProgress(&mEntry, mCompressedSize, static_cast<std::uint64_t>(done), mAbort);
}

// Stored data has no decompressor to check it, so its CRC-32 is checked here
// once the whole member was read. A size the damaged-archive scan could not
// confirm comes with no CRC to check against; without a descriptor the data
// ran to the end of the file, over whatever followed the member.
void ZipEntry::Unzipper::checkStoredData() {
  if (mInflater || mHeaderOnly || mFailed || mWriteFailed || mAbort || mRemaining > 0) return;
  if (mEntry.dataEnd == DataEnd::NotFound) {
    mFailed = true;
    mEntry.setError(kEndNotFound);
  } else if (!mSizeUnknown && mReadCrc != mCrc) {
    mFailed = true;
    mEntry.setError("Damaged");
  }
}

// A complete member gives nothing more; a byte more means the deflate data
// runs on past the size the headers give.
void ZipEntry::Unzipper::checkEndOfData() {
  if (!mInflater || mFailed || mWriteFailed || mAbort || (mHeaderOnly && mRemaining > 0)) return;
  const std::string more = mInflater->Read(1);
  if (mInflater->ErrorValue() != ZStream::kOk) {
    mEntry.z_setError(mInflater->ErrorValue());
    mFailed = true;
  } else if (!more.empty()) {
    mEntry.setError("File corrupted");
    mFailed = true;
  }
}

void ZipEntry::Unzipper::closeOutputs() {
  if (mRsrcOut != nullptr && !mRsrcOut->Close()) mWriteFailed = true;
  if (mDataOut != nullptr && !mDataOut->Close()) mWriteFailed = true;
}

// The AppleDouble companion brings the Finder info and the resource fork.
void ZipEntry::Unzipper::extractCompanion() {
  if (mFailed || mWriteFailed || mAbort || !mMacDetect || !mEntry.hasAppleDoubleEntry) return;
  const std::shared_ptr<ZipEntry> held = mEntry.z_appleDoubleEntry();
  ZipEntry& companion = *held;
  UnzipFindings found{.macHeader = std::move(mMacHeader)};
  const bool ok = companion.z_unzip({.rsrcOut = mRsrcOut, .macDetect = true, .headerOnly = mHeaderOnly}, found);
  mMacHeader = std::move(found.macHeader);
  mAbort = found.aborted;
  if (!ok) {
    if (mIgnoreBadMacData) {
      mMacHeader.reset();
    } else {
      mEntry.setError("Mac meta data is damaged: " + companion.ErrorMessage());
      mFailed = true;
    }
  } else if (mMacHeader) {
    setMacHeaderValue(*mMacHeader, MacBinaryLayout::kMacDataLengthOffset, static_cast<std::uint32_t>(mConsumed));
  }
}

}  // namespace velmar
