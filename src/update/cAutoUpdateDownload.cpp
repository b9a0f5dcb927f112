// cAutoUpdate's archive download: the .part file, resuming, reconnecting and the checks before the rename.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cmath>

#include "mainwindow/Window1.h"
#include "platform/qt/Dialogs.h"
#include "update/ArchiveResponse.h"
#include "update/HttpTransfer.h"
#include "update/PartFile.h"
#include "update/Sha256Digest.h"
#include "update/cAutoUpdate.h"
#include "update/wAutoUpdate.h"
#include "zip/ZipArchive.h"

namespace velmar {
namespace {

// The creator code of a downloaded archive, as the file type "application/zip" has it.
constexpr const char* kZipCreator = "ZIP ";
constexpr double kMillisecondsPerSecond = 1000.0;
// The most read from the network object at a time.
constexpr std::size_t kReadBufferSize = 1 << 20;

QString errorTitle(int code) { return QStringLiteral("Fehler %1 aufgetreten.").arg(code); }

QString reconnectingTitle(int attempt, int attempts, std::chrono::milliseconds pause) {
  const auto seconds = static_cast<int>(std::ceil(static_cast<double>(pause.count()) / kMillisecondsPerSecond));
  return QStringLiteral("Verbindung unterbrochen, neuer Versuch %1 von %2 in %3 s …")
      .arg(attempt)
      .arg(attempts)
      .arg(seconds);
}

// A login page or any other text that a network answered in place of the
// file must never replace an archive: the package itself has to read it.
bool isZipArchive(const std::string& path) {
  ZipArchive archive;
  return archive.Open(FolderItem(path), false, ZipArchive::EncodedAsDOSLatinUS(), false, false);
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
  endDownload(PartOutcome::KeepToResume);
  if (!HttpTransfer::IsWebUrl(QUrl(UpdateURL))) {
    Event_Error(HttpTransfer::kCannotOpen);
    return;
  }
  mSettings = CurrentDownloadSettings();
  mReconnects = 0;
  mReadBuffer.resize(kReadBufferSize);
  mPart = std::make_unique<PartFile>(file);
  if (std::optional<ResumeRecord> kept = mPart->Resume(UpdateURL.toStdString())) {
    mRecord = *kept;
  } else {
    mRecord = ResumeRecord{UpdateURL.toStdString(), {}, -1};
    if (!mPart->Open()) {
      fail(QString::fromStdString(mPart->ErrorMessage()), PartOutcome::Discard);
      return;
    }
  }
  sendRequest();
}

void cAutoUpdate::sendRequest() {
  if (wAutoUpdate* progress = wAutoUpdate::existing(); progress && mReconnects > 0) progress->ShowTitle(UpdateName);
  QNetworkRequest request = HttpTransfer::Request(QUrl(UpdateURL));
  // The file as it is: so its length is what the server announces, and a
  // resumed transfer continues the same bytes.
  request.setRawHeader("Accept-Encoding", "identity");
  if (mPart->Size() > 0 && !mRecord.validator.empty()) {
    request.setRawHeader("Range", "bytes=" + QByteArray::number(static_cast<qint64>(mPart->Size())) + "-");
    // The server sends the rest only while its file is the one the kept bytes came from.
    request.setRawHeader("If-Range", QByteArray::fromStdString(mRecord.validator));
  }
  mBodyStarted = false;
  mStalled = false;
  mReply = mNetwork->get(request);
  connect(mReply, &QNetworkReply::readyRead, this, &cAutoUpdate::takeArrivedBytes);
  connect(mReply, &QNetworkReply::finished, this, &cAutoUpdate::finishDownload);
  mStallTimer.start(mSettings.stallLimit);
}

// Looks at an answer before its first bytes are kept: a 206 continues the
// kept bytes, any other 2xx starts the file anew. False when the download ended.
bool cAutoUpdate::startBody() {
  mBodyStarted = true;
  const int status = HttpTransfer::Status(*mReply);
  // The body of an error status never becomes the archive; the status shows when the answer ends.
  if (!HttpTransfer::IsSuccessStatus(status)) return true;
  if (ArchiveResponse::IsEncoded(*mReply)) {
    fail(QString::fromUtf8(kNotAnArchive), PartOutcome::Discard);
    return false;
  }
  const bool continues = status == ArchiveResponse::kPartialContent;
  const std::optional<ArchiveResponse::ContentRange> range = ArchiveResponse::Range(*mReply);
  if (continues && (!range || range->start != static_cast<qint64>(mPart->Size()))) {
    fail(errorTitle(HttpTransfer::kLostConnection), PartOutcome::Discard);
    return false;
  }
  const bool fresh = mPart->IsOpen() && mPart->Size() == 0;
  const bool opened = continues ? (mPart->IsOpen() || mPart->Continue()) : (fresh || mPart->Open());
  if (!opened) {
    fail(QString::fromStdString(mPart->ErrorMessage()), PartOutcome::Discard);
    return false;
  }
  const qint64 whole = continues ? range->whole : ArchiveResponse::AnnouncedLength(*mReply);
  if (whole > 0 && static_cast<std::uint64_t>(whole) > mSettings.largestArchive) {
    fail(QString::fromUtf8(kTooLarge), PartOutcome::Discard);
    return false;
  }
  if (!startDigest(continues)) return false;
  mRecord = ResumeRecord{UpdateURL.toStdString(), ArchiveResponse::Validator(*mReply), whole};
  // Without a validator nothing can be asked for later: the file is not kept.
  if (!mRecord.validator.empty() && !mPart->Remember(mRecord)) {
    fail(QString::fromStdString(mPart->ErrorMessage()), PartOutcome::Discard);
    return false;
  }
  return true;
}

// The checksum covers the whole file: bytes kept by an earlier run are read back first.
bool cAutoUpdate::startDigest(bool continuesKeptBytes) {
  if (UpdateChecksum.isEmpty() || (continuesKeptBytes && mDigest)) return true;
  mDigest = std::make_unique<Sha256Digest>();
  if (mPart->Size() > 0 && !mDigest->AddFile(mPart->Path(), mPart->Size())) {
    fail(QStringLiteral("Fehler: %1 kann nicht gelesen werden.").arg(QString::fromStdString(mPart->Path())),
         PartOutcome::Discard);
    return false;
  }
  return true;
}

void cAutoUpdate::takeArrivedBytes() {
  if (mReply->bytesAvailable() <= 0) return;
  mStallTimer.start();
  if (!mBodyStarted && !startBody()) return;
  // The body of an error status never becomes the archive.
  if (!HttpTransfer::IsSuccessStatus(HttpTransfer::Status(*mReply))) {
    mReply->skip(mReply->bytesAvailable());
    return;
  }
  // One buffer for the whole transfer: a new one per piece costs more in
  // page faults than writing the piece does.
  qint64 got = 0;
  while ((got = mReply->read(mReadBuffer.data(), static_cast<qint64>(mReadBuffer.size()))) > 0) {
    if (!keepBytes(mReadBuffer.data(), static_cast<std::size_t>(got))) return;
  }
  // Counted here rather than by Qt's progress signal, which leaves out the
  // last bytes before a pause.
  Event_ReceiveProgress(static_cast<qint64>(mPart->Size()), mRecord.length);
}

bool cAutoUpdate::keepBytes(const char* bytes, std::size_t count) {
  if (mPart->Size() + count > mSettings.largestArchive) {
    fail(QString::fromUtf8(kTooLarge), PartOutcome::Discard);
    return false;
  }
  if (mDigest) mDigest->Add(bytes, count);
  if (!mPart->Write(bytes, count)) {
    fail(QString::fromStdString(mPart->ErrorMessage()), PartOutcome::Discard);
    return false;
  }
  return true;
}

void cAutoUpdate::finishDownload() {
  takeArrivedBytes();
  if (!mReply) return;
  mStallTimer.stop();
  if (!mBodyStarted && !startBody()) return;
  const int status = HttpTransfer::Status(*mReply);
  const QString url = mReply->url().toString();
  int code = HttpTransfer::FailureCode(*mReply);
  // Qt may take a connection closed before the announced end for the end.
  const bool shortOfLength = mRecord.length >= 0 && mPart->Size() != static_cast<std::uint64_t>(mRecord.length);
  if (code == HttpTransfer::kNoFailure && shortOfLength) {
    code = HttpTransfer::kLostConnection;
  }
  if (code != HttpTransfer::kNoFailure) {
    transferFailed(code);
    return;
  }
  if (!checksumMatches()) {
    fail(QString::fromUtf8(kChecksumMismatch), PartOutcome::Discard);
    return;
  }
  if (!isZipArchive(mPart->Path())) {
    fail(QString::fromUtf8(kNotAnArchive), PartOutcome::Discard);
    return;
  }
  if (!mPart->Commit()) {
    fail(QString::fromStdString(mPart->ErrorMessage()), PartOutcome::Discard);
    return;
  }
  FolderItem archive = mPart->Target();
  archive.SetMacCreator(kZipCreator);
  endDownload(PartOutcome::Discard);
  Event_DownloadComplete(url, status, archive);
  if (mDeleteWhenEnded) deleteLater();
}

// An error status ends the download and its body goes; a connection that
// ended early keeps what came, and one that dropped during the transfer, or
// while reconnecting, is tried again a few times first.
void cAutoUpdate::transferFailed(int code) {
  const int status = HttpTransfer::Status(*mReply);
  if (status != 0 && !HttpTransfer::IsSuccessStatus(status)) {
    endDownload(PartOutcome::Discard);
    Event_Error(code);
    return;
  }
  const bool dropped = HttpTransfer::IsSuccessStatus(status) || mReconnects > 0;
  if (dropped && !mStalled && mReconnects < mSettings.retries) {
    reconnectLater();
    return;
  }
  endDownload(PartOutcome::KeepToResume);
  Event_Error(code);
}

void cAutoUpdate::reconnectLater() {
  releaseReply();
  const std::chrono::milliseconds pause = mSettings.firstRetryPause * (1 << mReconnects);
  ++mReconnects;
  wAutoUpdate::current()->ShowTitle(reconnectingTitle(mReconnects, mSettings.retries, pause));
  mRetryTimer.start(pause);
}

// No byte for the stall limit: the transfer ends as a dropped one would, without a new try.
void cAutoUpdate::stalled() {
  if (!mReply) return;
  mStalled = true;
  mReply->abort();
}

bool cAutoUpdate::checksumMatches() {
  if (!mDigest) return true;
  return QString::fromStdString(mDigest->HexResult()).compare(UpdateChecksum.trimmed(), Qt::CaseInsensitive) == 0;
}

void cAutoUpdate::Close() {
  endDownload(PartOutcome::KeepToResume);
  if (mDeleteWhenEnded) deleteLater();
}

void cAutoUpdate::fail(const QString& text, PartOutcome outcome) {
  endDownload(outcome);
  wAutoUpdate::current()->ShowTitle(text);
  if (mDeleteWhenEnded) deleteLater();
}

void cAutoUpdate::endDownload(PartOutcome outcome) {
  mRetryTimer.stop();
  mStallTimer.stop();
  releaseReply();
  if (mPart) {
    if (outcome == PartOutcome::KeepToResume) {
      mPart->Suspend();
    } else {
      mPart->Discard();
    }
  }
  mPart.reset();
  mDigest.reset();
  mReadBuffer = {};
}

void cAutoUpdate::releaseReply() {
  if (QNetworkReply* reply = std::exchange(mReply, nullptr)) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
}

void cAutoUpdate::Event_ReceiveProgress(qint64 received, qint64 total) {
  wAutoUpdate::current()->ShowProgress(received, total);
}

void cAutoUpdate::Event_Error(int code) {
  wAutoUpdate::current()->ShowTitle(errorTitle(code));
  if (mDeleteWhenEnded) deleteLater();
}

void cAutoUpdate::Event_DownloadComplete(const QString& /*url*/, int /*httpStatus*/, const FolderItem& /*file*/) {
  if (wAutoUpdate* progress = wAutoUpdate::existing()) progress->close();
  Dialogs::current().messageBox(kDownloadSucceeded);
  Window1* mainWindow = qobject_cast<Window1*>(mWindow.data());
  if (mainWindow == nullptr) mainWindow = Window1::existing();
  if (mainWindow != nullptr) mainWindow->archiveDownloaded();
}

}  // namespace velmar
