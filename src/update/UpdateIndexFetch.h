#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace velmar {

// One synchronous GET of the update index on a network object of its own. It
// waits in a local event loop, so windows keep repainting, but takes no user
// input meanwhile.
class UpdateIndexFetch {
 public:
  UpdateIndexFetch();
  ~UpdateIndexFetch();
  UpdateIndexFetch(const UpdateIndexFetch&) = delete;
  UpdateIndexFetch& operator=(const UpdateIndexFetch&) = delete;

  // The body as text (UTF-8, or Latin-1 where it is no valid UTF-8); empty
  // when the fetch failed or took longer than limit.
  QString Get(const QUrl& url, std::chrono::milliseconds limit);
  // 0 after a successful Get; else an HTTP error status or a code of HttpTransfer.
  int ErrorCode() const { return mErrorCode; }

 private:
  std::unique_ptr<QNetworkAccessManager> mNetwork;
  int mErrorCode = 0;
};

}  // namespace velmar
