// The state all windows share: the settings file, the Downloads folder rules, the recursive copy and centring a window.
#include "app/Module1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "app/AppFolder.h"
#include "platform/FileDescriptor.h"
#include "platform/MacMetadataStore.h"
#include "platform/TextCompare.h"
#include "platform/Yield.h"
#include "platform/qt/Dialogs.h"

namespace velmar::Module1 {

std::string AppPfad;
std::string DownloadPfad;
FolderItem downfolder;
std::string downloadName;
std::string VelmarPfad;
std::string QuindelPfad;
std::string LomesPfad;
std::string SarvikPfad;
std::string FennickPfad;
std::vector<directiveClass> gDirectives(1);
FolderItem zipitem1;
FolderItem showitem;
std::int32_t wahl = 0;

namespace {

constexpr const char* kDownloadsProtected =
    "Es besteht ein Schreibschutz für den Downloadordner. Das Programm kann so nicht arbeiten.";
constexpr const char* kChosenDownloadsProtected =
    "Es besteht ein Schreibschutz für den Download-Ordner. Das Programm kann so nicht arbeiten.";
constexpr const char* kProgramFolderProtected =
    "Es besteht ein Schreibschutz für den Programmordner. Das Programm kann so nicht arbeiten.";
constexpr const char* kChooseDownloadsTitle = "Wählen Sie den Ordner 'Downloads'";
constexpr const char* kChooseAction = "Auswählen";
// Copy codes up to this one are no failure.
constexpr int kLastHarmlessCopyCode = 100;
constexpr mode_t kPrefsFileMode = 0644;

struct PrefsKey {
  const char* key;
  std::string* global;
};

// In the order the file is written.
constexpr PrefsKey kPrefsKeys[] = {
    {"Download", &DownloadPfad}, {"Velmar", &VelmarPfad},   {"Quindel", &QuindelPfad},
    {"Lomes", &LomesPfad},       {"Fennick", &FennickPfad}, {"Sarvik", &SarvikPfad},
};

// Splits at CR, LF and CR LF alike, so files from every platform read the same.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    start = end + (crLf ? 2 : 1);
  }
  return lines;
}

void addLine(const std::string& line) {
  if (!line.empty() && line.front() == '#') {
    std::size_t blank = line.find(' ');
    if (blank == std::string::npos) return;
    gDirectives.push_back({FoldCase(line.substr(1, blank - 1)), line.substr(blank + 1)});
  } else if (gDirectives.size() > 1) {
    gDirectives.back().text += line;
  }
}

void applyDirectives() {
  for (std::size_t i = 1; i < gDirectives.size(); ++i) {
    const directiveClass directive = gDirectives[i];
    for (const PrefsKey& key : kPrefsKeys) {
      if (EqualsIgnoringCase(directive.name, key.key)) *key.global = directive.text;
    }
    Yield();
  }
}

// IsWriteable covers the lock as well.
bool isWriteProtected(const FolderItem& item) { return !item.IsWriteable(); }

void tell(const char* message) { Dialogs::current().messageBox(message); }

FolderItem createdChild(const FolderItem& folder, const char* name) {
  FolderItem child = folder.Child(name);
  if (!child.Exists()) child.CreateAsFolder();
  return child;
}

void storeDownloadPfad(const std::string& path) {
  DownloadPfad = path;
  prefspeichern();
}

std::string prefsText() {
  std::string text;
  for (const PrefsKey& key : kPrefsKeys) text += std::string("#") + key.key + " " + *key.global + "\n";
  return text;
}

// A temporary file beside the target, synced and renamed over it: the old
// file stays whole until the new one is complete.
bool replaceFile(const FolderItem& file, const std::string& bytes) {
  if (file.IsNull()) return false;
  std::string tempPath = file.AbsolutePath() + ".XXXXXX";
  FileDescriptor fd(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (!fd.valid()) return false;
  bool written = fd.writeAll(bytes) && ::fchmod(fd.get(), kPrefsFileMode) == 0 && ::fsync(fd.get()) == 0;
  written = fd.close() && written && std::rename(tempPath.c_str(), file.AbsolutePath().c_str()) == 0;
  if (!written) ::unlink(tempPath.c_str());
  return written;
}

void copyFile(const FolderItem& source, const FolderItem& destination, bool& ok) {
  FolderItem item = source;
  item.CopyFileTo(destination);
  if (item.LastErrorCode() > kLastHarmlessCopyCode) ok = false;
}

// A folder's Mac data (a bundle's flag, say) goes with it, as a file's does.
void copyFolderMetadata(const FolderItem& source, const FolderItem& target, bool& ok) {
  MacMetadata metadata;
  if (!MacMetadataStore(source.AbsolutePath()).Load(metadata) ||
      !MacMetadataStore(target.AbsolutePath()).Store(metadata)) {
    ok = false;
  }
}

bool reportCopied(const FolderItem& file, const CopyProgress& progress) { return !progress || progress(file.Length()); }

// False when progress stopped the copy.
bool copyTree(const FolderItem& source, const FolderItem& destination, bool& ok, const CopyProgress& progress) {
  if (!source.IsFolder()) {
    copyFile(source, destination, ok);
    return reportCopied(source, progress);
  }
  FolderItem target = destination.Child(source.Name());
  target.CreateAsFolder();
  copyFolderMetadata(source, target, ok);
  std::uint32_t count = source.Count();
  for (std::uint32_t i = 1; i <= count; ++i) {
    FolderItem item = source.Item(i);
    // A link to a folder is copied as a link: following it could lead back up the tree.
    if (item.IsFolder() && !item.IsSymlink()) {
      if (!copyTree(item, target, ok, progress)) return false;
    } else {
      copyFile(item, target, ok);
      if (!reportCopied(item, progress)) return false;
    }
    Yield();
  }
  return true;
}

// A window larger than the screen (a small display, a large scale factor)
// keeps its left edge and title bar in the available area; a smaller one
// moves no further than needed to stay whole inside it.
QPoint keptInside(QPoint position, QSize frame, const QRect& available) {
  auto bounded = [](int value, int low, int length, int room) {
    return std::max(low, std::min(value, low + room - length));
  };
  return {bounded(position.x(), available.x(), frame.width(), available.width()),
          bounded(position.y(), available.y(), frame.height(), available.height())};
}

}  // namespace

