#pragma once

#include <cstdint>
#include <string>

namespace velmar::demo {

// Builds the demo archives with the package's own writer: per program the
// Mac archive (N + "Mac/" holding the bundle N + "Mac.app", the manual
// "Anl" + N + ".pdf", the folder "Bausteine" and "Ferien.txt", with AppleDouble
// companions under "__MACOSX/" as a Mac writes them) and the Windows archive
// (N + "/" holding N + ".exe", the folder N + " Libs", the manual and the same
// extra items), and the installer's own two archives.
class DemoArchives {
 public:
  // The archive of the download benchmark: one stored member of noise.
  static constexpr const char* kBenchArchive = "Bench.zip";

  explicit DemoArchives(std::string folder);

  // False with ErrorMessage set.
  bool BuildAll();
  bool BuildBenchArchive(std::uint64_t bytes);

  const std::string& Folder() const { return mFolder; }
  std::string PathOf(const std::string& archiveName) const { return mFolder + "/" + archiveName; }
  const std::string& ErrorMessage() const { return mErrorMessage; }

 private:
  std::string mFolder;
  std::string mErrorMessage;
};

}  // namespace velmar::demo
