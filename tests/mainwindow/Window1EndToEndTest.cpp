// The whole flow in the real main window against the demo update server: laden, Extrahieren, Installieren, übertragen.
#include "mainwindow/Window1StepsTestSupport.h"
#include "support/qt/LoopbackUpdateServer.h"

namespace velmar::test {
namespace {

class Window1EndToEndTest : public Window1StepsTest {
 protected:
  // The served archive unpacked by Info-ZIP unzip, so what we install is
  // compared with a reading that is not our own. unzip leaves the AppleDouble
  // companions under "__MACOSX"; we keep the Mac data in the same "._"
  // files beside their items, so both trees are laid over each other.
  std::map<std::string, std::string> servedProgramFiles(const LoopbackUpdateServer& server) {
    const std::string archive = path("served.zip");
    std::ofstream(archive, std::ios::binary) << server.archiveBytes("VelmarMac.zip");
    const std::string reference = makeFolder("reference");
    const testing::ToolResult unzipped = testing::runTool("unzip -q '" + archive + "' -d '" + reference + "'");
    EXPECT_EQ(unzipped.status, 0) << unzipped.output;
    std::map<std::string, std::string> files = contentsBelow(reference + "/VelmarMac");
    files.merge(contentsBelow(reference + "/__MACOSX/VelmarMac"));
    return files;
  }
};

TEST_F(Window1EndToEndTest, LadenExtrahierenInstallierenUebertragenLeaveTheServedProgramInstalled) {
  LoopbackUpdateServer server(path("server"));
  Window1& window = makeWindow();
  window.Event_Open();
  Prgr(window, 0)->click();
  mDialogs.messages.clear();

  mDialogs.dialogAnswers.push_back(DialogButton::Action);
  click(window, "DownloadOstu1");
  ASSERT_TRUE(waitUntil([this] { return !mDialogs.messages.empty(); }));
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Download erfolgreich."});

  // A single top folder: extracted without a question.
  mDialogs.messages.clear();
  mDialogs.dialogRequests.clear();
  click(window, "Entpacken");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Erfolgreich extrahiert."});
  EXPECT_TRUE(mDialogs.dialogRequests.empty());

  mDialogs.messages.clear();
  click(window, "Installiere");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"VelmarMac.app, AnlVelmar.pdf erfolgreich installiert."});

  mDialogs.messages.clear();
  selectInDownloads(window, {"VelmarMac", "Bausteine"});
  click(window, "Installiere1");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Bausteine erfolgreich kopiert."});

  // The bundle, the manual and the building blocks, byte for byte; the
  // holiday list stays in Downloads, and nothing else reaches the program folder.
  std::map<std::string, std::string> expected = servedProgramFiles(server);
  ASSERT_EQ(expected.erase("Ferien.txt"), 1u);
  ASSERT_EQ(expected.erase("._Ferien.txt"), 1u);
  ASSERT_EQ(expected.count("._VelmarMac.app"), 1u) << "the bundle's Mac data";
  ASSERT_EQ(expected.count("VelmarMac.app/Contents/MacOS/VelmarMac"), 1u);
  ASSERT_EQ(expected.count("Bausteine/Baustein 1.txt"), 1u);
  EXPECT_EQ(contentsBelow(Module1::VelmarPfad), expected);
  closeAllWindows();
}

}  // namespace
}  // namespace velmar::test
