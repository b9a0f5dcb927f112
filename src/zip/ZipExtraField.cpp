// A member's extra field: its bytes, the ZipIt Mac fields and the Unix times.
#include "zip/ZipExtraField.h"

#include <new>
#include <utility>

#include "platform/EncodedString.h"
#include "platform/Exceptions.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipFormat.h"

namespace velmar {

namespace {

using namespace ZipFormat;

// A lone UX block: the block header read as one 32-bit value, then the times.
constexpr std::uint32_t kLoneUXHeader = (static_cast<std::uint32_t>(kUnixUXDataSize) << 16) | kUnixUXId;
// The whole field must be exactly this long, one block header plus the UX data, for the
// constructor to treat it as a lone UX block.
constexpr std::size_t kLoneUXSize = kExtraBlockHeaderSize + kUnixUXDataSize;

}  // namespace

ZipExtraField::ZipExtraField(std::weak_ptr<const ZipArchiveData> d, std::string_view raw)
    : d(std::move(d)) {
  // Without bytes, data stays empty: AsData gives an empty string and GetTypeCreatorName returns
  // false.
  if (raw.empty()) return;
  try {
    data = MemoryBlock::FromBytes(raw);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError("No memory for an extra field");
  }
  const std::size_t length = data->Size();
  // The loop needs at least one byte past a block header. A block of size 0, or one running past
  // the end, stops the scan, so blocks after it are never examined.
  for (std::size_t pos = 0; pos + kExtraBlockHeaderSize < length;) {
    const std::uint16_t size = data->UInt16Value(pos + kExtraBlockSizeOffset);
    const std::size_t next = pos + size + kExtraBlockHeaderSize;
    if (size < 1 || next > length) break;
    const std::uint16_t id = data->UInt16Value(pos + kExtraBlockIdOffset);
    // When several blocks qualify, the last one's offset is kept, since each match overwrites
    // zpit_rec.
    if (size >= kZipItShortDataSize && (id == kZipItLongId || id == kZipItShortId) &&
        data->StringValue(pos + kExtraBlockHeaderSize, kZipItSignature.size()) == kZipItSignature) {
      zpit_rec = static_cast<std::int32_t>(pos);
    }
    pos = next;
  }
  // Compares the first block's id and size in one 32-bit read, and only when no ZipIt block was
  // found.
  if (zpit_rec < 0 && length == kLoneUXSize && data->UInt32Value(kExtraBlockIdOffset) == kLoneUXHeader) {
    hasUXonly = true;
    accTime = data->Int32Value(kUnixUXAccessTimeOffset);
    modTime = data->Int32Value(kUnixUXModificationTimeOffset);
  }
}

std::string ZipExtraField::AsData() const { return data ? data->Bytes() : std::string(); }

bool ZipExtraField::GetTypeCreatorName(std::string& type, std::string& creator, std::string& name) const {
  if (!data || zpit_rec < 0) return false;
  const auto pos = static_cast<std::size_t>(zpit_rec);
  const std::uint16_t id = data->UInt16Value(pos + kExtraBlockIdOffset);
  const std::uint16_t size = data->UInt16Value(pos + kExtraBlockSizeOffset);
  const std::size_t blockEnd = pos + kExtraBlockHeaderSize + size;
  std::size_t typeAt = pos + kZipItAfterSignatureOffset;
  std::optional<std::string> macName;
  if (id == kZipItLongId && size > kZipItShortDataSize) {
    const std::uint8_t nameLength = data->UInt8Value(pos + kZipItAfterSignatureOffset);
    // The name's length byte must keep the name inside the block; otherwise nothing is returned.
    if (pos + kZipItAfterSignatureOffset + 1 + nameLength > blockEnd) return false;
    macName = data->StringValue(pos + kZipItAfterSignatureOffset + 1, nameLength);
    typeAt += nameLength + 1u;
  } else if (id != kZipItShortId) {
    return false;
  }
  // Type and creator, one code each, must both end within the block.
  if (typeAt + 2 * MacBinaryLayout::kMacCodeLength > blockEnd) return false;
  type = data->StringValue(typeAt, MacBinaryLayout::kMacCodeLength);
  creator = data->StringValue(typeAt + MacBinaryLayout::kMacCodeLength, MacBinaryLayout::kMacCodeLength);
  if (macName) {
    const std::shared_ptr<const ZipArchiveData> archive = d.lock();
    // Once the archive is gone, the name comes back as its stored bytes, without conversion.
    name = archive ? archive->textFromZip(*macName) : *macName;
  }
  return true;
}

bool ZipExtraField::GetUnixTimes(std::int32_t& access, std::int32_t& modification) const {
  // An access time of 0 reads as no UX block, so a lone block that stores 0 also yields false with
  // the outputs untouched.
  if (accTime == 0) return false;
  access = accTime;
  modification = modTime;
  return true;
}

}  // namespace velmar
