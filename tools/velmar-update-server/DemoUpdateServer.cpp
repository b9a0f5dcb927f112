/*
 * Serves the demo update index and archives over HTTP, or HTTPS when a certificate and a key are
 * given, on the loopback address, with a fault picked from an optional "/fault/..." path prefix.
 * Start builds the archives, then the index, whose checksums read those files, then binds and runs
 * the listener on its own thread. Stop wakes stalled transfers and joins that thread. Each archive
 * request snapshots the run-time behaviour under mBehaviourMutex, consuming any one-shot cut, and
 * answers 404, 416, 200 or 206 with an ETag. It is then logged for tests. Bodies are a size and a
 * lazy reader, which tail and corrupted wrap and respond sends according to the fault.
 */
#include "DemoUpdateServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "ByteRange.h"
#include "Fault.h"

namespace velmar::demo {
namespace {

constexpr const char* kHost = "127.0.0.1";
// The first group captures the whole optional fault prefix, or an empty string when there is none,
// so it can be stripped from the path and reused for archive addresses.
constexpr const char* kIndexRoute = R"(((?:/fault/[a-z]+/[a-z0-9]+)?)/autoupdate/index\.txt)";
// The second group is the archive file name, one path segment looked up in the archive folder.
constexpr const char* kArchiveRoute = R"(((?:/fault/[a-z]+/[a-z0-9]+)?)/archives/([^/]+))";
constexpr const char* kArchivesPath = "/archives/";
constexpr const char* kIndexType = "text/plain; charset=utf-8";
constexpr const char* kArchiveType = "application/zip";
constexpr const char* kPageType = "text/html";
constexpr int kOk = 200;
constexpr int kPartialContent = 206;
constexpr int kNotFound = 404;
constexpr int kFound = 302;
constexpr int kRangeNotSatisfiable = 416;
// zlib's window bits for a gzip wrapper around deflate.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kGzipMemoryLevel = 8;
// The most bytes handed to the sink per provider call: a cut at 300 KiB sends 256 KiB and then 44
// KiB.
constexpr std::size_t kChunk = 256 * 1024;
// What "corrupt" does to the byte it changes.
constexpr char kCorruption = 0x5A;
// One request per connection: nothing lingers when the server stops.
constexpr std::size_t kRequestsPerConnection = 1;
constexpr std::chrono::milliseconds kStartPoll{1};

constexpr const char* kLoginPage =
    "<html><body><h1>Anmeldung im Schulnetz</h1><form method=\"post\">"
    "<input name=\"user\"><input name=\"password\" type=\"password\"></form></body></html>\n";

std::string errorPage(int status) {
  return "<html><body><h1>" + std::to_string(status) + "</h1><p>Demo-Fehlerseite</p></body></html>\n";
}

// pread reads at an explicit offset without moving a shared file position, so concurrent reads
// through the same descriptor do not disturb each other. A short or failed read gives a shorter or
// empty string, and the senders treat an empty string as the end.
std::string readFileRange(int fd, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  ssize_t got = ::pread(fd, bytes.data(), length, static_cast<off_t>(offset));
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

}  // namespace

DemoUpdateServer::DemoUpdateServer(DemoServerOptions options)
    : mOptions(std::move(options)), mArchives(mOptions.archiveFolder) {}

DemoUpdateServer::~DemoUpdateServer() { Stop(); }

bool DemoUpdateServer::Start(int port) {
  const bool benchArchive = mOptions.benchArchiveBytes > 0;
  // The bench archive is built only when benchArchiveBytes is above zero. Any build error is
  // copied from the builder.
  if (!mArchives.BuildAll() || (benchArchive && !mArchives.BuildBenchArchive(mOptions.benchArchiveBytes))) {
    mErrorMessage = mArchives.ErrorMessage();
    return false;
  }
  // Created only after the archives exist, because its constructor hashes them.
  mIndex = std::make_unique<DemoIndex>(mArchives);
  // TLS needs both the certificate and the key; BaseUrl repeats the same test so its scheme
  // matches.
  const bool tls = !mOptions.tlsCertificate.empty() && !mOptions.tlsKey.empty();
  if (tls) {
    mServer = std::make_unique<httplib::SSLServer>(mOptions.tlsCertificate.c_str(), mOptions.tlsKey.c_str());
  } else {
    mServer = std::make_unique<httplib::Server>();
  }
  if (!mServer->is_valid()) {
    mErrorMessage = "the TLS certificate or key cannot be used";
    return false;
  }
  mServer->set_keep_alive_max_count(kRequestsPerConnection);
  mBehaviour.honourRanges = mOptions.honourRanges;
  mBehaviour.dropAfterBytes = mOptions.dropAfterBytes;
  route();
  // Port 0 lets bind_to_any_port choose a free port and return it. Otherwise a failed bind gives
  // -1, and a result of 0 or less fails Start.
  mPort = port == 0 ? mServer->bind_to_any_port(kHost) : (mServer->bind_to_port(kHost, port) ? port : -1);
  if (mPort <= 0) {
    mErrorMessage = "cannot listen on " + std::string(kHost) + ":" + std::to_string(port);
    return false;
  }
  // The accept loop runs on mListener until Stop calls mServer->stop().
  mListener = std::thread([this] { mServer->listen_after_bind(); });
  // A stop that comes before the loop runs would go unseen.
  while (!mServer->is_running()) std::this_thread::sleep_for(kStartPoll);
  return true;
}

// mStopping is set under the mutex before notifying, so a transfer that waits afterwards still
// sees it. Stalled providers return first, then the loop stops and the thread is joined. A second
// call, as from the destructor, finds nothing left to join.
void DemoUpdateServer::Stop() {
  {
    std::lock_guard lock(mStopMutex);
    mStopping = true;
  }
  mStopped.notify_all();
  if (mServer) mServer->stop();
  if (mListener.joinable()) mListener.join();
}

std::string DemoUpdateServer::BaseUrl() const {
  const bool tls = !mOptions.tlsCertificate.empty() && !mOptions.tlsKey.empty();
  return std::string(tls ? "https://" : "http://") + kHost + ":" + std::to_string(mPort);
}

// The setters change mBehaviour under the lock, and each takes effect from the next archive
// request, which snapshots it.
void DemoUpdateServer::SetRangeSupport(bool honour) {
  std::lock_guard lock(mBehaviourMutex);
  mBehaviour.honourRanges = honour;
}

// One-shot: takeBehaviour clears the cut, so only the next archive request is cut.
void DemoUpdateServer::CutNextArchive(std::uint64_t bytes, AfterCut then) {
  std::lock_guard lock(mBehaviourMutex);
  mBehaviour.nextCut = Cut{bytes, then};
}

// The generation is part of the ETag, so after this change an If-Range carrying an older tag gets
// the whole file back.
void DemoUpdateServer::ChangeArchiveVersions() {
  std::lock_guard lock(mBehaviourMutex);
  ++mBehaviour.generation;
}

void DemoUpdateServer::SetRedirectBase(const std::string& baseUrl) {
  std::lock_guard lock(mBehaviourMutex);
  mBehaviour.redirectBase = baseUrl;
}

std::vector<ArchiveRequest> DemoUpdateServer::ArchiveRequests() const {
  std::lock_guard lock(mBehaviourMutex);
  return mRequests;
}

// The copy and the clearing of nextCut happen under one lock, so only one request receives the
// cut, even when requests run concurrently.
ArchiveBehaviour DemoUpdateServer::takeBehaviour() {
  std::lock_guard lock(mBehaviourMutex);
  ArchiveBehaviour behaviour = mBehaviour;
  mBehaviour.nextCut.reset();
  return behaviour;
}

void DemoUpdateServer::record(const httplib::Request& request, int status) {
  std::lock_guard lock(mBehaviourMutex);
  mRequests.push_back(
      {request.path, request.get_header_value("Range"), request.get_header_value("If-Range"), status});
}

void DemoUpdateServer::route() {
  mServer->Get(kIndexRoute, [this](const httplib::Request& request, httplib::Response& response) {
    serveIndex(request, response);
  });
  mServer->Get(kArchiveRoute, [this](const httplib::Request& request, httplib::Response& response) {
    serveArchive(request, response);
  });
}

// Archive addresses are built from BaseUrl, the fault prefix and "/archives/", so archives fetched
// through a faulted index URL get the same fault. The text is held in a shared_ptr so the reader
// stays valid after this handler returns.
void DemoUpdateServer::serveIndex(const httplib::Request& request, httplib::Response& response) {
  const std::string prefix = request.matches[1];
  auto text = std::make_shared<const std::string>(mIndex->Text(BaseUrl() + prefix + kArchivesPath));
  Body body{text->size(), [text](std::uint64_t offset, std::size_t length) { return text->substr(offset, length); }};
  respond(response, Fault::Parse(prefix, Fault::Target::Index), request.path.substr(prefix.size()), std::move(body),
          kIndexType);
}

void DemoUpdateServer::serveArchive(const httplib::Request& request, httplib::Response& response) {
  // httplib would answer a Range itself, blind to If-Range and to this
  // server's settings; the request is the server's own object, not a constant.
  const_cast<httplib::Request&>(request).ranges.clear();
  const std::string prefix = request.matches[1];
  const std::string name = request.matches[2];
  // Taken before the file is opened, so even a 404 consumes a pending cut.
  const ArchiveBehaviour behaviour = takeBehaviour();
  const int opened = ::open(mArchives.PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) {
    response.status = kNotFound;
    response.set_content(errorPage(kNotFound), kPageType);
    record(request, response.status);
    return;
  }
  // The descriptor stays open while any copy of the reader lives, including the one held by the
  // content provider after this handler returns, and closes when the last copy goes.
  std::shared_ptr<const int> fd(new int(opened), [](const int* held) {
    ::close(*held);
    delete held;
  });
  struct stat status {};
  ::fstat(opened, &status);
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
  // Built from size, modification seconds and generation: size 1000, mtime 1700 and generation 2
  // give "\"1000-1700-2\"".
  const std::string entityTag = "\"" + std::to_string(size) + "-" + std::to_string(status.st_mtim.tv_sec) + "-" +
                                std::to_string(behaviour.generation) + "\"";
  const std::uint64_t start = rangeStart(request, entityTag, size, behaviour.honourRanges);
  if (start >= size && start > 0) {
    response.status = kRangeNotSatisfiable;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    record(request, response.status);
    return;
  }
  Body body{size, [fd](std::uint64_t offset, std::size_t length) { return readFileRange(*fd, offset, length); }};
  response.set_header("ETag", entityTag);
  response.set_header("Accept-Ranges", behaviour.honourRanges ? "bytes" : "none");
  response.status = kOk;
  if (start > 0) {
    response.status = kPartialContent;
    response.set_header("Content-Range",
                        "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
    // Start 400 of 1000 gives "bytes 400-999/1000" and a 600-byte body whose offset 0 is file byte
    // 400.
    body = tail(std::move(body), start);
  }
  std::optional<Cut> cut = behaviour.nextCut;
  // A pending one-shot cut takes priority over the standing dropAfterBytes.
  if (!cut && behaviour.dropAfterBytes > 0) cut = Cut{behaviour.dropAfterBytes, AfterCut::Close};
  const Fault fault = Fault::Parse(prefix, Fault::Target::Archive);
  // The fault applies after the ETag and range headers are set, and a status fault overwrites the
  // status. The log records response.status as it stands after respond, even when the body is
  // later cut short.
  respond(response, fault, request.path.substr(prefix.size()), std::move(body), kArchiveType, cut);
  record(request, response.status);
}

std::uint64_t DemoUpdateServer::rangeStart(const httplib::Request& request, const std::string& entityTag,
                                           std::uint64_t size, bool honourRanges) const {
  // A result of 0 means the whole file.
  if (!honourRanges) return 0;
  const std::optional<std::uint64_t> asked = RequestedStart(request.get_header_value("Range"));
  if (!asked) return 0;
  // An If-Range that names another version asks for the whole new file.
  const std::string ifRange = request.get_header_value("If-Range");
  // If-Range must equal the ETag exactly; any other non-empty value, a date for example, gets the
  // whole file.
  if (!ifRange.empty() && ifRange != entityTag) return 0;
  return std::min(*asked, size);
}

void DemoUpdateServer::respond(httplib::Response& response, const Fault& fault, const std::string& plainPath,
                               Body body, const std::string& contentType, std::optional<Cut> cut) {
  using Kind = Fault::Kind;
  // For a 206 response, whole is the size of the remaining tail, so half means half of what is
  // left.
  const std::uint64_t whole = body.size;
  const std::uint64_t half = whole / 2;
  switch (fault.kind) {
    case Kind::Status:
      response.status = fault.status;
      response.set_content(errorPage(fault.status), kPageType);
      return;
    // redirectBase is read here at response time rather than taken from the snapshot. plainPath
    // drops the fault prefix, so the redirect target answers without the fault.
    case Kind::Redirect: {
      std::string base;
      {
        std::lock_guard lock(mBehaviourMutex);
        base = mBehaviour.redirectBase;
      }
      response.set_redirect((base.empty() ? BaseUrl() : base) + plainPath, kFound);
      return;
    }
    case Kind::Login:
      response.status = kOk;
      response.set_content(kLoginPage, kPageType);
      return;
    // The whole body is read into memory and compressed, and the declared length is that of the
    // compressed bytes.
    case Kind::Gzip:
      response.set_header("Content-Encoding", "gzip");
      response.set_content(gzipped(body), contentType);
      return;
    case Kind::NoLength:
      sendWithoutLength(response, std::move(body), contentType);
      return;
    case Kind::Drop:
      sendWithLength(response, std::move(body), contentType, half, AfterCut::Close);
      return;
    case Kind::Stall:
      sendWithLength(response, std::move(body), contentType, half, AfterCut::WaitForStop);
      return;
    case Kind::Corrupt:
      sendWithLength(response, corrupted(std::move(body)), contentType, whole, AfterCut::Close);
      return;
    case Kind::None:
      // A cut at or beyond the body's end sends the whole body.
      if (cut && cut->afterBytes < whole) {
        sendWithLength(response, std::move(body), contentType, cut->afterBytes, cut->then);
      } else {
        sendWithLength(response, std::move(body), contentType, whole, AfterCut::Close);
      }
      return;
  }
}

// Declares the full length but sends only the first sent bytes. When the provider returns false,
// the transfer ends and the client gets fewer bytes than announced. With WaitForStop, the provider
// first blocks until Stop, holding the connection open.
void DemoUpdateServer::sendWithLength(httplib::Response& response, Body body, const std::string& contentType,
                                      std::uint64_t sent, AfterCut afterCut) {
  const std::uint64_t length = body.size;
  response.set_content_provider(
      length, contentType,
      [this, body = std::move(body), sent, afterCut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset >= sent) {
          if (afterCut == AfterCut::WaitForStop) waitForStop();
          return false;
        }
        // Each chunk stops at the cut point; an empty read ends the transfer the same way.
        std::string chunk = body.read(offset, static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, sent - offset)));
        return !chunk.empty() && sink.write(chunk.data(), chunk.size());
      });
}

