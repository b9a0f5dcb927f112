// Reading and writing an item's Mac metadata (Finder info and resource fork) in its AppleDouble sidecar.
#include "platform/MacMetadataStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/AppleDoubleLayout.h"
#include "platform/Exceptions.h"
#include "platform/FileDescriptor.h"
#include "platform/MemoryBlock.h"

namespace velmar {
namespace {

using namespace AppleDoubleLayout;

// Our sidecars hold two entries: the Finder info, then the resource fork.
constexpr std::uint16_t kStoredEntryCount = 2;
// The Finder info follows the header and both descriptors, and the fork follows the Finder info.
// The static_assert therefore ties kHeaderLength to kHeaderSize plus two kDescriptorSize plus
// kFinderInfoSize.
constexpr std::size_t kStoredFinderInfoAt = kHeaderSize + kStoredEntryCount * kDescriptorSize;
constexpr std::size_t kStoredForkAt = kStoredFinderInfoAt + kFinderInfoSize;
static_assert(kStoredForkAt == MacMetadataStore::kHeaderLength);
constexpr mode_t kSidecarMode = 0644;

// Pads with zero bytes or cuts to kCodeSize. With four-byte codes, "ab" becomes "ab" plus two zero
// bytes and "abcdef" becomes "abcd".
std::string fourBytes(std::string code) {
  code.resize(kCodeSize, '\0');
  return code;
}

// Descriptor i starts at kHeaderSize + i * kDescriptorSize. The 32-bit casts hold because Store
// and Encode reject forks above kMaxResourceForkLength, which keeps the fork's offset plus length
// within 32 bits.
void setDescriptor(MemoryBlock& block, std::size_t index, std::uint32_t id, std::size_t offset,
                   std::size_t length) {
  std::size_t at = kHeaderSize + index * kDescriptorSize;
  block.SetUInt32Value(at + kDescriptorIdOffset, id);
  block.SetUInt32Value(at + kDescriptorDataOffset, static_cast<std::uint32_t>(offset));
  block.SetUInt32Value(at + kDescriptorLengthOffset, static_cast<std::uint32_t>(length));
}

// Only type, creator and the two flag words are read; the other Finder info bytes are ignored.
void readFinderInfo(const MemoryBlock& block, std::size_t at, MacMetadata& metadata) {
  metadata.type = block.StringValue(at + kTypeOffset, kCodeSize);
  metadata.creator = block.StringValue(at + kCreatorOffset, kCodeSize);
  metadata.finderFlags = block.UInt16Value(at + kFinderFlagsOffset);
  metadata.extendedFinderFlags = block.UInt16Value(at + kFXInfoFlagsOffset);
}

}  // namespace

// "/a/b" gives "/a/._b". "/", a path ending in "/" or a path with no slash gives an empty path,
// which Load treats as no sidecar and Store refuses with EINVAL.
MacMetadataStore::MacMetadataStore(const std::string& itemPath) {
  std::size_t slash = itemPath.rfind('/');
  if (slash != std::string::npos && slash + 1 < itemPath.size()) {
    mSidecarPath = itemPath.substr(0, slash + 1) + SidecarName(itemPath.substr(slash + 1));
  }
}

bool MacMetadataStore::Load(MacMetadata& metadata) {
  // Everything is reset first, so a missing or failed sidecar leaves empty metadata and no stale
  // found flag.
  metadata = MacMetadata{};
  mLastErrorCode = 0;
  mSidecarFound = false;
  if (mSidecarPath.empty()) return true;
  FileDescriptor fd(::open(mSidecarPath.c_str(), O_RDONLY | O_CLOEXEC));
  // A missing sidecar is success with empty metadata.
  if (!fd.valid()) return errno == ENOENT || fail(errno);
  // Set before reading, so SidecarFound is also true for an unreadable or malformed sidecar.
  mSidecarFound = true;
  std::string bytes;
  if (!fd.readAll(bytes)) return fail(errno);
  return Decode(bytes, metadata) || fail(kMalformed);
}

bool MacMetadataStore::Store(const MacMetadata& metadata) {
  mLastErrorCode = 0;
  if (mSidecarPath.empty()) return fail(EINVAL);
  // Empty metadata is kept by having no sidecar at all; a sidecar that is already gone counts as
  // success.
  if (metadata.IsEmpty()) {
    return ::unlink(mSidecarPath.c_str()) == 0 || errno == ENOENT || fail(errno);
  }
  // Checked here so that Encode, which would throw, is reached only with a fork that fits.
  if (metadata.resourceFork.size() > kMaxResourceForkLength) return fail(EFBIG);
  return writeSidecar(Encode(metadata));
}

std::string MacMetadataStore::Encode(const MacMetadata& metadata) {
  if (metadata.resourceFork.size() > kMaxResourceForkLength) {
    throw OutOfBoundsError("resource fork too long for an AppleDouble file");
  }
  // The block starts zeroed, so Finder info bytes not set below stay zero.
  MemoryBlock block(kStoredForkAt);
  // AppleDouble fields are big-endian.
  block.SetLittleEndian(false);
  block.SetUInt32Value(kMagicOffset, kMagic);
  block.SetUInt32Value(kVersionOffset, kVersion2);
  block.SetUInt16Value(kEntryCountOffset, kStoredEntryCount);
  setDescriptor(block, 0, kFinderInfoId, kStoredFinderInfoAt, kFinderInfoSize);
  setDescriptor(block, 1, kResourceForkId, kStoredForkAt, metadata.resourceFork.size());
  block.SetStringValue(kStoredFinderInfoAt + kTypeOffset, fourBytes(metadata.type));
  block.SetStringValue(kStoredFinderInfoAt + kCreatorOffset, fourBytes(metadata.creator));
  block.SetUInt16Value(kStoredFinderInfoAt + kFinderFlagsOffset, metadata.finderFlags);
  block.SetUInt16Value(kStoredFinderInfoAt + kFXInfoFlagsOffset, metadata.extendedFinderFlags);
  return block.Bytes() + metadata.resourceFork;
}

bool MacMetadataStore::Decode(std::string_view bytes, MacMetadata& metadata) {
  if (bytes.size() < kHeaderSize) return false;
  MemoryBlock block = MemoryBlock::FromBytes(bytes);
  block.SetLittleEndian(false);
  if (block.UInt32Value(kMagicOffset) != kMagic) return false;
  std::size_t count = block.UInt16Value(kEntryCountOffset);
  // All descriptors must lie inside the bytes before any of them is read.
  if (kHeaderSize + count * kDescriptorSize > bytes.size()) return false;
  MacMetadata result;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = kHeaderSize + i * kDescriptorSize;
    std::uint32_t id = block.UInt32Value(at + kDescriptorIdOffset);
    // Widened to 64 bits so offset + length cannot wrap. For example, offset 0xFFFFFFF0 with
    // length 0x20 exceeds any size instead of passing as 0x10.
    std::uint64_t offset = block.UInt32Value(at + kDescriptorDataOffset);
    std::uint64_t length = block.UInt32Value(at + kDescriptorLengthOffset);
    if (offset + length > bytes.size()) return false;
    if (id == kFinderInfoId) {
      // readFinderInfo reads at fixed offsets within the entry, so a shorter entry is refused.
      if (length < kFinderInfoSize) return false;
      readFinderInfo(block, offset, result);
    } else if (id == kResourceForkId) {
      // Entries with other ids are skipped, and a later entry with the same id replaces an earlier
      // one.
      result.resourceFork = bytes.substr(offset, length);
    }
  }
  // Assigned only here, so a rejected input leaves the caller's metadata untouched.
  metadata = std::move(result);
  return true;
}

// Records the code and returns false, so callers can end a check with "|| fail(code)".
bool MacMetadataStore::fail(int code) {
  mLastErrorCode = code;
  return false;
}

bool MacMetadataStore::writeSidecar(const std::string& bytes) {
  // A reader never sees a half-written sidecar: write beside it, then rename.
  std::string temporary = mSidecarPath + ".XXXXXX";
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return fail(errno);
  // mkostemp creates the file with mode 0600, hence the fchmod to kSidecarMode before it is
  // renamed into place.
  bool written = fd.writeAll(bytes) && ::fchmod(fd.get(), kSidecarMode) == 0 && fd.close();
  if (!written || ::rename(temporary.c_str(), mSidecarPath.c_str()) != 0) {
    // Captured before unlink, which could change errno.
    int code = errno;
    ::unlink(temporary.c_str());
    return fail(code);
  }
  return true;
}

}  // namespace velmar
