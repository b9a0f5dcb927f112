// The update checks: keys of the index, offering a program or installer update, the download settings.
#include "update/cAutoUpdate.h"

#include <QCoreApplication>
#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWidget>

#include "app/Module1.h"
#include "platform/qt/Dialogs.h"
#include "update/PartFile.h"
#include "update/ProxyLogin.h"
#include "update/Sha256Digest.h"
#include "update/UpdateIndexFetch.h"
#include "update/UpdateServer.h"
#include "views/AboutWindow.h"

namespace velmar {
namespace {

constexpr const char* kCurrentVersion = "Sie benutzen die aktuelle Version.";
constexpr const char* kProgramOffered = "Programm verfügbar";
constexpr const char* kUpdateOffered = "Update verfügbar";
constexpr const char* kLoadCaption = "Update laden";
constexpr const char* kCancelCaption = "Abbruch";
constexpr const char* kChooseFolderTitle = "Wählen Sie den Ordner 'Downloads'";
constexpr const char* kChooseCaption = "Auswählen";
// Index dates and the installer's own: DD.MM.YYYY; a one-digit day or month is read too.
constexpr const char* kDateFormat = "d.M.yyyy";

// Index keys of a program entry: "Version" and "description" + its catalogue
// number; the installer's own entry is number 47, with a display name.
constexpr const char* kVersionKey = "Version";
constexpr const char* kDescriptionKey = "description";
constexpr const char* kInstallerVersionKey = "version47";
constexpr const char* kInstallerNameKey = "name47";
constexpr const char* kInstallerDescriptionKey = "description47";
// The SHA-256 of an archive stands under this prefix + its URL key.
constexpr const char* kChecksumKeyPrefix = "sha256";

struct InstallerArchive {
  const char* urlKey;
  const char* fileName;
};

InstallerArchive installerArchive(PlatformVariant variant) {
  return variant == PlatformVariant::Mac ? InstallerArchive{"url54", "Velmar-InstallMac.zip"}
                                         : InstallerArchive{"url47", "Velmar-Install.zip"};
}

// How long the update check waits for the index.
std::chrono::milliseconds& indexTimeLimit() {
  static std::chrono::milliseconds limit = cAutoUpdate::kDefaultIndexTimeLimit;
  return limit;
}

// The settings every download of the update check uses.
DownloadSettings& downloadSettings() {
  static DownloadSettings settings;
  return settings;
}

QString fetchIndex(int& errorCode) {
  UpdateIndexFetch fetch;
  QString text = fetch.Get(UpdateServer::indexUrl(), indexTimeLimit());
  errorCode = fetch.ErrorCode();
  return text;
}

QDate parseDate(const QString& text) { return QDate::fromString(text.trimmed(), QLatin1String(kDateFormat)); }

bool offerAccepted(QWidget* window, const char* message, const QString& explanation) {
  MessageDialogRequest request;
  request.message = message;
  request.explanation = explanation.toStdString();
  request.actionCaption = kLoadCaption;
  request.cancelCaption = kCancelCaption;
  return Dialogs::current().messageDialog(request, window) == DialogButton::Action;
}

void tellAndClose(QWidget* window, const char* message) {
  Dialogs::current().messageBox(message, DialogIcon::Note);
  if (window != nullptr) window->close();
}

}  // namespace

cAutoUpdate::cAutoUpdate(PlatformVariant variant) : mVariant(variant), mNetwork(new QNetworkAccessManager(this)) {
  ProxyLogin::Attach(mNetwork);
  mStallTimer.setSingleShot(true);
  mRetryTimer.setSingleShot(true);
  connect(&mStallTimer, &QTimer::timeout, this, &cAutoUpdate::stalled);
  connect(&mRetryTimer, &QTimer::timeout, this, &cAutoUpdate::sendRequest);
  // A download that still runs at quit keeps what arrived for the next start.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &cAutoUpdate::Close);
}

cAutoUpdate::~cAutoUpdate() { endDownload(PartOutcome::KeepToResume); }

void cAutoUpdate::KeepWhileDownloading(std::unique_ptr<cAutoUpdate> updater) {
  if (updater->IsDownloading()) updater.release()->mDeleteWhenEnded = true;
}

void cAutoUpdate::SetIndexTimeLimit(std::chrono::milliseconds limit) { indexTimeLimit() = limit; }

std::chrono::milliseconds cAutoUpdate::IndexTimeLimit() { return indexTimeLimit(); }

void cAutoUpdate::SetDownloadSettings(const DownloadSettings& settings) { downloadSettings() = settings; }

const DownloadSettings& cAutoUpdate::CurrentDownloadSettings() { return downloadSettings(); }

QString cAutoUpdate::ParseKey(const QString& key, const QString& text) {
  const QString opening = QLatin1Char('<') + key + QLatin1Char('>');
  const QString closing = QStringLiteral("</") + key + QLatin1Char('>');
  const qsizetype open = text.indexOf(opening, 0, Qt::CaseInsensitive);
  const qsizetype close = text.indexOf(closing, 0, Qt::CaseInsensitive);
  if (open < 0 || close < 0) return {};
  const qsizetype start = open + opening.size();
  if (close < start) return {};
  return text.mid(start, close - start);
}

void cAutoUpdate::CheckVersion(QWidget* window, const std::string& archiveName, const std::string& urlKey,
                               const std::string& suffix) {
  int errorCode = 0;
  const QString index = fetchIndex(errorCode);
  if (errorCode > 0) {
    Dialogs::current().messageBox(kNoInformation);
    return;
  }
  const QString key = QString::fromStdString(urlKey);
  UpdateURL = ParseKey(key, index);
  UpdateChecksum = ParseKey(kChecksumKeyPrefix + key, index);
  const QString description = ParseKey(kDescriptionKey + QString::fromStdString(suffix), index);
  const QString version = ParseKey(kVersionKey + QString::fromStdString(suffix), index);

  const QString explanation =
      QString::fromStdString(archiveName) + QStringLiteral(" (") + version + QStringLiteral(") :\n") + description;
  if (!offerAccepted(window, kProgramOffered, explanation)) return;
  if (!Module1::downfolder.IsNull() && Module1::downfolder.Exists()) {
    Module1::zipitem1 = Module1::downfolder.Child(archiveName);
  }
  // The old archive stays until the new one is complete: the download replaces it by rename.
  if (!Module1::zipitem1.IsNull()) Update(Module1::zipitem1, window);
}

void cAutoUpdate::CheckVersion2(QWidget* window) {
  const QDate builtIn = parseDate(QLatin1String(AboutWindow::kVersionDate));
  if (!builtIn.isValid()) return;
  // A failed fetch gives an empty text, and so no date.
  int errorCode = 0;
  const QString index = fetchIndex(errorCode);
  UpdateVersion = ParseKey(kInstallerVersionKey, index);
  const QDate offered = parseDate(UpdateVersion);
  if (!offered.isValid()) {
    tellAndClose(window, kNoInformation);
    return;
  }
  if (offered <= builtIn) {
    tellAndClose(window, kCurrentVersion);
    return;
  }
  const InstallerArchive archive = installerArchive(mVariant);
  UpdateName = ParseKey(kInstallerNameKey, index);
  UpdateDescription = ParseKey(kInstallerDescriptionKey, index);
  UpdateURL = ParseKey(archive.urlKey, index);
  UpdateChecksum = ParseKey(kChecksumKeyPrefix + QLatin1String(archive.urlKey), index);

  const QString explanation =
      UpdateName + QStringLiteral("\nVersion: ") + UpdateVersion + QStringLiteral("\n\n") + UpdateDescription;
  if (!offerAccepted(window, kUpdateOffered, explanation)) return;
  const FolderItem folder = installerFolder();
  if (!folder.IsNull()) SaveItem = folder.Child(archive.fileName);
  if (!SaveItem.IsNull()) Update(SaveItem, window);
}

// The Downloads folder; without one the user picks a folder, which becomes it
// for the rest of the run. Nothing when the stored path leads to no folder.
FolderItem cAutoUpdate::installerFolder() const {
  if (!Module1::DownloadPfad.empty()) {
    FolderItem stored = FolderItem::FromAbsolutePath(Module1::DownloadPfad);
    return stored.IsFolder() ? stored : FolderItem();
  }
  FolderItem chosen = Dialogs::current().chooseFolder(kChooseFolderTitle, kChooseCaption, FolderItem());
  if (!chosen.IsNull()) Module1::DownloadPfad = chosen.AbsolutePath();
  return chosen;
}

}  // namespace velmar
