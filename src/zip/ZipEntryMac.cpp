// The Mac metadata steps of ZipEntry: MacBinary and AppleDouble headers
// turned into one 128-byte MacBinary header, and that header applied to an
// extracted file.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AppleDoubleLayout.h"
#include "platform/Crc16.h"
#include "platform/Exceptions.h"
#include "zip/MacBinaryLayout.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"

namespace velmar {
namespace {

using namespace MacBinaryLayout;

// Versions above this in byte 123 mark a reader newer than MacBinary III.
constexpr std::uint8_t kMacBinaryIIIMaxVersion = kMacBinaryIIIVersion;
constexpr std::uint8_t kMacBinaryIMaxNameLength = 31;
constexpr std::uint8_t kFinderFlagsHighMask = 0xEE;

// Works on a copy, so the caller's block keeps its own byte-order setting while the header fields
// are read big-endian.
MemoryBlock bigEndianCopy(const MemoryBlock& block) {
  MemoryBlock copy = block;
  copy.SetLittleEndian(false);
  return copy;
}

// Mac dates count local seconds since 1904; ours count UTC seconds since 1970.
std::int64_t unixTimeOfMacDate(std::uint32_t macSeconds) {
  // With a UTC offset of +60 minutes, a Mac date equal to kSecondsFrom1904To1970 gives -3600.
  return static_cast<std::int64_t>(macSeconds) - kSecondsFrom1904To1970 -
         static_cast<std::int64_t>(ZipEntry::UTCOffsetInMinutes()) * 60;
}

// The inverse of unixTimeOfMacDate; the final cast to 32 bits wraps any result outside the Mac
// date range.
std::uint32_t macDateOfUnixTime(std::int32_t unixSeconds) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(unixSeconds) +
                                    kSecondsFrom1904To1970 +
                                    static_cast<std::int64_t>(ZipEntry::UTCOffsetInMinutes()) * 60);
}

// Where the resource fork starts: after the header and the data fork padded
// to a multiple of 128 bytes.
std::int64_t resourceForkStart(std::uint32_t dataForkLength) {
  // A 200-byte data fork pads to 256, so the resource fork starts at 128 + 256 = 384.
  return static_cast<std::int64_t>(kMacHeaderSize + paddedToMacBlock(dataForkLength));
}

// Checks the 2 * kMacCodeLength bytes starting at the type code against zero bytes.
bool codesAreZero(const MemoryBlock& header) {
  return header.StringValue(kMacTypeOffset, 2 * kMacCodeLength) ==
         std::string(2 * kMacCodeLength, '\0');
}

}  // namespace

// CRC-16 with start value 0 over the first length bytes of the block.
std::int32_t ZipEntry::z_CRC(const MemoryBlock& block, std::size_t length) {
  return Crc16_MemoryBlock(block, 0, length, 0);
}

// Returns 0 for no MacBinary header, 1 for MacBinary I, 2 for a CRC-checked header without the III
// signature, 3 for MacBinary III, and 4 when the minimum version exceeds what III allows.
std::int32_t ZipEntry::z_MBHdrLevel(const MemoryBlock& block) const {
  if (block.Size() < kMacHeaderSize) return 0;
  MemoryBlock b = bigEndianCopy(block);
  std::uint8_t nameLength = b.UInt8Value(kMacNameLengthOffset);
  // Fails unless the version and zero-fill fields are zero, both fork lengths are non-negative and
  // the name length is 1 to kMacMaxNameLength.
  if (b.UInt8Value(kMacOldVersionOffset) != 0 || b.UInt8Value(kMacZeroFill2Offset) != 0 ||
      b.UInt16Value(kMacZeroFill3Offset) != 0 || b.Int32Value(kMacDataLengthOffset) < 0 ||
      b.Int32Value(kMacRsrcLengthOffset) < 0 || nameLength < 1 || nameLength > kMacMaxNameLength) {
    return 0;
  }
  // The CRC covers every byte before the CRC field itself.
  if (b.UInt16Value(kMacCrcOffset) == z_CRC(b, kMacCrcOffset)) {
    if (b.UInt32Value(kMacSignatureOffset) != kMacBinaryIIISignature) return 2;
    return b.UInt8Value(kMacMinVersionOffset) <= kMacBinaryIIIMaxVersion ? 3 : 4;
  }
  return supportMB1 && nameLength <= kMacBinaryIMaxNameLength ? 1 : 0;
}

