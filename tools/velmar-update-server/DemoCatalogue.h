#pragma once

#include <string>
#include <vector>

namespace velmar::demo {

// What the maker offers: one entry per program of the family, as the update
// index names them (number N: keys "VersionN" and "descriptionN"), with the
// address keys of the Mac and the Windows archive.
struct DemoProgram {
  const char* downloadName;  // base name of the archives and their top folder
  const char* number;
  const char* macUrlKey;
  const char* windowsUrlKey;
  const char* version;
  const char* description;
};

const std::vector<DemoProgram>& DemoPrograms();

// The installer's own entry (number 47).
namespace DemoInstaller {
inline constexpr const char* kName = "Velmar Install";
inline constexpr const char* kDescription = "Die neue Version lädt die Programme über eine sichere Verbindung.";
// Newer than the installer's built-in 04.11.2016, so the check offers it.
inline constexpr const char* kDate = "05.11.2016";
inline constexpr const char* kMacUrlKey = "url54";
inline constexpr const char* kWindowsUrlKey = "url47";
inline constexpr const char* kMacArchive = "Velmar-InstallMac.zip";
inline constexpr const char* kWindowsArchive = "Velmar-Install.zip";
}  // namespace DemoInstaller

// The archive file names of a program: N + "Mac.zip" and N + ".zip".
std::string MacArchiveName(const DemoProgram& program);
std::string WindowsArchiveName(const DemoProgram& program);

}  // namespace velmar::demo
