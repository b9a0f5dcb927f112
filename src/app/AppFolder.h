#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FolderItem.h"

namespace velmar {

// The installer's own folder, where the settings file and the default
// Downloads folder live. Tests and the demo point it elsewhere.
class AppFolder {
 public:
  static constexpr const char* kOption = "--app-dir";
  static constexpr const char* kVariable = "VELMAR_APP_DIR";

  // "--app-dir DIR" among the arguments, else $VELMAR_APP_DIR, else the
  // folder that holds the application (see holdingFolder); a relative folder
  // is taken from the working folder.
  static std::string resolve(const std::vector<std::string>& arguments, const std::string& executableFolder);
  // The folder the user sees the application in: for an executable inside a
  // Mac bundle (NAME.app/Contents/MacOS) the folder that holds the bundle,
  // otherwise the executable's own folder.
  static std::filesystem::path holdingFolder(const std::filesystem::path& executableFolder);

  static void set(const std::string& absolutePath);
  // Names nothing until set.
  static FolderItem item();
};

}  // namespace velmar
