// Reading the headers of an archive answer: range, validator, length, encoding.
#pragma once

#include <QtGlobal>
#include <optional>
#include <string>

class QNetworkReply;

namespace velmar {

// What the archive download reads from the headers of an answer.
namespace ArchiveResponse {

// The status of an answer that sends a part of the file.
inline constexpr int kPartialContent = 206;

// Where the bytes of a 206 answer start, and the whole file's length (-1 where the server wrote "*").
struct ContentRange {
  qint64 start = 0;
  qint64 whole = -1;
};
// Nothing when Content-Range is missing or not "bytes START-END/WHOLE".
std::optional<ContentRange> Range(const QNetworkReply& reply);
// The ETag, else the Last-Modified date; empty without either.
std::string Validator(const QNetworkReply& reply);
// The Content-Length; -1 when the server announced none.
qint64 AnnouncedLength(const QNetworkReply& reply);
// The bytes come in a content encoding (gzip, for example): they are not the file as it is.
bool IsEncoded(const QNetworkReply& reply);

}  // namespace ArchiveResponse
}  // namespace velmar
