#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/PlatformVariant.h"
#include "platform/FolderItem.h"
#include "update/DownloadSettings.h"
#include "update/ResumeRecord.h"

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace velmar {

class PartFile;
class Sha256Digest;

// The update checker. It reads the maker's update index, offers a program's
// archive (CheckVersion) or a newer installer (CheckVersion2), and downloads
// it with the progress window wAutoUpdate (Update). A download is written to
// name.part and replaces the archive only when it is complete, came with a
// 2xx status, is a ZIP archive and, where the index gives one, has the right
// SHA-256. A transfer that ends early (dropped, stalled, "Abbruch", program
// closed) keeps its .part file with a companion, and the next download of the
// same address asks for the rest; a dropped connection is resumed a few times
// by itself. After an error status, a body that is no archive or a checksum
// mismatch the .part file is removed. The old archive stays as it was until a
// new one replaces it. Each object has its own network object; the index is
// fetched on another. Both use the system's proxy.
class cAutoUpdate : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kNoInformation = "Keine Information vorhanden.";
  static constexpr const char* kDownloadSucceeded = "Download erfolgreich.";
  static constexpr const char* kChecksumMismatch = "Fehler: Prüfsumme stimmt nicht.";
  static constexpr const char* kNotAnArchive = "Fehler: Die geladene Datei ist kein ZIP-Archiv.";
  static constexpr const char* kTooLarge =
      "Fehler: Die Datei wird größer als 4 GB, größer als jedes lesbare Archiv.";
  static constexpr std::chrono::milliseconds kDefaultIndexTimeLimit{5000};

  explicit cAutoUpdate(PlatformVariant variant = kBuildVariant);
  ~cAutoUpdate() override;

  // Deletes the updater now, or, while its download runs, once it has ended.
  static void KeepWhileDownloading(std::unique_ptr<cAutoUpdate> updater);
  // How long an index fetch may take.
  static void SetIndexTimeLimit(std::chrono::milliseconds limit);
  static std::chrono::milliseconds IndexTimeLimit();
  // How archive downloads started from now on cope with bad networks.
  static void SetDownloadSettings(const DownloadSettings& settings);
  static const DownloadSettings& CurrentDownloadSettings();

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
  // Ends a running download, also during a pause before a reconnect, and
  // keeps what arrived for the next download; no message.
  void Close();
  bool IsDownloading() const { return mReply != nullptr || mRetryTimer.isActive(); }

  void Event_ReceiveProgress(qint64 received, qint64 total);
  // Shows "Fehler " + code + " aufgetreten." in the progress window; the download has ended.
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
  // What becomes of the .part file when a download ends without success.
  enum class PartOutcome { KeepToResume, Discard };

  void startDownload(const FolderItem& file);
  void sendRequest();
  bool startBody();
  bool startDigest(bool continuesKeptBytes);
  void takeArrivedBytes();
  // Checks, digests and writes arrived bytes; false when the download ended.
  bool keepBytes(const char* bytes, std::size_t count);
  void finishDownload();
  void transferFailed(int code);
  void reconnectLater();
  void stalled();
  bool checksumMatches();
  // Ends the download with text in the title line.
  void fail(const QString& text, PartOutcome outcome);
  void endDownload(PartOutcome outcome);
  void releaseReply();
  FolderItem installerFolder() const;

  PlatformVariant mVariant;
  QNetworkAccessManager* mNetwork;
  QNetworkReply* mReply = nullptr;
  // The answer's first bytes have been looked at (status, range, validator).
  bool mBodyStarted = false;
  bool mStalled = false;
  int mReconnects = 0;
  QTimer mStallTimer;
  QTimer mRetryTimer;
  DownloadSettings mSettings;
  ResumeRecord mRecord;
  std::unique_ptr<PartFile> mPart;
  std::unique_ptr<Sha256Digest> mDigest;
  std::vector<char> mReadBuffer;
  bool mDeleteWhenEnded = false;
  // The window the download was started from; a main window lists the archive afterwards.
  QPointer<QWidget> mWindow;
};

}  // namespace velmar
