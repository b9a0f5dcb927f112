// Tests of the main window's info text, its message dialogs and the exit button.
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include "app/App.h"
#include "mainwindow/Window1TestSupport.h"
#include "views/Preview1.h"

namespace velmar::test {
namespace {

// Verbatim text expected for the Mac variant. The Windows text is built from it by a single phrase
// replacement, so any change to infoText's wording must be made here as well.
const std::string kMacInfoText =
    "\nDas Programm erwartet eine bestimmte Ordnung der Daten, die Sie unten unter 'Ordnerstruktur' sehen können. "
    "\n\nDas Installationsprogramm richtet einen Ordner 'Downloads' ein und speichert dort im ersten Schritt die "
    "ZIP-Datei aus dem Internet.\n\nIm zweiten Schritt wird der Ordner mit den Programmdaten in 'Downloads' "
    "entpackt.\n\nFür den dritten Schritt muss das Installationsprogramm wissen, wo sich der eigentliche "
    "Programmordner befindet. Dieser Ordner muss ausgewählt werden, wobei sich das Programm den Ort merkt.\nBeim "
    "Schritt 'Installieren' werden das Programm sowie die Bedienungsanleitung in den Programmordner kopiert und "
    "ersetzen die alten Versionen.\n\nWerden weitere Dateien benötigt (z.B. 'Ferien.txt' für den Kalender), können "
    "diese nach Auswahl im Fenster rechts manuell übertragen werden.";

TEST(Window1InfoText, NamesProgramFileAndLibraryFolderOnlyOnWindows) {
  EXPECT_EQ(Window1::infoText(PlatformVariant::Mac).toStdString(), kMacInfoText);

  // The Windows text is the Mac text with its first "werden das Programm sowie" replaced. If the
  // phrase disappears from the constant, find returns npos, and replace then throws
  // std::out_of_range, so the test fails instead of comparing the wrong text.
  std::string windows = kMacInfoText;
  const std::string mac = "werden das Programm sowie";
  windows.replace(windows.find(mac), mac.size(),
                  "werden das Programm '...exe' und der Library-Ordner '... Libs' sowie");
  EXPECT_EQ(Window1::infoText(PlatformVariant::Windows).toStdString(), windows);
}

// The icon is clicked twice. The test still expects exactly one Preview1 afterwards, so the second
// click must show the existing text window rather than open another.
TEST_F(Window1Test, InfoIconShowsTheTextInTheOneTextWindow) {
  Window1& window = makeWindow(PlatformVariant::Windows);
  window.show();
  auto* icon = control<QLabel>(window, "InfoKomp1");
  QTest::mouseClick(icon, Qt::LeftButton);
  QTest::mouseClick(icon, Qt::LeftButton);

  QList<Preview1*> previews;
  // Every Preview1 among the application's top-level widgets is collected, so a window opened by
  // the second click would raise the count.
  for (QWidget* each : QApplication::topLevelWidgets()) {
    if (auto* preview = qobject_cast<Preview1*>(each)) previews.append(preview);
  }
  ASSERT_EQ(previews.size(), 1);
  Preview1* preview = previews.front();
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->windowTitle(), "Info Update / Download");
  EXPECT_EQ(preview->textArea()->toPlainText(), Window1::infoText(PlatformVariant::Windows));
  EXPECT_FALSE(window.InfoKomp1_MouseDown(0, 0)) << "the press goes on to the canvas";
  // The preview is deleted here so that it cannot turn up in the top-level widget scans of later
  // tests in the same process.
  delete preview;
}

// Captions and the icon name as handed to ShowMessageDialog, with the request the dialog double is
// expected to receive. A nullopt alternate means no alternate button, just as for cancel.
struct DialogCase {
  const char* name;
  const char* icon;
  const char* action;
  const char* cancel;
  const char* alternate;
  DialogIcon expectedIcon;
  const char* expectedAction;
  std::optional<std::string> expectedCancel;  // nullopt: no cancel button
  std::optional<std::string> expectedAlternate;
};

TEST_F(Window1Test, MessageDialogCaptionsButtonsAndIcons) {
  // Worked rules from these rows. "ask", "note" and "stop" map to their icons, while "caution" and
  // "" give Default. A "*" caption gives a button with an empty caption. An empty cancel or
  // alternate gives no button. Captions of one character ("X", and "ü", which is two bytes in
  // UTF-8) fall back to empty captions, so length is counted in characters. Two characters ("OK",
  // "Ab") are kept.
  const DialogCase cases[] = {
      {"extract question", "ask", "Extract", "*", "", DialogIcon::Question, "Extract", "", std::nullopt},
      {"all captions own", "note", "Ja", "Nein", "Später", DialogIcon::Note, "Ja", "Nein", "Später"},
      {"one-character captions keep the defaults", "stop", "X", "ü", "*", DialogIcon::Stop, "", "", ""},
      {"two characters are a caption", "caution", "OK", "", "Ab", DialogIcon::Default, "OK", std::nullopt, "Ab"},
      {"action alone", "", "", "", "", DialogIcon::Default, "", std::nullopt, std::nullopt},
  };
  Window1& window = makeWindow();
  for (const DialogCase& expected : cases) {
    SCOPED_TRACE(expected.name);
    // One Action answer is queued per call, so every request in the loop has an answer of its own.
    mDialogs.dialogAnswers.push_back(DialogButton::Action);
    Window1::ShowMessageDialog(&window, expected.icon, expected.action, expected.cancel, expected.alternate,
                               "Destination is not empty", "The folder you chose is not empty.");
    const MessageDialogRequest& request = mDialogs.dialogRequests.back();
    EXPECT_EQ(request.icon, expected.expectedIcon);
    EXPECT_EQ(request.actionCaption, expected.expectedAction);
    EXPECT_EQ(request.cancelCaption, expected.expectedCancel);
    EXPECT_EQ(request.alternateCaption, expected.expectedAlternate);
    EXPECT_EQ(request.message, "Destination is not empty");
    EXPECT_EQ(request.explanation, "The folder you chose is not empty.");
    EXPECT_EQ(mDialogs.dialogParents.back(), &window);
  }
}

// Worked mapping from the pressed button to the returned number: Action gives 1, Cancel gives 2,
// Alternate gives 3 and None gives 0. A null parent is passed through unchanged to the dialog
// double.
TEST_F(Window1Test, MessageDialogReportsTheButtonPressed) {
  const std::pair<DialogButton, std::int32_t> answers[] = {
      {DialogButton::Action, 1}, {DialogButton::Cancel, 2}, {DialogButton::Alternate, 3}, {DialogButton::None, 0}};
  for (const auto& [button, number] : answers) {
    mDialogs.dialogAnswers.push_back(button);
    EXPECT_EQ(Window1::ShowMessageDialog(nullptr, "ask", "Extract", "*", "Anders", "m", "e"), number);
    EXPECT_EQ(mDialogs.dialogParents.back(), nullptr);
  }
}

TEST_F(Window1Test, ExitButtonQuitsAtOnce) {
  App app;
  Window1& window = makeWindow();
  // The guard ends a loop that the button failed to stop.
  QTimer guard;
  // If the button does not end the loop, the guard ends it after 5 s with code 7, so the test
  // fails rather than hangs.
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(5000);
  auto* exit = control<QToolButton>(window, "AusgangWin");
  // The click is posted with a zero delay so it runs inside the loop that exec starts.
  // QCoreApplication::exit does nothing while no event loop is running.
  QTimer::singleShot(0, exit, [exit] { exit->click(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(mDialogs.calls.empty()) << "nothing is asked or saved";
  EXPECT_FALSE(exists(prefsPath()));
}

}  // namespace
}  // namespace velmar::test
