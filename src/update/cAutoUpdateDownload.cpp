#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "mainwindow/Window1.h"
#include "platform/qt/Dialogs.h"
#include "update/HttpTransfer.h"
#include "update/PartFile.h"
#include "update/cAutoUpdate.h"
#include "update/wAutoUpdate.h"

namespace velmar {
namespace {

// The creator code of a downloaded archive, as the file type "application/zip" has it.
constexpr const char* kZipCreator = "ZIP ";

QString errorTitle(int code) { return QStringLiteral("Fehler %1 aufgetreten.").arg(code); }

// The Content-Length of the reply; -1 when the server announced none.
qint64 announcedLength(const QNetworkReply& reply) {
  bool valid = false;
  const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&valid);
  return valid ? length : -1;
}

}  // namespace

void cAutoUpdate::Update(const FolderItem& file, QWidget* window) {
  mWindow = window;
  wAutoUpdate* progress = wAutoUpdate::current();
  progress->Associate(this);
  progress->ShowTitle(UpdateName);
  startDownload(file);
}

void cAutoUpdate::startDownload(const FolderItem& file) {
  endDownload();
  const QUrl url(UpdateURL);
  if (!HttpTransfer::IsWebUrl(url)) {
    Event_Error(HttpTransfer::kCannotOpen);
    return;
  }
  mPart = std::make_unique<PartFile>(file);
  if (!mPart->Open()) {
    fail(QString::fromStdString(mPart->ErrorMessage()));
    return;
  }
  mChecksum.reset(UpdateChecksum.isEmpty() ? nullptr : new QCryptographicHash(QCryptographicHash::Sha256));
  QNetworkRequest request = HttpTransfer::Request(url);
  // An archive is compressed already; so the length the server announces is what arrives.
  request.setRawHeader("Accept-Encoding", "identity");
  mReceived = 0;
  mReply = mNetwork->get(request);
  connect(mReply, &QNetworkReply::readyRead, this, &cAutoUpdate::takeArrivedBytes);
  connect(mReply, &QNetworkReply::finished, this, &cAutoUpdate::finishDownload);
}

void cAutoUpdate::takeArrivedBytes() {
  const QByteArray bytes = mReply->readAll();
  if (bytes.isEmpty()) return;
  // The body of an error status never becomes the archive.
  if (!HttpTransfer::IsSuccessStatus(HttpTransfer::Status(*mReply))) return;
  if (mChecksum) mChecksum->addData(bytes);
  if (!mPart->Write(bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
    fail(QString::fromStdString(mPart->ErrorMessage()));
    return;
  }
  // Counted here rather than by Qt's progress signal, which leaves out the
  // last bytes before a pause.
  mReceived += bytes.size();
  Event_ReceiveProgress(mReceived, announcedLength(*mReply));
}

void cAutoUpdate::finishDownload() {
  takeArrivedBytes();
  if (!mReply) return;
  const int status = HttpTransfer::Status(*mReply);
  const QString url = mReply->url().toString();
  if (int code = HttpTransfer::FailureCode(*mReply); code != HttpTransfer::kNoFailure) {
    Event_Error(code);
    return;
  }
  if (!checksumMatches()) {
    fail(QString::fromUtf8(kChecksumMismatch));
    return;
  }
  if (!mPart->Commit()) {
    fail(QString::fromStdString(mPart->ErrorMessage()));
    return;
  }
  FolderItem archive = mPart->Target();
  archive.SetMacCreator(kZipCreator);
  endDownload();
  Event_DownloadComplete(url, status, archive);
  if (mDeleteWhenEnded) deleteLater();
}

bool cAutoUpdate::checksumMatches() const {
  if (!mChecksum) return true;
  return QString::fromLatin1(mChecksum->result().toHex()).compare(UpdateChecksum.trimmed(), Qt::CaseInsensitive) == 0;
}

void cAutoUpdate::Close() {
  endDownload();
  if (mDeleteWhenEnded) deleteLater();
}

void cAutoUpdate::fail(const QString& text) {
  endDownload();
  wAutoUpdate::current()->ShowTitle(text);
  if (mDeleteWhenEnded) deleteLater();
}

void cAutoUpdate::endDownload() {
  if (QNetworkReply* reply = std::exchange(mReply, nullptr)) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
  if (mPart) mPart->Discard();
  mChecksum.reset();
}

void cAutoUpdate::Event_ReceiveProgress(qint64 received, qint64 total) {
  wAutoUpdate::current()->ShowProgress(received, total);
}

void cAutoUpdate::Event_Error(int code) { fail(errorTitle(code)); }

void cAutoUpdate::Event_DownloadComplete(const QString& /*url*/, int /*httpStatus*/, const FolderItem& /*file*/) {
  if (wAutoUpdate* progress = wAutoUpdate::existing()) progress->close();
  Dialogs::current().messageBox(kDownloadSucceeded);
  Window1* mainWindow = qobject_cast<Window1*>(mWindow.data());
  if (mainWindow == nullptr) mainWindow = Window1::existing();
  if (mainWindow != nullptr) mainWindow->archiveDownloaded();
}

}  // namespace velmar
