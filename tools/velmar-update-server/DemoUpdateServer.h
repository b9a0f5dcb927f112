#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
};

// The demo update server on 127.0.0.1: the update index at
// "/autoupdate/index.txt" and the archives at "/archives/NAME", built at start
// with the package's own writer; faults on request (see Fault). It serves from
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

 private:
  void route();
  void serveIndex(const httplib::Request& request, httplib::Response& response);
  void serveArchive(const httplib::Request& request, httplib::Response& response);
  // What a response sends: its size and a reader of any part of it.
  struct Body {
    std::uint64_t size = 0;
    std::function<std::string(std::uint64_t offset, std::size_t length)> read;
  };

  // What a response does once it has sent the bytes it was to send.
  enum class AfterCut { Close, WaitForStop };

  // Sends the body as the fault asks; plainPath is where a redirect leads.
  void respond(httplib::Response& response, const Fault& fault, const std::string& plainPath, Body body,
               const std::string& contentType);
  // Announces the whole length, sends the first sent bytes, then closes or waits.
  void sendWithLength(httplib::Response& response, Body body, const std::string& contentType, std::uint64_t sent,
                      AfterCut afterCut);
  void sendWithoutLength(httplib::Response& response, Body body, const std::string& contentType);
  static Body corrupted(Body body);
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
  std::string mErrorMessage;
};

}  // namespace velmar::demo
