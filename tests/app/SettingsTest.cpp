// Tests of the settings file: first start, reading, writing, the Downloads folder rules, write protection.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "app/App.h"
#include "app/AppTestSupport.h"

namespace velmar::test {
namespace {

using namespace Module1;

// The exact text a save writes: six "#Key value" lines in a fixed order, each key followed by a
// blank even when its value is empty, so sixLines("/d") begins with "#Download /d\n#Velmar \n".
std::string sixLines(const std::string& download, const std::string& velmar = "") {
  return "#Download " + download + "\n#Velmar " + velmar + "\n#Quindel \n#Lomes \n#Fennick \n#Sarvik \n";
}

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

using SettingsTest = AppShellTest;

// Without a settings file the first open creates app/Downloads, stores its path and writes all six
// lines.
TEST_F(SettingsTest, FirstStartCreatesDownloadsBesideTheAppAndWritesTheSixLines) {
  App app;
  app.Event_Open();

  std::string downloads = mApp + "/Downloads";
  EXPECT_TRUE(std::filesystem::is_directory(downloads));
  EXPECT_EQ(DownloadPfad, downloads);
  EXPECT_EQ(AppPfad, mApp);
  EXPECT_EQ(prefs(), sixLines(downloads));
  EXPECT_TRUE(downfolder.IsNull()) << "the first load stores the path only";

  // Start-up loads twice: the second load settles downfolder on the stored folder.
  app.Event_Open();
  EXPECT_EQ(downfolder.AbsolutePath(), downloads);
  EXPECT_TRUE(mDialogs.calls.empty());
}

// expected pairs a global with its value after the load; directives is the number of directive
// lines that count.
struct ParseCase {
  const char* name;
  std::string text;  // "$ROOT" stands for the scratch folder
  std::vector<std::pair<std::string*, std::string>> expected;
  std::size_t directives;
};

// Keys match in any case and the last one wins; a key counts only when a blank follows it; a line
// without "#" is glued onto the previous value; a leading such line is dropped; CR, CR LF, LF and
// end of file all end a line.
TEST_F(SettingsTest, DirectivesFillTheGlobals) {
  const ParseCase cases[] = {
      {"last wins, key in any case",
       "#download $ROOT/a\n#DOWNLOAD $ROOT/b\n",
       {{&DownloadPfad, "$ROOT/b"}},
       2},
      {"value with blanks",
       "#Velmar /Programme/Velmar 2016/neu\n",
       {{&VelmarPfad, "/Programme/Velmar 2016/neu"}},
       1},
      {"key without blank ignored", "#Velmar\n", {{&VelmarPfad, "/vorher"}}, 0},
      {"key with blank sets empty", "#Velmar \n", {{&VelmarPfad, ""}}, 1},
      {"continuation glued, empty line changes nothing",
       "#Velmar /Pro\ngramme\n\n#Lomes /L\n",
       {{&VelmarPfad, "/Programme"}, {&LomesPfad, "/L"}},
       2},
      {"first line without # ignored", "Kopfzeile\n#Quindel /Q\n", {{&QuindelPfad, "/Q"}}, 1},
      {"CR, CR LF, LF and none",
       "#Velmar /V\r#Quindel /Q\r\n#Lomes /L\n#Fennick /F",
       {{&VelmarPfad, "/V"}, {&QuindelPfad, "/Q"}, {&LomesPfad, "/L"}, {&FennickPfad, "/F"}},
       4},
      {"unknown key ignored, missing keys unchanged",
       "#Sonstwo /x\n#Sarvik /S\n",
       {{&SarvikPfad, "/S"}, {&VelmarPfad, "/vorher"}},
       2},
  };
  // Both download folders exist, so the load keeps them instead of switching to app/Downloads as
  // it does for a missing folder.
  makeFolder("a");
  makeFolder("b");
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for every row, otherwise values from earlier rows would pass for parsed ones;
    // VelmarPfad is then set to "/vorher" to tell "unchanged" from "cleared".
    Module1::initGlobals();
    VelmarPfad = "/vorher";
    std::string text = c.text;
    replaceAll(text, "$ROOT", mRoot);
    writePrefs(text);

    loadPrefs();

    for (const auto& [global, value] : c.expected) {
      std::string expected = value;
      replaceAll(expected, "$ROOT", mRoot);
      EXPECT_EQ(*global, expected);
    }
    // gDirectives holds one entry more than the directives counted: two "#download" lines give a
    // size of 3.
    EXPECT_EQ(gDirectives.size(), c.directives + 1);
  }
}

// Each successful call appends to gDirectives, and a leading continuation line in the second file
// extends the first file's last directive: "/eins" plus "/zwei". Names are stored lower case, and
// entry 0 is the extra entry.
TEST_F(SettingsTest, ParsesAppendAndALaterParseContinuesTheLastDirective) {
  writePrefs("#VELMAR /eins\n");
  std::string second = makeFile("second.pref", "/zwei\n#Lomes /L\n");

  EXPECT_FALSE(extractDirectives(FolderItem()));
  EXPECT_FALSE(extractDirectives(FolderItem(mRoot + "/missing.pref")));
  EXPECT_FALSE(extractDirectives(FolderItem(mRoot))) << "a folder is no text file";
  ASSERT_TRUE(extractDirectives(FolderItem(prefsPath())));
  ASSERT_TRUE(extractDirectives(FolderItem(second)));

  ASSERT_EQ(gDirectives.size(), 3u);
  EXPECT_EQ(gDirectives[1].name, "velmar");
  EXPECT_EQ(gDirectives[1].text, "/eins/zwei");
  EXPECT_EQ(gDirectives[2].name, "lomes");
}

// A stored folder that no longer exists is replaced by app/Downloads, which is created, and the
// file is rewritten with the other values kept.
TEST_F(SettingsTest, MissingDownloadsFolderIsReplacedByTheOneBesideTheApp) {
  writePrefs(sixLines(mRoot + "/weg", "/Programme/Velmar"));

  loadPrefs();

  std::string downloads = mApp + "/Downloads";
  EXPECT_EQ(DownloadPfad, downloads);
  EXPECT_TRUE(std::filesystem::is_directory(downloads));
  EXPECT_EQ(prefs(), sixLines(downloads, "/Programme/Velmar"));
  EXPECT_EQ(downfolder.AbsolutePath(), mRoot + "/weg") << "the old item stays until the next load";
  EXPECT_TRUE(mDialogs.calls.empty());
}

// A locked stored folder is reported once, yet it stays both the stored path and downfolder.
TEST_F(SettingsTest, WriteProtectedStoredDownloadsFolderIsReportedAndKept) {
  std::string stored = makeFolder("Ablage/Downloads");
  writePrefs(sixLines(stored));
  lock(stored);

  loadPrefs();

  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{kDownloadsProtected});
  EXPECT_EQ(DownloadPfad, stored);
  EXPECT_EQ(downfolder.AbsolutePath(), stored);
}

