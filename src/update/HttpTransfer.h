#pragma once

#include <QNetworkRequest>
#include <QUrl>

class QNetworkReply;

namespace velmar {

// What the index fetch and the archive download share: how a request is made
// and how a finished reply is judged. A failure is a number, as the user sees
// it in "Fehler N aufgetreten.": an HTTP error status as itself, anything else
// as one of the classic socket codes below.
namespace HttpTransfer {

inline constexpr int kNoFailure = 0;
// The address cannot be used: empty, malformed, or neither http nor https.
inline constexpr int kCannotOpen = 100;
// Refused, closed before the end, timed out, or the TLS handshake failed.
inline constexpr int kLostConnection = 102;
inline constexpr int kNameNotResolved = 103;
// The answer is larger than what is asked for can be.
inline constexpr int kTooLarge = 104;
// Redirects followed before a transfer gives up.
inline constexpr int kMaxRedirects = 5;

// Only http and https: an index must not lead the installer to local files.
bool IsWebUrl(const QUrl& url);
// Follows up to kMaxRedirects redirects, never from https to http.
QNetworkRequest Request(const QUrl& url);
bool IsSuccessStatus(int status);
// The HTTP status of the reply, or 0 before one arrived.
int Status(const QNetworkReply& reply);
// kNoFailure for a complete reply with a 2xx status.
int FailureCode(const QNetworkReply& reply);

}  // namespace HttpTransfer
}  // namespace velmar
