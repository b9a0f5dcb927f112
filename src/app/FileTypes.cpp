// The kinds of file the installer handles: ZIP archives, any file and folders.
#include "app/FileTypes.h"

namespace velmar::FileTypes {

const FileType pApplicationZip{"application/zip", {".zip"}, "ZIP ", "ZIP "};
const FileType pSpecialAny{"special/any", {}, "????", "????"};
const FileType pSpecialFolder{"special/folder", {}, "fold", "MACS"};

}  // namespace velmar::FileTypes