bool ZipEntry::z_unzipMBHdr(bool appleDouble, const std::string& bytes,
                            std::optional<MemoryBlock>& macHeader, std::int64_t& offset) {
  MemoryBlock b(kMacHeaderSize);
  b.SetLittleEndian(false);
  if (!appleDouble) {
    // substr clamps, so input shorter than the header fills only its first bytes.
    b.SetStringValue(0, std::string_view(bytes).substr(0, kMacHeaderSize));
    // When no header is found, macHeader and offset stay untouched and the bytes count as ordinary
    // data.
    if (z_MBHdrLevel(b) > 0) {
      offset = resourceForkStart(b.UInt32Value(kMacDataLengthOffset));
      macHeader = std::move(b);
    }
    return true;
  }

  // macHeader is set before the AppleDouble checks, so it holds a partly built header even when
  // false is returned.
  MemoryBlock& header = macHeader.emplace(std::move(b));
  MemoryBlock a = MemoryBlock::FromBytes(bytes);
  a.SetLittleEndian(false);
  if (a.Size() < AppleDoubleLayout::kHeaderSize || a.UInt32Value(0) != AppleDoubleLayout::kMagic) {
    setError("Invalid AppleDouble header");
    return false;
  }
  // Descriptors beyond the bytes given end the walk quietly.
  std::int32_t count = a.Int16Value(AppleDoubleLayout::kEntryCountOffset);
  // Visits at most count descriptors and stops at the first one that does not fit wholly in the
  // bytes given.
  for (std::size_t pos = AppleDoubleLayout::kHeaderSize;
       count > 0 && a.Size() >= pos + AppleDoubleLayout::kDescriptorSize;
       --count, pos += AppleDoubleLayout::kDescriptorSize) {
    std::uint32_t id = a.UInt32Value(pos);
    std::uint32_t entryOffset = a.UInt32Value(pos + AppleDoubleLayout::kDescriptorDataOffset);
    std::uint32_t entryLength = a.UInt32Value(pos + AppleDoubleLayout::kDescriptorLengthOffset);
    if (id == AppleDoubleLayout::kFinderInfoId) {
      if (entryLength < AppleDoubleLayout::kFinderInfoSize) {
        setError("Invalid AppleDouble FInfo entry");
        return false;
      }
      // The FInfo data must lie within the bytes given, not merely within the AppleDouble file.
      if (a.Size() < entryOffset + AppleDoubleLayout::kFinderInfoSize) {
        setError("Inaccessible AppleDouble FInfo entry");
        return false;
      }
      header.SetStringValue(kMacTypeOffset, a.StringValue(entryOffset, AppleDoubleLayout::kFInfoSize));
      header.SetUInt8Value(kMacScriptOffset, a.UInt8Value(entryOffset + AppleDoubleLayout::kScriptOffset));
      header.SetUInt8Value(kMacExtendedFlagsOffset,
                           a.UInt8Value(entryOffset + AppleDoubleLayout::kExtendedFlagsOffset));
      // FInfo holds the flags as one 16-bit word; the header splits it.
      header.SetUInt8Value(kMacFinderFlagsLowOffset, header.UInt8Value(kMacZeroFillOffset));
      // The byte just moved to the low flags slot is cleared from the zero-fill slot.
      header.SetUInt8Value(kMacZeroFillOffset, 0);
    } else if (id == AppleDoubleLayout::kResourceForkId) {
      // The resource fork's position in the AppleDouble data replaces the MacBinary offset; only
      // its length goes into the header.
      offset = entryOffset;
      header.SetUInt32Value(kMacRsrcLengthOffset, entryLength);
    }
  }

  std::int32_t accessTime = 0;
  std::int32_t modificationTime = 0;
  // Without Unix times in the central extra field, both dates keep the values the header was built
  // with.
  if (centralExtra()->GetUnixTimes(accessTime, modificationTime)) {
    std::uint32_t macTime = macDateOfUnixTime(modificationTime);
    header.SetUInt32Value(kMacCreationDateOffset, macTime);
    header.SetUInt32Value(kMacModificationDateOffset, macTime);
  }
  return true;
}

void ZipEntry::ApplyMacBinaryInformation(FolderItem& file,
                                         const std::optional<MemoryBlock>& header) {
  // A missing, short or unmatched header, or a file that does not exist, leaves the file
  // unchanged.
  if (!header || header->Size() < kMacHeaderSize || !file.Exists()) return;
  MemoryBlock b = bigEndianCopy(*header);

  // A zero modification date means the header carries no dates, so the creation date is skipped
  // too.
  if (std::uint32_t modified = b.UInt32Value(kMacModificationDateOffset); modified != 0) {
    file.SetCreationDate(unixTimeOfMacDate(b.UInt32Value(kMacCreationDateOffset)));
    file.SetModificationDate(unixTimeOfMacDate(modified));
  }

  // Keeps the name read inside the header even when the length byte claims more.
  std::size_t nameLength =
      std::min<std::size_t>(b.UInt8Value(kMacNameLengthOffset), kMacHeaderSize - kMacNameOffset);
  z_adjustMacFilename(b.StringValue(kMacNameOffset, nameLength), b.UInt8Value(kMacScriptOffset),
                      file);

  bool isFolder = file.IsFolder();
  // Folders never get type and creator, and all-zero codes are not applied.
  if (!isFolder && !codesAreZero(b)) {
    file.SetMacTypeAndCreator(b.StringValue(kMacTypeOffset, kMacCodeLength),
                              b.StringValue(kMacCreatorOffset, kMacCodeLength));
  }
  // A high byte of 0xFF and a low byte of 0x20 give 0xEE00 + 0x20 = 0xEE20.
  file.SetFinderFlags(static_cast<std::uint16_t>(
      ((b.UInt8Value(kMacFinderFlagsHighOffset) & kFinderFlagsHighMask) << 8) +
      b.UInt8Value(kMacFinderFlagsLowOffset)));
  // Reads the script byte as the high byte of a big-endian word whose low byte is the next one.
  file.SetExtendedFinderFlags(b.UInt16Value(kMacScriptOffset));

  // Locks only a file, never a folder, and only when lockFiles is on.
  if (b.UInt8Value(kMacProtectedOffset) != 0 && !isFolder && lockFiles) file.SetLocked(true);
}

bool ZipEntry::GetMacBinaryHeader(std::optional<MemoryBlock>& header) {
  try {
    UnzipFindings found;
    // Header-only mode with Mac detection reads just enough of the member to find a header and
    // writes no output.
    if (!z_unzip({.macDetect = true, .headerOnly = true}, found)) return false;
    header = std::move(found.macHeader);
    return header.has_value();
  } catch (const RuntimeError&) {
    setError("Internal error (exception)");
    return false;
  }
}

}  // namespace velmar
