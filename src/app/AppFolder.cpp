#include "app/AppFolder.h"

#include <filesystem>

#include "app/StartOption.h"

namespace velmar {
namespace {

std::string& stored() {
  static std::string path;
  return path;
}

}  // namespace

std::string AppFolder::resolve(const std::vector<std::string>& arguments,
                               const std::string& executableFolder) {
  std::filesystem::path folder = StartOption(arguments, kOption, kVariable, executableFolder);
  return std::filesystem::absolute(folder).lexically_normal().string();
}

void AppFolder::set(const std::string& absolutePath) { stored() = absolutePath; }

FolderItem AppFolder::item() { return FolderItem::FromAbsolutePath(stored()); }

}  // namespace velmar
