// The synchronous GET of the update index, with its time and size limits.
#include "update/UpdateIndexFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>

#include "update/HttpTransfer.h"
#include "update/ProxyLogin.h"

namespace velmar {
namespace {

// An index is a few kilobytes; more than this is no index, and a hostile
// server could fill the memory with it.
constexpr qint64 kLargestIndex = 1 << 20;

// Indexes written on older systems may be Latin-1; what is not UTF-8 is read so.
QString indexText(const QByteArray& body) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(body);
  return utf8.hasError() ? QString::fromLatin1(body) : text;
}

}  // namespace

UpdateIndexFetch::UpdateIndexFetch() : mNetwork(std::make_unique<QNetworkAccessManager>()) {
  ProxyLogin::Attach(mNetwork.get());
}

UpdateIndexFetch::~UpdateIndexFetch() = default;

QString UpdateIndexFetch::Get(const QUrl& url, std::chrono::milliseconds limit) {
  if (!HttpTransfer::IsWebUrl(url)) {
    mErrorCode = HttpTransfer::kCannotOpen;
    return {};
  }
  std::unique_ptr<QNetworkReply> reply(mNetwork->get(HttpTransfer::Request(url)));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  bool tooLarge = false;
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), [&](qint64 received, qint64 total) {
    if (received <= kLargestIndex && total <= kLargestIndex) return;
    tooLarge = true;
    reply->abort();
  });
  QTimer limitTimer;
  limitTimer.setSingleShot(true);
  // An aborted reply finishes with an error, which ends the loop.
  QObject::connect(&limitTimer, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
  limitTimer.start(limit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);

  mErrorCode = tooLarge ? HttpTransfer::kTooLarge : HttpTransfer::FailureCode(*reply);
  return mErrorCode == HttpTransfer::kNoFailure ? indexText(reply->readAll()) : QString();
}

}  // namespace velmar
