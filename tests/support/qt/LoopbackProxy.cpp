// The counting loopback proxy: parse the head, refuse or forward, pipe the answer back.
#include "support/qt/LoopbackProxy.h"

#include <QTcpSocket>
#include <QUrl>

namespace velmar::test {
namespace {

// The blank line that ends a request head.
constexpr const char* kHeaderEnd = "\r\n\r\n";
// Where a connection keeps the start of a request until its head is complete.
constexpr const char* kHeadProperty = "head";
constexpr const char* kLineEnd = "\r\n";
// A 407 with an empty body and Connection: close, so every refused request ends its connection and
// a retry comes on a new one.
constexpr const char* kRefusal =
    "HTTP/1.1 407 Proxy Authentication Required\r\n"
    "Proxy-Authenticate: Basic realm=\"Schulnetz\"\r\n"
    "Content-Length: 0\r\n"
    "Connection: close\r\n\r\n";

// Lines not forwarded: proxy headers, and Connection and Host, which forward writes itself.
bool isProxyHeader(const QByteArray& line) {
  const QByteArray lower = line.toLower();
  return lower.startsWith("proxy-") || lower.startsWith("connection:") || lower.startsWith("host:");
}

}  // namespace

LoopbackProxy::LoopbackProxy(quint16 upstreamPort) : mUpstreamPort(upstreamPort) {
  connect(&mListener, &QTcpServer::newConnection, this, &LoopbackProxy::accept);
  // Port 0 lets the system choose a free port; port() reports it.
  mListener.listen(QHostAddress::LocalHost, 0);
}

void LoopbackProxy::requireLogin(const std::string& user, const std::string& password) {
  // The exact form a client sends, "Basic " plus the base64 of user:password, compared byte for
  // byte in serve.
  mExpectedAuthorization = "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64();
}

void LoopbackProxy::accept() {
  // Takes every pending connection at each signal. Parenting to the proxy deletes open sockets
  // with it; closed ones are deleted once they disconnect.
  while (QTcpSocket* client = mListener.nextPendingConnection()) {
    client->setParent(this);
    connect(client, &QTcpSocket::readyRead, this, [this, client] { serve(client); });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
  }
}

// Waits for the whole head of the request, then refuses or forwards it.
void LoopbackProxy::serve(QTcpSocket* client) {
  // A partial head is kept on the socket itself as a property, so clients never share a buffer.
  QByteArray received = client->property(kHeadProperty).toByteArray() + client->readAll();
  if (!received.contains(kHeaderEnd)) {
    client->setProperty(kHeadProperty, received);
    return;
  }
  // One request per connection: later bytes on this socket are not parsed again.
  disconnect(client, &QTcpSocket::readyRead, this, nullptr);
  QList<QByteArray> lines = received.left(received.indexOf(kHeaderEnd)).split('\n');
  // Split on '\n' then trimmed, which also drops each '\r'.
  for (QByteArray& line : lines) line = line.trimmed();
  const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
  QByteArray authorization;
  for (const QByteArray& line : lines) {
    // If the header appears more than once, the last one counts.
    if (line.toLower().startsWith("proxy-authorization:")) authorization = line.mid(line.indexOf(':') + 1).trimmed();
  }
  // Without requireLogin every request is forwarded.
  if (!mExpectedAuthorization.isEmpty() && authorization != mExpectedAuthorization) {
    refuse(client);
    return;
  }
  forward(client, requestLine.value(1), lines);
}

void LoopbackProxy::refuse(QTcpSocket* client) {
  ++refusals;
  client->write(kRefusal);
  client->disconnectFromHost();
}

void LoopbackProxy::forward(QTcpSocket* client, const QByteArray& target, const QList<QByteArray>& headerLines) {
  // Recorded as received; the host and port it names play no part in where the request goes.
  forwarded.push_back(target.toStdString());
  const QUrl url(QString::fromLatin1(target));
  // Only the target's path is sent upstream, always as a GET.
  QByteArray request = "GET " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1" + kLineEnd;
  request += "Host: 127.0.0.1:" + QByteArray::number(mUpstreamPort) + kLineEnd;
  request += QByteArray("Connection: close") + kLineEnd;
  for (const QByteArray& line : headerLines) {
    if (!line.isEmpty() && !isProxyHeader(line)) request += line + kLineEnd;
  }
  request += kLineEnd;

  // Parented to the client, so it is deleted with it. The request is written once connected, each
  // answer chunk goes straight to the client, and the upstream closing closes the client too.
  auto* upstream = new QTcpSocket(client);
  connect(upstream, &QTcpSocket::connected, upstream, [upstream, request] { upstream->write(request); });
  connect(upstream, &QTcpSocket::readyRead, client, [upstream, client] { client->write(upstream->readAll()); });
  connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
  upstream->connectToHost(QHostAddress::LocalHost, mUpstreamPort);
}

}  // namespace velmar::test
