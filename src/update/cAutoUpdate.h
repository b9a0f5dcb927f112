#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "mainwindow/PlatformVariant.h"
#include "platform/FolderItem.h"

class QCryptographicHash;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace velmar {

class PartFile;

// The update checker. It reads the maker's update index, offers a program's
// archive (CheckVersion) or a newer installer (CheckVersion2), and downloads
// it with the progress window wAutoUpdate (Update). A download is written to
// name.part and replaces the archive only when it is complete, came with a
// 2xx status and, where the index gives one, has the right SHA-256; after any
// failure or "Abbruch" the old archive is as it was and the .part file is gone.
// Each object has its own network object; the index is fetched on another.
class cAutoUpdate : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kNoInformation = "Keine Information vorhanden.";
  static constexpr const char* kDownloadSucceeded = "Download erfolgreich.";
  static constexpr const char* kChecksumMismatch = "Fehler: Prüfsumme stimmt nicht.";
  static constexpr std::chrono::milliseconds kDefaultIndexTimeLimit{5000};

  explicit cAutoUpdate(PlatformVariant variant = kBuildVariant);
  ~cAutoUpdate() override;

  // Deletes the updater now, or, while its download runs, once it has ended.
  static void KeepWhileDownloading(std::unique_ptr<cAutoUpdate> updater);
  // How long an index fetch may take.
  static void SetIndexTimeLimit(std::chrono::milliseconds limit);
  static std::chrono::milliseconds IndexTimeLimit();

  // The text between the first "<key>" and the first "</key>", letter case
  // ignored; empty when either is missing or the closing tag comes first.
  static QString ParseKey(const QString& key, const QString& text);

  // Offers the program archive archiveName whose address stands under urlKey,
  // with "Version" and "description" + suffix; on "Update laden" downloads it
  // into the Downloads folder. Every outcome is shown to the user.
  void CheckVersion(QWidget* window, const std::string& archiveName, const std::string& urlKey,
                    const std::string& suffix);
  // Compares the installer's own date with the index's and offers a newer
  // installer archive. window (the About window) is closed after the two
  // informational messages.
  void CheckVersion2(QWidget* window);

  // Starts the download of UpdateURL into file and returns at once. When
  // window is a main window, that one lists the archive afterwards; else the
  // application's main window does, if one is open.
  void Update(const FolderItem& file, QWidget* window);
  // Ends a running download and removes its .part file; no message.
  void Close();
  bool IsDownloading() const { return mReply != nullptr; }

  void Event_ReceiveProgress(qint64 received, qint64 total);
  // Shows "Fehler " + code + " aufgetreten." in the progress window.
  void Event_Error(int code);
  void Event_DownloadComplete(const QString& url, int httpStatus, const FolderItem& file);

  QString UpdateURL;
  QString UpdateName;
  FolderItem SaveItem;
  QString UpdateDescription;
  QString UpdateVersion;
  // The archive's SHA-256 in hex, from the key "sha256" + URL key; empty when the index gives none.
  QString UpdateChecksum;

 private:
  void startDownload(const FolderItem& file);
  void takeArrivedBytes();
  void finishDownload();
  bool checksumMatches() const;
  // Ends the download with text in the title line; the .part file goes.
  void fail(const QString& text);
  void endDownload();
  FolderItem installerFolder() const;

  PlatformVariant mVariant;
  QNetworkAccessManager* mNetwork;
  QNetworkReply* mReply = nullptr;
  qint64 mReceived = 0;
  std::unique_ptr<PartFile> mPart;
  std::unique_ptr<QCryptographicHash> mChecksum;
  bool mDeleteWhenEnded = false;
  // The window the download was started from; a main window lists the archive afterwards.
  QPointer<QWidget> mWindow;
};

}  // namespace velmar
