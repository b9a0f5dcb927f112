// The system's proxy and the in-memory proxy login of the update checker.
#pragma once

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkProxy;

namespace velmar {

// The system's proxy for the update checker's network objects, and the login
// a proxy asks for (407): asked through Dialogs, kept in memory for the
// running program only, never written anywhere.
class ProxyLogin {
 public:
  // Makes Qt use the system's proxy configuration (on Linux http_proxy,
  // https_proxy and no_proxy) and answers network's proxy logins.
  static void Attach(QNetworkAccessManager* network);
  // Forgets the logins given in this run.
  static void Forget();

 private:
  static void answer(const QNetworkProxy& proxy, QAuthenticator* authenticator);
};

}  // namespace velmar
