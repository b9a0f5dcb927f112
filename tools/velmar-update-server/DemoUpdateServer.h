#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveBehaviour.h"
#include "DemoArchives.h"
#include "DemoIndex.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace velmar::demo {

struct Fault;

struct DemoServerOptions {
  std::string archiveFolder;  // where the archives are built; it must exist
  std::uint64_t benchArchiveBytes = 0;  // more than 0: also build Bench.zip of about this size
  std::string tlsCertificate;  // both set: https
  std::string tlsKey;
  std::uint64_t dropAfterBytes = 0;  // more than 0: every archive transfer closes after this many bytes
  bool honourRanges = true;
};

// The demo update server on 127.0.0.1: the update index at
// "/autoupdate/index.txt" and the archives at "/archives/NAME", built at start
// with the package's own writer; faults on request (see Fault and
// ArchiveBehaviour). Archives come with an ETag and honour Range and If-Range,
// so that interrupted downloads can continue. It serves from
// threads of its own, so a test's event loop and the server do not wait on
// each other.
class DemoUpdateServer {
 public:
  explicit DemoUpdateServer(DemoServerOptions options);
  ~DemoUpdateServer();
  DemoUpdateServer(const DemoUpdateServer&) = delete;
  DemoUpdateServer& operator=(const DemoUpdateServer&) = delete;

  // Builds the archives and starts serving on port (0: a free one). False with ErrorMessage set.
  bool Start(int port = 0);
  // Ends every stall and stops serving.
  void Stop();

  // "http://127.0.0.1:PORT" (https with TLS).
  std::string BaseUrl() const;
  DemoIndex& Index() { return *mIndex; }
  const DemoArchives& Archives() const { return mArchives; }
  const std::string& ErrorMessage() const { return mErrorMessage; }

  void SetRangeSupport(bool honour);
  // Cuts the next archive transfer after bytes: it closes, or waits until Stop.
  void CutNextArchive(std::uint64_t bytes, ArchiveBehaviour::AfterCut then);
  // New ETags for all archives, as if their files had changed.
  void ChangeArchiveVersions();
  // Where redirect faults lead ("" for this server).
  void SetRedirectBase(const std::string& baseUrl);
  // The archive requests so far, in order.
  std::vector<ArchiveRequest> ArchiveRequests() const;

 private:
  void route();
  void serveIndex(const httplib::Request& request, httplib::Response& response);
  void serveArchive(const httplib::Request& request, httplib::Response& response);
  // What a response sends: its size and a reader of any part of it.
  struct Body {
    std::uint64_t size = 0;
    std::function<std::string(std::uint64_t offset, std::size_t length)> read;
  };

  using AfterCut = ArchiveBehaviour::AfterCut;
  using Cut = ArchiveBehaviour::Cut;

  // Sends the body as the fault asks, else cut where cut says; plainPath is where a redirect leads.
  void respond(httplib::Response& response, const Fault& fault, const std::string& plainPath, Body body,
               const std::string& contentType, std::optional<Cut> cut = std::nullopt);
  // Announces the whole length, sends the first sent bytes, then closes or waits.
  void sendWithLength(httplib::Response& response, Body body, const std::string& contentType, std::uint64_t sent,
                      AfterCut afterCut);
  void sendWithoutLength(httplib::Response& response, Body body, const std::string& contentType);
  // The ranged answer's start: 0 for the whole file; size when the request asks past its end.
  std::uint64_t rangeStart(const httplib::Request& request, const std::string& entityTag, std::uint64_t size,
                           bool honourRanges) const;
  // The behaviour for one archive answer; a cut of the next answer is used up.
  ArchiveBehaviour takeBehaviour();
  void record(const httplib::Request& request, int status);
  static Body corrupted(Body body);
  static Body tail(Body body, std::uint64_t start);
  static std::string gzipped(const Body& body);
  // Blocks a stalled response until Stop.
  void waitForStop();

  DemoServerOptions mOptions;
  DemoArchives mArchives;
  std::unique_ptr<DemoIndex> mIndex;
  std::unique_ptr<httplib::Server> mServer;
  std::thread mListener;
  int mPort = 0;
  std::mutex mStopMutex;
  std::condition_variable mStopped;
  bool mStopping = false;
  mutable std::mutex mBehaviourMutex;
  ArchiveBehaviour mBehaviour;
  std::vector<ArchiveRequest> mRequests;
  std::string mErrorMessage;
};

}  // namespace velmar::demo
