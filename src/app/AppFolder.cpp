// Where the installer's own folder is: the start option, the environment, or the folder that holds the application.
#include "app/AppFolder.h"

#include <filesystem>

#include "app/StartOption.h"

namespace velmar {
namespace {

// The layout of a Mac application bundle: NAME.app/Contents/MacOS/executable.
constexpr const char* kBundleExtension = ".app";
constexpr const char* kBundleContentsFolder = "Contents";
constexpr const char* kBundleExecutableFolder = "MacOS";

// The installer's own folder as set at start; empty before.
std::string& stored() {
  static std::string path;
  return path;
}

}  // namespace

std::string AppFolder::resolve(const std::vector<std::string>& arguments,
                               const std::string& executableFolder) {
  std::filesystem::path folder = StartOption(arguments, kOption, kVariable, holdingFolder(executableFolder).string());
  return std::filesystem::absolute(folder).lexically_normal().string();
}

std::filesystem::path AppFolder::holdingFolder(const std::filesystem::path& executableFolder) {
  std::filesystem::path folder = executableFolder.lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator
  std::filesystem::path contents = folder.parent_path();
  std::filesystem::path bundle = contents.parent_path();
  bool inBundle = folder.filename() == kBundleExecutableFolder && contents.filename() == kBundleContentsFolder &&
                  bundle.extension() == kBundleExtension;
  return inBundle ? bundle.parent_path() : folder;
}

void AppFolder::set(const std::string& absolutePath) { stored() = absolutePath; }

FolderItem AppFolder::item() { return FolderItem::FromAbsolutePath(stored()); }

}  // namespace velmar