// A locked default folder is reported, and its path is still written to the file.
TEST_F(SettingsTest, WriteProtectedDefaultDownloadsFolderIsReportedAndStored) {
  std::string downloads = makeFolder("app/Downloads");
  lock(downloads);

  loadPrefs();

  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{kDownloadsProtected});
  EXPECT_EQ(DownloadPfad, downloads);
  EXPECT_EQ(prefs(), sixLines(downloads));
}

// Blanks inside paths and empty values survive a save followed by a load.
TEST_F(SettingsTest, SavedSettingsReadBackInTheWrittenOrder) {
  std::string downloads = makeFolder("Mein Ordner/Downloads");
  DownloadPfad = downloads;
  VelmarPfad = "/Programme/Velmar 2016";
  QuindelPfad = "/Q";
  LomesPfad = "/L";
  FennickPfad = "";
  SarvikPfad = "/S";

  prefspeichern();

  EXPECT_EQ(prefs(), "#Download " + downloads +
                         "\n#Velmar /Programme/Velmar 2016\n#Quindel /Q\n#Lomes /L\n#Fennick \n#Sarvik /S\n");
  Module1::initGlobals();
  loadPrefs();
  EXPECT_EQ(DownloadPfad, downloads);
  EXPECT_EQ(VelmarPfad, "/Programme/Velmar 2016");
  EXPECT_EQ(SarvikPfad, "/S");
  EXPECT_EQ(FennickPfad, "");
}

// A write that stops half-way, as on a full disk: the file size limit makes
// write() fail with EFBIG once the new file passes it.
TEST_F(SettingsTest, FailedWriteLeavesTheOldSettingsWhole) {
  std::string old = sixLines("/alt", "/Programme/Velmar");
  writePrefs(old);
  // "#Download /neu/" plus 200 characters exceeds the 64-byte limit set below, so the write stops
  // part-way.
  DownloadPfad = "/neu/" + std::string(200, 'x');

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ keeps the process alive when the limit is exceeded; the write then fails
  // instead.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  prefspeichern();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(prefs(), old);
  // No temporary or partial file is left beside the settings file.
  EXPECT_EQ(appFolderNames(), std::vector<std::string>{"InstallVlm.pref"});
  EXPECT_TRUE(mDialogs.calls.empty()) << "a failed save is not reported";
}

// A locked application folder is reported, the old file stays as it was, and no extra file
// appears.
TEST_F(SettingsTest, WriteProtectedAppFolderIsReportedAndKeepsTheOldFile) {
  std::string old = sixLines("/alt");
  writePrefs(old);
  DownloadPfad = "/neu";
  lock(mApp);

  prefspeichern();

  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{kProgramFolderProtected});
  EXPECT_EQ(prefs(), old);
  EXPECT_EQ(appFolderNames(), std::vector<std::string>{"InstallVlm.pref"});
}

}  // namespace
}  // namespace velmar::test
