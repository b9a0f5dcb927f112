#include "app/AppFolder.h"

#include <cstdlib>
#include <filesystem>

namespace velmar {
namespace {

std::string& stored() {
  static std::string path;
  return path;
}

std::string chosenFolder(const std::vector<std::string>& arguments, const std::string& executableFolder) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == AppFolder::kOption) return arguments[i + 1];
  }
  const char* variable = std::getenv(AppFolder::kVariable);
  if (variable != nullptr && *variable != '\0') return variable;
  return executableFolder;
}

}  // namespace

std::string AppFolder::resolve(const std::vector<std::string>& arguments,
                               const std::string& executableFolder) {
  std::filesystem::path folder = chosenFolder(arguments, executableFolder);
  return std::filesystem::absolute(folder).lexically_normal().string();
}

void AppFolder::set(const std::string& absolutePath) { stored() = absolutePath; }

FolderItem AppFolder::item() { return FolderItem::FromAbsolutePath(stored()); }

}  // namespace velmar
