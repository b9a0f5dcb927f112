#include "update/UpdateIndexFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>

#include "update/HttpTransfer.h"

namespace velmar {
namespace {

// Indexes written on older systems may be Latin-1; what is not UTF-8 is read so.
QString indexText(const QByteArray& body) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(body);
  return utf8.hasError() ? QString::fromLatin1(body) : text;
}

}  // namespace

UpdateIndexFetch::UpdateIndexFetch() : mNetwork(std::make_unique<QNetworkAccessManager>()) {}

UpdateIndexFetch::~UpdateIndexFetch() = default;

QString UpdateIndexFetch::Get(const QUrl& url, std::chrono::milliseconds limit) {
  if (!HttpTransfer::IsWebUrl(url)) {
    mErrorCode = HttpTransfer::kCannotOpen;
    return {};
  }
  std::unique_ptr<QNetworkReply> reply(mNetwork->get(HttpTransfer::Request(url)));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer limitTimer;
  limitTimer.setSingleShot(true);
  // An aborted reply finishes with an error, which ends the loop.
  QObject::connect(&limitTimer, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
  limitTimer.start(limit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);

  mErrorCode = HttpTransfer::FailureCode(*reply);
  return mErrorCode == HttpTransfer::kNoFailure ? indexText(reply->readAll()) : QString();
}

}  // namespace velmar
