/*
 * Shared fixture for the application tests. Each test gets a scratch folder with an "app" folder
 * registered as the application folder, globals reset on entry and exit, and scripted dialogs that
 * record requests and messages instead of showing anything. The helpers read and write the
 * settings file in that folder and list the folder's entries. The three message constants are the
 * exact texts that the tests compare recorded dialog messages against.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppFolder.h"
#include "app/Module1.h"
#include "support/FolderItemTestSupport.h"
#include "support/qt/ScriptedDialogs.h"

namespace velmar::test {

inline const std::string kDownloadsProtected =
    "Es besteht ein Schreibschutz für den Downloadordner. Das Programm kann so nicht arbeiten.";
// Differs from kDownloadsProtected only by the hyphen; the tests expect it for a folder the user
// picked, and the other text for a stored or default folder.
inline const std::string kChosenDownloadsProtected =
    "Es besteht ein Schreibschutz für den Download-Ordner. Das Programm kann so nicht arbeiten.";
inline const std::string kProgramFolderProtected =
    "Es besteht ein Schreibschutz für den Programmordner. Das Programm kann so nicht arbeiten.";

// An application folder "app" in a scratch folder, fresh globals and
// scripted dialogs for every test.
class AppShellTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    mApp = makeFolder("app");
    AppFolder::set(mApp);
    Module1::initGlobals();
  }

  // Globals and the application folder are cleared before the scratch folder goes, so no later
  // test keeps paths into a deleted folder.
  void TearDown() override {
    Module1::initGlobals();
    AppFolder::set("");
    ScratchFolderTest::TearDown();
  }

  std::string prefsPath() const { return mApp + "/InstallVlm.pref"; }
  // Binary mode writes CR and CR LF exactly as the test text gives them.
  void writePrefs(const std::string& text) const { std::ofstream(prefsPath(), std::ios::binary) << text; }
  std::string prefs() const { return contents(prefsPath()); }

  // The names in the application folder, to find leftovers of a failed save.
  std::vector<std::string> appFolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mApp))
      names.push_back(entry.path().filename());
    // Sorting makes the comparison independent of directory iteration order.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string mApp;
  ScriptedDialogs mDialogs;
};

}  // namespace velmar::test
