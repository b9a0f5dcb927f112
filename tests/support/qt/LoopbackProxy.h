// A counting HTTP proxy on loopback for the download tests.
#pragma once

#include <QObject>
#include <QTcpServer>
#include <string>
#include <vector>

class QTcpSocket;

namespace velmar::test {

// A plain HTTP proxy on 127.0.0.1 for one test: it takes requests in the
// absolute form a client sends to a proxy, forwards each to one loopback
// server whatever host it names, and counts them. It can ask for a login
// (407) first, as school proxies do.
class LoopbackProxy : public QObject {
  Q_OBJECT

 public:
  explicit LoopbackProxy(quint16 upstreamPort);

  quint16 port() const { return mListener.serverPort(); }
  // From now on a request without this login is answered with 407.
  void requireLogin(const std::string& user, const std::string& password);

  // The request targets forwarded, as received ("http://host:port/path").
  std::vector<std::string> forwarded;
  // Requests answered with 407.
  int refusals = 0;

 private:
  void accept();
  void serve(QTcpSocket* client);
  void refuse(QTcpSocket* client);
  void forward(QTcpSocket* client, const QByteArray& target, const QList<QByteArray>& headerLines);

  QTcpServer mListener;
  quint16 mUpstreamPort;
  QByteArray mExpectedAuthorization;  // empty: no login asked
};

}  // namespace velmar::test
