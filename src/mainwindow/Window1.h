#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "mainwindow/PlatformVariant.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;

namespace velmar {

class DirViewList;
class FolderItem;
class ZipArchive;

// The installer's main window: the program catalogue on the left, the three
// steps in the middle, the Downloads folder and the archive listing on the
// right. The handlers live in files by concern (Window1Catalogue.cpp,
// Window1Download.cpp, Window1Info.cpp, Window1ProgramFolder.cpp); this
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
  void Prgr_Action(int index);
  // The catalogue number (descript) and update-index key (url) of the last selection.
  const std::string& catalogueNumber() const { return descript; }
  const std::string& archiveKey() const { return url; }

  // "laden": offers the selected program's archive from the update index and
  // downloads it; the Downloads tree is shown anew at once.
  void DownloadOstu1_Action();
  void DownloadWahl_Action();
  void DownloadWahl2_Action();
  // After a completed download: shows the Downloads folder and lists the archive anew.
  void archiveDownloaded();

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
  // The index of the first radio button set, in catalogue scan order; 6 when none is.
  int selectedProgram() const;

  PlatformVariant mVariant;
  std::string descript;
  std::string url;
  std::unique_ptr<ZipArchive> zar;

  std::array<QRadioButton*, kProgramCount> Prgr{};
  QLabel* InfoKomp1 = nullptr;
  QLabel* archiveInfo1 = nullptr;
  QPlainTextEdit* PfadDownload = nullptr;
  QPlainTextEdit* PfadProgramm = nullptr;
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