void initGlobals() {
  AppPfad.clear();
  DownloadPfad.clear();
  downfolder = FolderItem();
  downloadName.clear();
  for (const PrefsKey& key : kPrefsKeys) key.global->clear();
  gDirectives.assign(1, directiveClass{});
  zipitem1 = FolderItem();
  showitem = FolderItem();
  wahl = 0;
}

bool extractDirectives(const FolderItem& file) {
  if (file.IsNull()) return false;
  FileDescriptor fd(::open(file.AbsolutePath().c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!fd.valid() || !fd.readAll(text)) return false;
  for (const std::string& line : splitLines(text)) {
    addLine(line);
    Yield();
  }
  return true;
}

void loadPrefs() {
  FolderItem appFolder = AppFolder::item();
  AppPfad = appFolder.AbsolutePath();
  FolderItem prefs = appFolder.Child(kPrefsFileName);
  if (prefs.Exists() && extractDirectives(prefs)) applyDirectives();

  if (DownloadPfad.empty()) {
    FolderItem downloads = createdChild(appFolder, kDownloadsFolderName);
    if (isWriteProtected(downloads)) tell(kDownloadsProtected);
    storeDownloadPfad(downloads.AbsolutePath());
    return;
  }
  downfolder = FolderItem::FromAbsolutePath(DownloadPfad);
  if (!downfolder.Exists()) {
    // downfolder keeps the old item; the second load at start-up picks up the new path.
    storeDownloadPfad(createdChild(appFolder, kDownloadsFolderName).AbsolutePath());
  } else if (isWriteProtected(downfolder)) {
    tell(kDownloadsProtected);
  }
}

void prefspeichern() {
  FolderItem appFolder = AppFolder::item();
  if (isWriteProtected(appFolder)) tell(kProgramFolderProtected);
  replaceFile(appFolder.Child(kPrefsFileName), prefsText());
}

std::string Ordnerdownload() {
  FolderItem chosen = Dialogs::current().chooseFolder(kChooseDownloadsTitle, kChooseAction, downfolder);
  if (chosen.IsNull()) return DownloadPfad;
  if (EqualsIgnoringCase(chosen.Name(), kDownloadsFolderName)) {
    storeDownloadPfad(chosen.AbsolutePath());
  } else {
    FolderItem inside = chosen.Child(kDownloadsFolderName);
    bool existed = inside.Exists();
    if (!existed) inside.CreateAsFolder();
    if (!existed || inside.AbsolutePath() != DownloadPfad) storeDownloadPfad(inside.AbsolutePath());
  }
  downfolder = FolderItem::FromAbsolutePath(DownloadPfad);
  if (isWriteProtected(downfolder)) tell(kChosenDownloadsProtected);
  return DownloadPfad;
}

void CopyFileorFolder(const FolderItem& source, const FolderItem& destination, bool& ok, const CopyProgress& progress) {
  if (!copyTree(source, destination, ok, progress)) ok = false;
}

std::uint64_t copyLength(const FolderItem& source) {
  if (!source.IsFolder()) return source.Length();
  std::uint64_t length = 0;
  std::uint32_t count = source.Count();
  for (std::uint32_t i = 1; i <= count; ++i) {
    FolderItem item = source.Item(i);
    length += item.IsFolder() && !item.IsSymlink() ? copyLength(item) : item.Length();
  }
  return length;
}

void WindowToCenter(QWidget* window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  QRect whole = screen->geometry();
  QPoint centred(whole.x() + (whole.width() - window->width()) / 2, whole.y() + (whole.height() - window->height()) / 2);
  window->move(keptInside(centred, window->frameGeometry().size(), screen->availableGeometry()));
}

}  // namespace velmar::Module1
