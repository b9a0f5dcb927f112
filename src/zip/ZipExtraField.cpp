#include "zip/ZipExtraField.h"

#include <new>
#include <utility>

#include "platform/EncodedString.h"
#include "platform/Exceptions.h"
#include "zip/ZipArchiveData.h"

namespace velmar {

namespace {

constexpr std::size_t kBlockHeaderSize = 4;  // id (16 bits), data size (16 bits)
constexpr std::string_view kZipItSignature = "ZPIT";
// A lone UX block: id 0x5855 and data size 8 read as one 32-bit value, then
// access and modification time.
constexpr std::uint32_t kLoneUXHeader = 0x00085855;
constexpr std::size_t kLoneUXSize = 12;
constexpr std::size_t kTypeCreatorSize = 8;

}  // namespace

ZipExtraField::ZipExtraField(std::weak_ptr<const ZipArchiveData> d, std::string_view raw)
    : d(std::move(d)) {
  if (raw.empty()) return;
  try {
    data = MemoryBlock::FromBytes(raw);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError("No memory for an extra field");
  }
  const std::size_t length = data->Size();
  for (std::size_t pos = 0; pos + kBlockHeaderSize < length;) {
    const std::uint16_t size = data->UInt16Value(pos + 2);
    const std::size_t next = pos + size + kBlockHeaderSize;
    if (size < 1 || next > length) break;
    const std::uint16_t id = data->UInt16Value(pos);
    if (size > 11 && (id == kZipItLongId || id == kZipItShortId) &&
        data->StringValue(pos + kBlockHeaderSize, kZipItSignature.size()) == kZipItSignature) {
      zpit_rec = static_cast<std::int32_t>(pos);
    }
    pos = next;
  }
  if (zpit_rec < 0 && length == kLoneUXSize && data->UInt32Value(0) == kLoneUXHeader) {
    hasUXonly = true;
    accTime = data->Int32Value(4);
    modTime = data->Int32Value(8);
  }
}

std::string ZipExtraField::AsData() const { return data ? data->Bytes() : std::string(); }

bool ZipExtraField::GetTypeCreatorName(std::string& type, std::string& creator, std::string& name) const {
  if (!data || zpit_rec < 0) return false;
  const auto pos = static_cast<std::size_t>(zpit_rec);
  const std::uint16_t id = data->UInt16Value(pos);
  const std::uint16_t size = data->UInt16Value(pos + 2);
  const std::size_t blockEnd = pos + kBlockHeaderSize + size;
  std::size_t typeAt = pos + 8;
  std::optional<std::string> macName;
  if (id == kZipItLongId && size > 12) {
    const std::uint8_t nameLength = data->UInt8Value(pos + 8);
    if (pos + 9 + nameLength > blockEnd) return false;
    macName = data->StringValue(pos + 9, nameLength);
    typeAt += nameLength + 1u;
  } else if (id != kZipItShortId) {
    return false;
  }
  if (typeAt + kTypeCreatorSize > blockEnd) return false;
  type = data->StringValue(typeAt, 4);
  creator = data->StringValue(typeAt + 4, 4);
  if (macName) {
    const std::shared_ptr<const ZipArchiveData> archive = d.lock();
    name = archive ? archive->textFromZip(*macName) : *macName;
  }
  return true;
}

bool ZipExtraField::GetUnixTimes(std::int32_t& access, std::int32_t& modification) const {
  if (accTime == 0) return false;
  access = accTime;
  modification = modTime;
  return true;
}

}  // namespace velmar
