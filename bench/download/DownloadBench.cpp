// Downloads one URL with the installer's own download (cAutoUpdate::Update,
// progress window included) and prints the seconds the transfer took.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <string>

#include "platform/qt/Dialogs.h"
#include "update/cAutoUpdate.h"
#include "update/wAutoUpdate.h"

namespace {

constexpr int kBoundMs = 600000;
// How often a failed download, which ends without a message, is looked for.
constexpr int kEndPollMs = 50;

// Answers nothing; keeps the last message box, which ends a successful download.
class QuietDialogs : public velmar::Dialogs {
 public:
  velmar::DialogButton messageDialog(const velmar::MessageDialogRequest&, QWidget*) override {
    return velmar::DialogButton::None;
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
  QEventLoop* waiting = nullptr;

 protected:
  void showMessageBox(const std::string& text, velmar::DialogIcon) override {
    lastMessage = text;
    if (waiting != nullptr) waiting->quit();
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: velmar-download-bench URL TARGET [SHA256]\n");
    return 2;
  }
  QuietDialogs dialogs;
  velmar::Dialogs::install(&dialogs);
  velmar::cAutoUpdate updater;
  updater.UpdateURL = QString::fromLocal8Bit(argv[1]);
  if (argc == 4) updater.UpdateChecksum = QString::fromLatin1(argv[3]);

  QElapsedTimer clock;
  clock.start();
  // Waits as the application's event loop does: woken by events only.
  // (QTest::qWaitFor sleeps 10 ms between passes, which slows the transfer.)
  QEventLoop loop;
  dialogs.waiting = &loop;
  QTimer ended;
  QObject::connect(&ended, &QTimer::timeout, &loop, [&] {
    if (!updater.IsDownloading()) loop.quit();
  });
  ended.start(kEndPollMs);
  QTimer::singleShot(kBoundMs, &loop, &QEventLoop::quit);
  updater.Update(velmar::FolderItem::FromAbsolutePath(argv[2]), nullptr);
  loop.exec();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  if (dialogs.lastMessage != velmar::cAutoUpdate::kDownloadSucceeded) {
    velmar::wAutoUpdate* window = velmar::wAutoUpdate::existing();
    std::fprintf(stderr, "download failed: %s\n",
                 window ? window->findChild<QLabel*>("stTitle")->text().toLocal8Bit().constData() : "no answer");
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}
