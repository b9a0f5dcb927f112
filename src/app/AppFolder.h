#pragma once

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
  // executable's folder; a relative folder is taken from the working folder.
  static std::string resolve(const std::vector<std::string>& arguments, const std::string& executableFolder);

  static void set(const std::string& absolutePath);
  // Names nothing until set.
  static FolderItem item();
};

}  // namespace velmar
