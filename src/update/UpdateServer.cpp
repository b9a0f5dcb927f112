// The update server's base URL: the build's default, --update-server and $VELMAR_UPDATE_SERVER.
#include "update/UpdateServer.h"

#include <QString>

#include "app/StartOption.h"

namespace velmar {
namespace {

// The server's base address: the build's default until set.
std::string& stored() {
  static std::string url = UpdateServer::buildDefault();
  return url;
}

}  // namespace

std::string UpdateServer::resolve(const std::vector<std::string>& arguments) {
  return StartOption(arguments, kOption, kVariable, buildDefault());
}

std::string UpdateServer::buildDefault() { return VELMAR_UPDATE_SERVER_DEFAULT; }

void UpdateServer::set(const std::string& baseUrl) { stored() = baseUrl; }

const std::string& UpdateServer::baseUrl() { return stored(); }

QUrl UpdateServer::indexUrl() {
  QString base = QString::fromStdString(stored());
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return QUrl(base + QLatin1String(kIndexPath));
}

}  // namespace velmar
