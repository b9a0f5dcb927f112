// The Unix st_mode bits, as lstat gives them and as ZIP stores them in the external attributes' high half.
#pragma once

#include <cstdint>

namespace velmar::UnixModeBits {

// The file type field.
inline constexpr std::uint16_t kFileTypeMask = 0xF000;
inline constexpr std::uint16_t kFolderType = 0x4000;
inline constexpr std::uint16_t kRegularFileType = 0x8000;
inline constexpr std::uint16_t kSymlinkType = 0xA000;
// Permission bits, with set-user-id, set-group-id and sticky.
inline constexpr std::uint16_t kPermissionMask = 07777;
// Set-user-id and set-group-id.
inline constexpr std::uint16_t kSetIdBits = 06000;
// Execute for user, group and others.
inline constexpr std::uint16_t kExecuteBits = 0111;

}  // namespace velmar::UnixModeBits
