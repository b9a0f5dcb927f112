// Tests of "Installieren": new and replaced program folders, failures and cancelling that keep the old program.
#include <sys/stat.h>

#include <QPlainTextEdit>
#include <fstream>

#include "mainwindow/Window1StepsTestSupport.h"

namespace velmar::test {
namespace {

// One platform layout: the extracted folder's name, its files, and the exact success message an
// install must report.
struct VariantCase {
  PlatformVariant variant;
  const char* extracted;              // the extracted folder in Downloads
  std::vector<const char*> newFiles;  // inside it, the manual last
  const char* installed;
};

// Mac is index 0 and Windows is index 1. The fault test picks its entry by that index. The Windows
// layout adds a library folder, so its message names three items.
const VariantCase kVariants[] = {
    {PlatformVariant::Mac,
     "VelmarMac",
     {"VelmarMac.app/Contents/MacOS/VelmarMac", "VelmarMac.app/Contents/Info.plist", "AnlVelmar.pdf"},
     "VelmarMac.app, AnlVelmar.pdf erfolgreich installiert."},
    {PlatformVariant::Windows,
     "Velmar",
     {"Velmar.exe", "Velmar Libs/core.dll", "Velmar Libs/ui.dll", "AnlVelmar.pdf"},
     "Velmar.exe, Velmar Libs, AnlVelmar.pdf erfolgreich installiert."},
};

class Window1InstallTest : public Window1StepsTest {
 protected:
  // VelmarPfad is read on every call, so reassigning it, as the fault test does, moves every
  // helper to the new folder.
  std::string program() const { return Module1::VelmarPfad; }

  // The new version in the extracted folder: each file holds "new " and its name.
  void extractNew(const VariantCase& c) const {
    for (const char* file : c.newFiles) {
      // Paths are relative to the test root. For example, "Velmar Libs/core.dll" becomes
      // "app/Downloads/Velmar/Velmar Libs/core.dll", its folder is made first, and it holds "new
      // Velmar Libs/core.dll".
      const std::string relative = std::string("app/Downloads/") + c.extracted + "/" + file;
      makeFolder(std::filesystem::path(relative).parent_path());
      makeFile(relative, std::string("new ") + file);
    }
  }

  // An old version in the program folder; each folder in it holds a file the new one lacks.
  void installOld(const VariantCase& c) const {
    namespace fs = std::filesystem;
    for (const char* file : c.newFiles) {
      const fs::path old = fs::path(program()) / file;
      fs::create_directories(old.parent_path());
      std::ofstream(old, std::ios::binary) << "old " << file;
      const std::string relative(file);
      // Only a file inside a subfolder adds old-only.txt to its first folder. For example,
      // "VelmarMac.app/Contents/MacOS/VelmarMac" writes "VelmarMac.app/old-only.txt", and the next
      // bundle file rewrites the same file. AnlVelmar.pdf adds nothing. This leftover is what
      // shows that a replace is whole rather than merged.
      if (relative.find('/') != std::string::npos) {
        std::ofstream(fs::path(program()) / relative.substr(0, relative.find('/')) / "old-only.txt") << "old";
      }
    }
  }

