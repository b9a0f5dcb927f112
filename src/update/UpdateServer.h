#pragma once

#include <QUrl>
#include <string>
#include <vector>

namespace velmar {

// The maker's update server: a base URL (http or https, perhaps with a path)
// under which the update index lies. The build gives a default; the demo and
// tests point it elsewhere.
class UpdateServer {
 public:
  static constexpr const char* kOption = "--update-server";
  static constexpr const char* kVariable = "VELMAR_UPDATE_SERVER";
  // Where the index lies below the base URL.
  static constexpr const char* kIndexPath = "/autoupdate/index.txt";

  // "--update-server URL" among the arguments, else $VELMAR_UPDATE_SERVER,
  // else the build's default.
  static std::string resolve(const std::vector<std::string>& arguments);
  static std::string buildDefault();

  static void set(const std::string& baseUrl);
  static const std::string& baseUrl();
  // The base URL with the index path appended, one slash between them.
  static QUrl indexUrl();
};

}  // namespace velmar
