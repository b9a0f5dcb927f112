#pragma once

namespace velmar {

// The target system the installer is built for. It decides the "Mac" suffix of
// archive and folder names, the archive address key of the update index, what
// an installation copies and a sentence of the info text. The build fixes one
// (kBuildVariant); code takes it as a value, so both run in one test build.
enum class PlatformVariant { Mac, Windows };

#ifdef VELMAR_VARIANT_WINDOWS
inline constexpr PlatformVariant kBuildVariant = PlatformVariant::Windows;
#else
inline constexpr PlatformVariant kBuildVariant = PlatformVariant::Mac;
#endif

}  // namespace velmar
