#pragma once

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/MacMetadata.h"

namespace velmar {

// The Mac metadata of one item, kept in an AppleDouble file "._name" beside
// the item (the sidecar), as macOS writes it on volumes without forks. A
// sidecar exists only while it holds something.
class MacMetadataStore {
 public:
  // LastErrorCode of a sidecar that is not a well-formed AppleDouble file.
  static constexpr int kMalformed = EBADMSG;
  // AppleDouble offsets and lengths are 32-bit; our header comes first.
  static constexpr std::size_t kHeaderLength = 82;
  static constexpr std::uint64_t kMaxResourceForkLength =
      std::numeric_limits<std::uint32_t>::max() - kHeaderLength;

  explicit MacMetadataStore(const std::string& itemPath);

  // Empty for the root, which has no sidecar.
  const std::string& SidecarPath() const { return mSidecarPath; }
  // The AppleDouble sidecar of item "name" is "._name" beside it.
  static constexpr std::string_view kSidecarPrefix = "._";
  static std::string SidecarName(const std::string& itemName) { return std::string(kSidecarPrefix) + itemName; }

  // Empty metadata when there is no sidecar. False when the sidecar cannot be
  // read (LastErrorCode = errno) or is malformed (kMalformed).
  bool Load(MacMetadata& metadata);
  // Whether the last Load found a sidecar (also a damaged one).
  bool SidecarFound() const { return mSidecarFound; }
  // Replaces the sidecar through a temporary file, or removes it when the
  // metadata is empty. False with errno in LastErrorCode.
  bool Store(const MacMetadata& metadata);

  int LastErrorCode() const { return mLastErrorCode; }

  // The AppleDouble (version 2) bytes: Finder info, then the resource fork.
  // Throws OutOfBoundsError for a fork above kMaxResourceForkLength.
  static std::string Encode(const MacMetadata& metadata);
  // False for bytes that are no AppleDouble file or whose entries lie outside it.
  static bool Decode(std::string_view bytes, MacMetadata& metadata);

 private:
  bool fail(int code);
  bool writeSidecar(const std::string& bytes);

  std::string mSidecarPath;
  int mLastErrorCode = 0;
  bool mSidecarFound = false;
};

}  // namespace velmar