  // What an install should leave: the new files, under the program folder.
  std::map<std::string, std::string> expectedNew(const VariantCase& c) const {
    // Read back after extractNew, keyed by relative path. An install matches only when the program
    // folder holds exactly these files with these bytes.
    return contentsBelow(mDownloads + "/" + c.extracted);
  }
};

TEST_F(Window1InstallTest, InstallsIntoANewProgramFolderOnEitherVariant) {
  for (const VariantCase& c : kVariants) {
    SCOPED_TRACE(variantName(c.variant));
    // The program folder is cleared so the Windows pass does not see the Mac install. Downloads
    // keeps both extracted folders, but only this variant's folder is compared.
    std::filesystem::remove_all(program());
    mDialogs.messages.clear();
    extractNew(c);
    Window1& window = windowWith(0, c.variant);
    click(window, "Installiere");
    EXPECT_EQ(mDialogs.messages, std::vector<std::string>{c.installed});
    EXPECT_EQ(contentsBelow(program()), expectedNew(c));
  }
}

// Equality with expectedNew also means that no old-only.txt survived.
TEST_F(Window1InstallTest, ANewVersionReplacesTheOldOneWhole) {
  for (const VariantCase& c : kVariants) {
    SCOPED_TRACE(variantName(c.variant));
    std::filesystem::remove_all(program());
    mDialogs.messages.clear();
    extractNew(c);
    installOld(c);
    Window1& window = windowWith(0, c.variant);
    click(window, "Installiere");
    EXPECT_EQ(mDialogs.messages, std::vector<std::string>{c.installed});
    // Nothing of the old version stays, nor any temporary copy.
    EXPECT_EQ(contentsBelow(program()), expectedNew(c));
  }
}

TEST_F(Window1InstallTest, AnOldItemThatIsALinkIsReplacedButWhatItPointsToStays) {
  extractNew(kVariants[0]);
  makeFolder("elsewhere");
  makeFile("elsewhere/precious.txt", "keep me");
  makeFolder("Programme/Velmar");
  // The old bundle is a link to a folder outside the program folder. The install must remove the
  // link itself and must not touch its contents.
  std::filesystem::create_directory_symlink(path("elsewhere"), program() + "/VelmarMac.app");
  Window1& window = windowWith(0);
  click(window, "Installiere");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{kVariants[0].installed});
  EXPECT_EQ(contentsBelow(program()), expectedNew(kVariants[0]));
  EXPECT_EQ(contentsBelow(path("elsewhere")), (std::map<std::string, std::string>{{"precious.txt", "keep me"}}));
}

// AnlVelmarMac.pdf sits beside AnlVelmar.pdf as a decoy. The manual looked for is AnlVelmar.pdf,
// and the decoy must not be installed.
TEST_F(Window1InstallTest, TheManualNameDropsOnlyAFinalMac) {
  extractNew(kVariants[0]);
  makeFile("app/Downloads/VelmarMac/AnlVelmarMac.pdf", "not this one");
  Window1& window = windowWith(0);
  window.install("VelmarMac");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"VelmarMac.app, AnlVelmar.pdf erfolgreich installiert."});
  EXPECT_FALSE(exists(program() + "/AnlVelmarMac.pdf"));

  // Without the manual the bundle alone is installed.
  mDialogs.messages.clear();
  std::filesystem::remove(mDownloads + "/VelmarMac/AnlVelmar.pdf");
  // Called with "Velmar", the manual sought is again AnlVelmar.pdf, which has just been removed.
  // The message therefore names only the bundle.
  window.install("Velmar");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"VelmarMac.app erfolgreich installiert."});
}

// inject runs after the old version is installed and before the window exists. messages lists the
// dialogs expected, in their order.
struct FaultCase {
  const char* name;
  PlatformVariant variant;
  std::function<void()> inject;
  std::vector<std::string> messages;
};

// Each fault comes after some of the new files were copied, or where the old
// item must be moved; the old program must survive every one unchanged.
TEST_F(Window1InstallTest, AFailureAnywhereLeavesTheOldProgramAsItWas) {
  // mkfifo puts a named pipe among the new files, which the copy cannot handle like a regular
  // file. lock makes an old item resist change.
  const std::vector<FaultCase> cases = {
      {"an uncopyable file in the new bundle",
       PlatformVariant::Mac,
       [this] { ASSERT_EQ(::mkfifo((mDownloads + "/VelmarMac/VelmarMac.app/Contents/pipe").c_str(), 0644), 0); },
       {"Fehler"}},
      {"an uncopyable file in the library folder, after the program file",
       PlatformVariant::Windows,
       [this] { ASSERT_EQ(::mkfifo((mDownloads + "/Velmar/Velmar Libs/pipe").c_str(), 0644), 0); },
       {"Fehler"}},
      {"an immutable program folder", PlatformVariant::Mac, [this] { lock(program()); }, {"Fehler"}},
      {"a locked old manual, after the bundle moved in",
       PlatformVariant::Mac,
       [this] { lock(program() + "/AnlVelmar.pdf"); },
       {"Löschen nicht möglich.", "Fehler"}},
  };
  int folder = 0;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const VariantCase& variant = kVariants[c.variant == PlatformVariant::Mac ? 0 : 1];
    // A program folder per case, as a locked one cannot be cleared.
    Module1::VelmarPfad = makeFolder("Programme" + std::to_string(++folder)) + "/Velmar";
    // Downloads is cleared so that a pipe or extracted folder left by the previous case is gone.
    std::filesystem::remove_all(mDownloads);
    extractNew(variant);
    installOld(variant);
    c.inject();
    // The snapshot is taken after the fault is injected, so a locked old manual belongs to the
    // state that must survive.
    const auto before = contentsBelow(program());
    mDialogs.messages.clear();

    Window1& window = windowWith(0, c.variant);
    click(window, "Installiere");
    EXPECT_EQ(mDialogs.messages, c.messages);
    EXPECT_EQ(contentsBelow(program()), before);
  }
}

