// The installer's own extraction path, offscreen and without a user, for the benchmark against velmar-zip extract.
//
//   velmar-install-extract DOWNLOADS/NAME.zip
//
// Lists the archive in the main window and runs "Extrahieren" with its
// progress window, as a user does after a download: the archive's top items
// land beside it in its folder. Questions are answered "Extract"; messages go
// to stderr. Exit status 0 when the window says the extraction succeeded.
#include <QApplication>
#include <filesystem>
#include <iostream>

#include "app/Module1.h"
#include "mainwindow/Window1.h"
#include "platform/TextEncoding.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/EventLoopYield.h"

namespace {

constexpr const char* kSuccess = "Erfolgreich extrahiert.";

// Answers every question with its action button and keeps the last message.
class UnattendedDialogs : public velmar::Dialogs {
 public:
  velmar::DialogButton messageDialog(const velmar::MessageDialogRequest& request, QWidget*) override {
    std::cerr << request.message << ": " << request.explanation << " -> yes\n";
    return velmar::DialogButton::Action;
  }
  velmar::FolderItem chooseFolder(const std::string&, const std::string&, const velmar::FolderItem&) override {
    return {};
  }
  void beep() override {}
  void openMailto(const std::string&) override {}
  std::optional<velmar::Login> askProxyLogin(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }

  std::string lastMessage;

 protected:
  void showMessageBox(const std::string& text, velmar::DialogIcon) override {
    std::cerr << text << '\n';
    lastMessage = text;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: velmar-install-extract DOWNLOADS/NAME.zip\n";
    return 2;
  }
  const std::filesystem::path archivePath = std::filesystem::absolute(argv[1]);
  const velmar::FolderItem archive = velmar::FolderItem::FromAbsolutePath(archivePath.string());
  velmar::Module1::downfolder = archive.Parent();
  velmar::Module1::downloadName = archivePath.stem().string();

  UnattendedDialogs dialogs;
  velmar::Dialogs::install(&dialogs);
  velmar::EventLoopYield::install();
  // The Windows variant adds no "Mac" to the name, so any archive serves.
  velmar::Window1 window(velmar::PlatformVariant::Windows);
  window.ShowZipFile(archive, velmar::TextEncoding::UTF8());
  window.Entpacken_Action();
  return dialogs.lastMessage == kSuccess ? 0 : 1;
}
