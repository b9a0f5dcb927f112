// Tests of where the update server is: start option, environment, build default, and the index below it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "update/UpdateServer.h"

namespace velmar::test {
namespace {

// The server comes from --update-server first, then from the variable, then from the build
// default. An empty variable counts as unset. An option with no value following it is ignored; in
// that case the variable is unset too, so the default applies.
TEST(UpdateServerTest, OptionThenVariableThenBuildDefault) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* variable;  // nullptr: unset
    std::string expected;
  };
  const Case cases[] = {
      {"option", {"velmar-install", "--update-server", "http://127.0.0.1:8080"}, "https://var", "http://127.0.0.1:8080"},
      {"variable", {"velmar-install"}, "https://updates.test/base", "https://updates.test/base"},
      {"empty variable ignored", {"velmar-install"}, "", UpdateServer::buildDefault()},
      {"option without a value", {"velmar-install", "--update-server"}, nullptr, UpdateServer::buildDefault()},
  };
  // The value is copied into a std::string because setenv may overwrite the storage getenv pointed
  // to.
  const char* saved = std::getenv(UpdateServer::kVariable);
  const std::string savedValue = saved != nullptr ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The variable is set or removed for every case, so no case inherits the previous case's
    // value.
    if (c.variable != nullptr) {
      ::setenv(UpdateServer::kVariable, c.variable, 1);
    } else {
      ::unsetenv(UpdateServer::kVariable);
    }
    EXPECT_EQ(UpdateServer::resolve(c.arguments), c.expected);
  }
  // The variable is put back as it was before the test, including unset.
  if (saved != nullptr) {
    ::setenv(UpdateServer::kVariable, savedValue.c_str(), 1);
  } else {
    ::unsetenv(UpdateServer::kVariable);
  }
}

// indexUrl appends "autoupdate/index.txt" to the base. A trailing slash on the base does not
// double the slash, and a path already in the base is kept in front.
TEST(UpdateServerTest, IndexLiesBelowTheBaseUrl) {
  struct Case {
    const char* base;
    const char* index;
  };
  const Case cases[] = {
      {"http://updates.test", "http://updates.test/autoupdate/index.txt"},
      {"http://updates.test/", "http://updates.test/autoupdate/index.txt"},
      {"https://127.0.0.1:8443/fault/index/500/", "https://127.0.0.1:8443/fault/index/500/autoupdate/index.txt"},
  };
  // set changes process-wide state, so the base is saved here and restored after the loop.
  const std::string saved = UpdateServer::baseUrl();
  for (const Case& c : cases) {
    UpdateServer::set(c.base);
    EXPECT_EQ(UpdateServer::indexUrl().toString().toStdString(), c.index) << c.base;
  }
  UpdateServer::set(saved);
}

}  // namespace
}  // namespace velmar::test