// The lock sits on a file that only the old bundle has, so the new version can move in while the
// old one cannot be fully deleted.
TEST_F(Window1InstallTest, AnOldFileThatCannotBeDeletedIsToldAfterTheNewVersionIsIn) {
  extractNew(kVariants[0]);
  installOld(kVariants[0]);
  lock(program() + "/VelmarMac.app/old-only.txt");
  Window1& window = windowWith(0);
  click(window, "Installiere");

  EXPECT_EQ(mDialogs.messages, (std::vector<std::string>{"Löschen nicht möglich.",
                                                         "VelmarMac.app, AnlVelmar.pdf erfolgreich installiert."}));
  // The installed bundle matches the new one exactly, so the undeletable old file is not inside
  // it.
  EXPECT_EQ(contentsBelow(program() + "/VelmarMac.app"), contentsBelow(mDownloads + "/VelmarMac/VelmarMac.app"));
}

TEST_F(Window1InstallTest, CancellingTheCopyLeavesTheOldProgram) {
  extractNew(kVariants[0]);
  installOld(kVariants[0]);
  const auto before = contentsBelow(program());
  Window1& window = windowWith(0);
  // The cancel is arranged before the click because the progress window appears and is answered
  // during the install itself.
  cancelFromTheProgressWindow();
  click(window, "Installiere");
  EXPECT_EQ(mProgressWindowsSeen, 1);
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Fehler"});
  EXPECT_EQ(contentsBelow(program()), before);
}

// The three checks show an order. With the program field cleared and Downloads still missing, the
// message asks for the target folder, so that check comes before the Downloads checks. No program
// folder is created along the way.
TEST_F(Window1InstallTest, WhatIsMissingIsTold) {
  Window1& window = windowWith(0);
  click(window, "Installiere");
  EXPECT_EQ(mDialogs.messages,
            std::vector<std::string>{"Der Ordner mit den zu installierenden Dateien, 'VelmarMac', ist nicht im "
                                     "Ordner 'Downloads'."});

  // No Downloads folder in use and none beside the application.
  mDialogs.messages.clear();
  std::filesystem::remove_all(mDownloads);
  click(window, "Installiere");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Ordner 'Downloads' ist nicht vorhanden."});

  mDialogs.messages.clear();
  control<QPlainTextEdit>(window, "PfadProgramm")->clear();
  click(window, "Installiere");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Bitte den Zielordner wählen."});
  EXPECT_FALSE(exists(program()));
}

// Listing order decides what "last item first" means, so the test reads it
// the way the folder gives it.
TEST_F(Window1InstallTest, DeleteItemStopsAtALockedItemAfterDeletingThoseAfterIt) {
  // Five files, with c locked. deleteItem works from the last listed item backwards. With the
  // listing a, b, c, d, e it deletes e and d, fails at c, and leaves a, b and c.
  makeFolder("old");
  for (const char* name : {"a", "b", "c", "d", "e"}) makeFile(std::string("old/") + name, name);
  lock(path("old/c"));
  const FolderItem folder(path("old"));
  std::vector<std::string> order;
  for (std::uint32_t n = 1; n <= folder.Count(); ++n) order.push_back(folder.Item(n).Name());
  const std::size_t locked = std::find(order.begin(), order.end(), "c") - order.begin();

  EXPECT_FALSE(Window1::deleteItem(folder));
  for (std::size_t n = 0; n < order.size(); ++n) {
    // An item remains exactly when it is listed at or before the locked one.
    EXPECT_EQ(exists(path("old/" + order[n])), n <= locked) << order[n];
  }
  // A locked item on its own, and a path that does not exist, both return false.
  EXPECT_FALSE(Window1::deleteItem(FolderItem(path("old/c"))));
  EXPECT_TRUE(exists(path("old/c")));
  EXPECT_FALSE(Window1::deleteItem(FolderItem(path("nothing here"))));
}

// There is a link to a folder nested inside a folder, a link to a file, a dangling link, and a
// top-level link. Each link is removed as an entry, never followed.
TEST_F(Window1InstallTest, DeleteItemTakesLinksAwayButNeverWhatTheyPointTo) {
  makeFolder("target");
  makeFile("target/kept.txt", "kept");
  makeFile("lone.txt", "lone");
  makeFolder("old/inner");
  std::filesystem::create_directory_symlink(path("target"), path("old/inner/to-folder"));
  std::filesystem::create_symlink(path("lone.txt"), path("old/to-file"));
  std::filesystem::create_symlink(path("gone"), path("old/dangling"));
  std::filesystem::create_directory_symlink(path("target"), path("top-link"));

  EXPECT_TRUE(Window1::deleteItem(FolderItem(path("old"))));
  EXPECT_FALSE(exists(path("old")));
  EXPECT_TRUE(Window1::deleteItem(FolderItem(path("top-link"))));
  EXPECT_FALSE(exists(path("top-link")));
  EXPECT_EQ(contents(path("target/kept.txt")), "kept");
  EXPECT_EQ(contents(path("lone.txt")), "lone");
}

}  // namespace
}  // namespace velmar::test
