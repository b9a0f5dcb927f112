// Reading the headers of an archive answer.
#include "update/ArchiveResponse.h"

#include <QNetworkReply>
#include <QRegularExpression>

namespace velmar::ArchiveResponse {
namespace {

// The encoding name that leaves the bytes as they are.
constexpr const char* kIdentityEncoding = "identity";

}  // namespace

std::optional<ContentRange> Range(const QNetworkReply& reply) {
  static const QRegularExpression kContentRange(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
                                                QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = kContentRange.match(QString::fromLatin1(reply.rawHeader("Content-Range")));
  if (!match.hasMatch()) return std::nullopt;
  ContentRange range;
  // toLongLong returns 0 when the digits do not fit in qint64, so such a start reads as 0.
  range.start = match.captured(1).toLongLong();
  const QString whole = match.captured(3);
  range.whole = whole == QLatin1String("*") ? -1 : whole.toLongLong();
  return range;
}

std::string Validator(const QNetworkReply& reply) {
  QByteArray validator = reply.rawHeader("ETag");
  // An ETag that is missing or empty falls back to Last-Modified.
  if (validator.isEmpty()) validator = reply.rawHeader("Last-Modified");
  return validator.trimmed().toStdString();
}

qint64 AnnouncedLength(const QNetworkReply& reply) {
  bool valid = false;
  // A missing or unparsable Content-Length leaves valid false, which turns into -1.
  const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&valid);
  return valid ? length : -1;
}

bool IsEncoded(const QNetworkReply& reply) {
  const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed();
  // A missing header, or "identity" in any letter case, counts as unencoded.
  return !encoding.isEmpty() && encoding.compare(kIdentityEncoding, Qt::CaseInsensitive) != 0;
}

}  // namespace velmar::ArchiveResponse
