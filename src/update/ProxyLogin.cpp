// The proxy login: asked once, kept in memory for the run.
#include "update/ProxyLogin.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <map>
#include <string>

#include "platform/qt/Dialogs.h"

namespace velmar {
namespace {

// Logins by proxy server ("host:port").
std::map<std::string, Login>& logins() {
  static std::map<std::string, Login> given;
  return given;
}

bool holds(const QAuthenticator& authenticator, const Login& login) {
  return authenticator.user().toStdString() == login.user && authenticator.password().toStdString() == login.password;
}

}  // namespace

void ProxyLogin::Attach(QNetworkAccessManager* network) {
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QObject::connect(network, &QNetworkAccessManager::proxyAuthenticationRequired, network, &ProxyLogin::answer);
}

void ProxyLogin::Forget() { logins().clear(); }

void ProxyLogin::answer(const QNetworkProxy& proxy, QAuthenticator* authenticator) {
  const std::string server = proxy.hostName().toStdString() + ":" + std::to_string(proxy.port());
  const auto known = logins().find(server);
  // A login given earlier in this run is tried first; Qt asks again, with it
  // filled in, when the proxy refuses it.
  if (known != logins().end() && !holds(*authenticator, known->second)) {
    authenticator->setUser(QString::fromStdString(known->second.user));
    authenticator->setPassword(QString::fromStdString(known->second.password));
    return;
  }
  const std::string lastUser = known != logins().end() ? known->second.user : std::string();
  const std::optional<Login> login =
      Dialogs::current().askProxyLogin(server, authenticator->realm().toStdString(), lastUser);
  // Without a login Qt ends the request with the proxy's 407.
  if (!login) return;
  logins()[server] = *login;
  authenticator->setUser(QString::fromStdString(login->user));
  authenticator->setPassword(QString::fromStdString(login->password));
}

}  // namespace velmar
