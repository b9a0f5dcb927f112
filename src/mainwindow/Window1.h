#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/PlatformVariant.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmar {

class DirViewList;
class PathField;
class FolderItem;
class TextEncoding;
class ZipArchive;
class ZipFolderItem;

// The installer's main window: the program catalogue on the left, the three
// steps in the middle, the Downloads folder and the archive listing on the
// right. The handlers live in files by concern (Window1Catalogue.cpp,
// Window1Download.cpp, Window1Listing.cpp, Window1Install.cpp,
// Window1Transfer.cpp, Window1Info.cpp, Window1ProgramFolder.cpp); this
// file's .cpp builds the layout.
class Window1 : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 968;
  static constexpr int kHeight = 560;
  static constexpr int kProgramCount = 6;

  explicit Window1(PlatformVariant variant = kBuildVariant, QWidget* parent = nullptr);
  ~Window1() override;

  // The main window of the running application, or nullptr when none is open.
  static Window1* existing();
  // Shows the main window and brings it to the front. When none is open, a new
  // one gets the menu bar of App::current(), is opened (Event_Open) and is
  // deleted again when the user closes it.
  static Window1& showMainWindow();

  PlatformVariant variant() const { return mVariant; }

  // Loads the settings, shows the Downloads folder and centres the window.
  void Event_Open();

  // Sets up the catalogue entry of the first radio button set (index 4 never
  // counts); with none set only wahl changes (to 6). Always true.
  bool ProgrSelected();
  // Shows the program's folder name and stored folder and remembers its keys.
  // path is the entry's folder global; the folder shown is looked up by name.
  void ProgSelected(const std::string& name, const std::string& path, const std::string& number,
                    const std::string& macKey, const std::string& windowsKey);
  // A program radio button: sets up the selection and lists its archive.
  void Prgr_Action(int index);
  // The catalogue number (descript) and update-index key (url) of the last selection.
  const std::string& catalogueNumber() const { return descript; }
  const std::string& archiveKey() const { return url; }

  // "laden": offers the selected program's archive from the update index and
  // downloads it; the Downloads tree is shown anew at once.
  void DownloadOstu1_Action();
  // "wählen": the chosen Downloads folder shows at once, as path and as tree.
  void DownloadWahl_Action();
  void DownloadWahl2_Action();
  // After a completed download: shows the Downloads folder and lists the archive anew.
  void archiveDownloaded();

  // The archive listing and "Extrahieren" (Window1Listing.cpp).
  // Lists the selected program's archive in the Downloads folder, or says it is missing.
  void ZIPDaten();
  // Opens file for writing with AppleDouble merging and lists it; a failure is told.
  void ShowZipFile(const FolderItem& file, const TextEncoding& encoding);
  // Empties the list and drops the archive.
  void closeZipFile();
  // Writes the archive's directory, then shows its totals and top level.
  void rebuildList();
  // One row per child of node, below parentRow (at the top level for nullptr).
  void addChildrenToList(const std::shared_ptr<ZipFolderItem>& node, QTreeWidgetItem* parentRow);
  void theList_ExpandRow(QTreeWidgetItem* row);
  void Entpacken_Action();
  // Extracts node into the Downloads folder, asking first when that could mix
  // several items with what the folder holds.
  void extractFolder(const std::shared_ptr<ZipFolderItem>& node);

  // Installation (Window1Install.cpp).
  void Installiere_Action();
  // Installs the program of that name (with or without the Mac suffix).
  void install(const std::string& name);
  // Deletes a file, a link or a folder with everything in it, last item first.
  // A link is deleted itself at every level, never what it points to. False,
  // with the rest left in place, at the first item that cannot go (locked);
  // false for an item that names nothing.
  static bool deleteItem(const FolderItem& item);

  // Manual transfer of extra items (Window1Transfer.cpp).
  void Installiere1_Action();
  // Copies the item of that name from the extracted folder into the program folder.
  void install1(std::string name);

  // The program folder's buttons (Window1ProgramFolder.cpp).
  // Lets the user choose the program folder; path (and the result) becomes
  // the choice, or its subfolder of that name, made when missing. Unchanged when cancelled.
  std::string OrdnerProgramm(const std::string& name, std::string& path);
  void ProgrammWahl_Action();
  void ProgrammWahl2_Action();

  // "Zeige/Wähle": opens the folder-structure window on the folder around the
  // program folder; a folder chosen there is shown but stored only by "sichern".
  void PushButton3_Action();
  void ShowProgramFolder(const FolderItem& folder);

  // Shows the info text in the text window; false, as a mouse-down handler that lets the press go on.
  bool InfoKomp1_MouseDown(int x, int y);
  // The explanation of the three steps behind the info icon; starts with an empty line.
  static QString infoText(PlatformVariant variant);
  // icon "ask", "note" or "stop"; a caption of more than one character replaces
  // the default one, a one-character caption keeps it, an empty cancel or
  // alternate caption hides that button. 1 action, 2 cancel, 3 alternate, 0 otherwise.
  static std::int32_t ShowMessageDialog(QWidget* parent, const std::string& icon, const std::string& actionCaption,
                                        const std::string& cancelCaption, const std::string& alternateCaption,
                                        const std::string& message, const std::string& explanation);
  // Quits at once, as the menu item "Ende" does.
  void AusgangWin_Action();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildLabels(QWidget* content);
  void buildProgramChoice(QWidget* content);
  void buildButtons(QWidget* content);
  void buildFields(QWidget* content);
  void buildLists(QWidget* content);
  void buildPictures(QWidget* content);
  void connectHandlers();
  // Tab goes through the steps in order and ends at the exit button.
  void chainFocus();
  // A message box with an OK button.
  static void tell(const std::string& message);
  // The index of the first radio button set, in catalogue scan order; 6 when none is.
  int selectedProgram() const;
  // On the Mac variant downloadName gets the Mac suffix, once.
  void extendDownloadName();
  // Removes every row of theList; a fill in progress stops.
  void clearList();
  // Runs node's extraction with the progress window; "Abbruch" aborts it.
  bool extractWithProgress(ZipFolderItem& node, const FolderItem& target);
  // Puts copies of sources into folder, each replacing the old item of its
  // name as a whole, with the progress window. False, with folder as it was,
  // when a copy failed or was cancelled; tells "Löschen nicht möglich." for
  // an old item that is left.
  bool replaceItems(const FolderItem& folder, const std::vector<FolderItem>& sources, const QString& title,
                    const QString& action);

  PlatformVariant mVariant;
  std::string descript;
  std::string url;
  std::unique_ptr<ZipArchive> zar;
  // Columns 1 and 3 of theList are right-aligned once an archive was opened.
  bool mListAlignedRight = false;
  // Counts the times rows of theList went (emptied, or a row collapsed), so a
  // fill that yielded to the event loop meanwhile stops.
  int mListGeneration = 0;

  std::array<QRadioButton*, kProgramCount> Prgr{};
  QLabel* InfoKomp1 = nullptr;
  QLabel* archiveInfo1 = nullptr;
  PathField* PfadDownload = nullptr;
  PathField* PfadProgramm = nullptr;
  QLineEdit* ProgrOrdnerName = nullptr;
  QLineEdit* Datumsfeld = nullptr;
  DirViewList* DirView1 = nullptr;
  QTreeWidget* theList = nullptr;
  QPushButton* DownloadOstu1 = nullptr;
  QPushButton* Entpacken = nullptr;
  QPushButton* Installiere = nullptr;
  QPushButton* DownloadWahl = nullptr;
  QPushButton* DownloadWahl2 = nullptr;
  QPushButton* ProgrammWahl = nullptr;
  QPushButton* ProgrammWahl2 = nullptr;
  QPushButton* PushButton3 = nullptr;
  QPushButton* Installiere1 = nullptr;
  QToolButton* AusgangWin = nullptr;
};

}  // namespace velmar
