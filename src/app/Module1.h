#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/FolderItem.h"

class QWidget;

namespace velmar {

// One directive of the settings file: "#name text".
struct directiveClass {
  std::string name;  // the key word in lower case
  std::string text;  // the value, with continuation lines appended
};

// The state all windows share, the settings file "InstallVlm.pref" beside the
// application, the Downloads folder rules and the recursive copy. The user is
// asked and told through Dialogs::current().
namespace Module1 {

// The folder that holds the installer application; set by loadPrefs.
extern std::string AppPfad;
// The Downloads folder's absolute path, as stored in the settings file.
extern std::string DownloadPfad;
// The Downloads folder in use (after a failed load it may still name the old one).
extern FolderItem downfolder;
// Base name of the chosen program's archive and of its extracted folder; the
// Mac variant appends "Mac" before use.
extern std::string downloadName;
// Each program's folder, as stored in the settings file.
extern std::string VelmarPfad;
extern std::string QuindelPfad;
extern std::string LomesPfad;
extern std::string SarvikPfad;
extern std::string FennickPfad;
// Slot 0 stays empty; directives start at index 1. Parses append, never clear.
extern std::vector<directiveClass> gDirectives;
// The archive file a download writes to.
extern FolderItem zipitem1;
// The item last picked: where the folder-structure window starts, and the
// row last clicked in a folder tree.
extern FolderItem showitem;
// The chosen program's radio button, 0 to 5; 6 when none is chosen.
extern std::int32_t wahl;

inline constexpr const char* kPrefsFileName = "InstallVlm.pref";
inline constexpr const char* kDownloadsFolderName = "Downloads";

// Gives every global its starting value (empty, nothing, 0).
void initGlobals();

// False when there is no file or it cannot be read.
bool extractDirectives(const FolderItem& file);
void loadPrefs();
// Writes a new file beside the old one and renames it over it, so a failed
// write leaves the old settings whole. A file that cannot be written is not reported.
void prefspeichern();
// Lets the user choose the Downloads folder; the path in force afterwards.
std::string Ordnerdownload();
// Told the length of each file a copy has dealt with; false stops the copy.
using CopyProgress = std::function<bool(std::uint64_t fileLength)>;
// Copies a file or folder tree into destination; clears ok when a file copy
// fails or progress stops the copy, never sets it.
void CopyFileorFolder(const FolderItem& source, const FolderItem& destination, bool& ok,
                      const CopyProgress& progress = {});
// The sum of the lengths a copy of source reports to its progress.
std::uint64_t copyLength(const FolderItem& source);
// Centres window on the main screen, then keeps it inside the screen's
// available area with its title bar reachable.
void WindowToCenter(QWidget* window);

}  // namespace Module1
}  // namespace velmar
