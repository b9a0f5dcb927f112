// Tests of where the installer's own folder is: start option, environment, executable folder, Mac bundle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/AppFolder.h"

namespace velmar::test {
namespace {

// One row of resolve's precedence: arguments, the variable's value (nullptr removes it) and the
// folder expected.
struct FolderCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* variable;  // nullptr: unset
  std::string expected;  // relative: from the working folder
};

// Precedence is option, then a non-empty variable, then the executable folder; "--app-dir" without
// a value counts as absent, and a relative option is taken from the working folder and normalised
// ("demo/../app" gives "<cwd>/app").
TEST(AppFolderTest, OptionThenVariableThenExecutableFolder) {
  const FolderCase cases[] = {
      {"option", {"velmar-install", "--app-dir", "/opt/demo"}, nullptr, "/opt/demo"},
      {"option before variable", {"velmar-install", "--app-dir", "/opt/demo"}, "/var/demo", "/opt/demo"},
      {"variable", {"velmar-install"}, "/var/demo", "/var/demo"},
      {"empty variable ignored", {"velmar-install"}, "", "/usr/lib/velmar"},
      {"executable folder", {"velmar-install", "--app-dir"}, nullptr, "/usr/lib/velmar"},
      {"relative option", {"velmar-install", "--app-dir", "demo/../app"}, nullptr, "app"},
  };
  // Copied at once because the string getenv points to may change once setenv or unsetenv run; the
  // variable is restored after the loop so later tests see the process environment unchanged.
  const char* saved = std::getenv(AppFolder::kVariable);
  std::string savedValue = saved != nullptr ? saved : "";
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.variable != nullptr) {
      ::setenv(AppFolder::kVariable, c.variable, 1);
    } else {
      ::unsetenv(AppFolder::kVariable);
    }
    // Appending an absolute path replaces the left side, so "/opt/demo" stays as it is and only
    // relative rows gain the working folder.
    std::string expected = (std::filesystem::current_path() / c.expected).lexically_normal().string();
    EXPECT_EQ(AppFolder::resolve(c.arguments, "/usr/lib/velmar"), expected);
  }
  if (saved != nullptr) {
    ::setenv(AppFolder::kVariable, savedValue.c_str(), 1);
  } else {
    ::unsetenv(AppFolder::kVariable);
  }
}

// Only a path ending in "X.app/Contents/MacOS", with or without a trailing slash, maps to the
// folder holding the bundle; "Contents/MacOS" without ".app", or ".app" followed by "Resources",
// is left unchanged.
TEST(AppFolderTest, AMacBundleLivesInTheFolderThatHoldsIt) {
  const struct {
    const char* executableFolder;
    const char* expected;
  } cases[] = {
      {"/Applications/Velmar/Velmar Install.app/Contents/MacOS", "/Applications/Velmar"},
      {"/Applications/Velmar/Velmar Install.app/Contents/MacOS/", "/Applications/Velmar"},
      {"/usr/lib/velmar", "/usr/lib/velmar"},
      {"/opt/Contents/MacOS", "/opt/Contents/MacOS"},                  // not inside a bundle
      {"/opt/Velmar.app/Resources/MacOS", "/opt/Velmar.app/Resources/MacOS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executableFolder);
    EXPECT_EQ(AppFolder::holdingFolder(c.executableFolder).string(), c.expected);
  }
  const char* saved = std::getenv(AppFolder::kVariable);
  std::string savedValue = saved != nullptr ? saved : "";
  ::unsetenv(AppFolder::kVariable);
  // With neither option nor variable, resolve applies the bundle rule to the executable folder:
  // "/Apps/Velmar Install.app/Contents/MacOS" gives "/Apps".
  EXPECT_EQ(AppFolder::resolve({"velmar-install"}, "/Apps/Velmar Install.app/Contents/MacOS"), "/Apps");
  // When the variable was unset at the start it stays unset, because it was removed above.
  if (saved != nullptr) ::setenv(AppFolder::kVariable, savedValue.c_str(), 1);
}

}  // namespace
}  // namespace velmar::test
