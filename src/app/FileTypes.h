#pragma once

#include <string>
#include <vector>

namespace velmar {

// A kind of file the application knows. Qt has no registry for them; they
// document what the installer handles and stay fixed for the whole run.
struct FileType {
  std::string name;
  std::vector<std::string> extensions;
  std::string macType;     // four characters
  std::string macCreator;  // four characters
};

namespace FileTypes {

// ZIP archives.
extern const FileType pApplicationZip;
// Any kind of file ("????" as type and creator).
extern const FileType pSpecialAny;
// Folders, as the Finder types them.
extern const FileType pSpecialFolder;

}  // namespace FileTypes
}  // namespace velmar
