// Making requests and judging finished replies, for the index fetch and the archive download.
#include "update/HttpTransfer.h"

#include <QNetworkReply>

namespace velmar::HttpTransfer {
namespace {

constexpr int kFirstSuccessStatus = 200;
constexpr int kFirstNonSuccessStatus = 300;

int networkFailureCode(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::NoError:
      return kNoFailure;
    case QNetworkReply::HostNotFoundError:
      return kNameNotResolved;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
      return kCannotOpen;
    // Every Qt error not listed above, such as refused, timed out or a TLS failure, is reported as
    // a lost connection.
    default:
      return kLostConnection;
  }
}

}  // namespace

bool IsWebUrl(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QNetworkRequest Request(const QUrl& url) {
  QNetworkRequest request(url);
  // Redirects are followed, except one that would go from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  return request;
}

// Success is the half-open range from 200 to 300, so 204 counts and 300 does not.
bool IsSuccessStatus(int status) { return status >= kFirstSuccessStatus && status < kFirstNonSuccessStatus; }

int Status(const QNetworkReply& reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The order of the checks matters: a 404 reply also carries a Qt error, and the status must win so
// the user sees 404. With no status and no Qt error, the reply still counts as a lost connection.
int FailureCode(const QNetworkReply& reply) {
  // An error status wins over the error Qt derives from it.
  if (int status = Status(reply); status != 0 && !IsSuccessStatus(status)) return status;
  if (int code = networkFailureCode(reply.error()); code != kNoFailure) return code;
  return Status(reply) == 0 ? kLostConnection : kNoFailure;
}

}  // namespace velmar::HttpTransfer