// Neither a length nor chunks: the body ends where the connection does.
void DemoUpdateServer::sendWithoutLength(httplib::Response& response, Body body, const std::string& contentType) {
  response.set_content_provider(contentType, [body = std::move(body)](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= body.size) {
      // Reports the end once every byte has been handed over.
      sink.done();
      return true;
    }
    std::string chunk = body.read(offset, kChunk);
    return !chunk.empty() && sink.write(chunk.data(), chunk.size());
  });
}

// The same body with the byte in its middle changed.
DemoUpdateServer::Body DemoUpdateServer::corrupted(Body body) {
  // For a 1001-byte body, byte 500 is flipped. The test below uses absolute offsets, so the change
  // lands whatever the chunk boundaries, and only the chunk containing that byte is altered.
  const std::uint64_t changed = body.size / 2;
  body.read = [read = std::move(body.read), changed](std::uint64_t offset, std::size_t length) {
    std::string chunk = read(offset, length);
    if (changed >= offset && changed < offset + chunk.size()) chunk[changed - offset] ^= kCorruption;
    return chunk;
  };
  return body;
}

// The body from start on.
DemoUpdateServer::Body DemoUpdateServer::tail(Body body, std::uint64_t start) {
  // Shifts each read by start: with start 400, offset 0 reads byte 400 of the wrapped body.
  return Body{body.size - start, [read = std::move(body.read), start](std::uint64_t offset, std::size_t length) {
                return read(start + offset, length);
              }};
}

std::string DemoUpdateServer::gzipped(const Body& body) {
  const std::string plain = body.read(0, static_cast<std::size_t>(body.size));
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kGzipMemoryLevel, Z_DEFAULT_STRATEGY);
  // The output buffer is sized by deflateBound, so one deflate call with Z_FINISH can complete the
  // stream. The result is then trimmed to total_out.
  std::string packed(deflateBound(&stream, plain.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// The predicate also covers spurious wakeups and a Stop that happened before this call began
// waiting.
void DemoUpdateServer::waitForStop() {
  std::unique_lock lock(mStopMutex);
  mStopped.wait(lock, [this] { return mStopping; });
}

}  // namespace velmar::demo
