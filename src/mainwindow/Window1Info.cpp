// The main window's info text, its message dialogs and the exit button.
#include <QTextEdit>

#include "app/App.h"
#include "mainwindow/Window1.h"
#include "platform/qt/Dialogs.h"
#include "views/Preview1.h"

namespace velmar {
namespace {

// Title of the preview window that InfoKomp1_MouseDown opens.
constexpr const char* kInfoTitle = "Info Update / Download";

// Characters, not bytes: "ü" is one character in two bytes of UTF-8.
std::size_t characterCount(const std::string& utf8) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "OK" counts
  // 2, so it is kept as a caption, while "*" counts 1 and becomes the empty caption.
  std::size_t count = 0;
  for (unsigned char byte : utf8) {
    if ((byte & 0xC0) != 0x80) ++count;
  }
  return count;
}

// A caption of one character asks for the platform's own caption.
std::string ownCaption(const std::string& caption) { return characterCount(caption) > 1 ? caption : std::string(); }

// An empty caption means no button at all. A one-character caption such as "*" gives an empty
// string, meaning the button with the platform's caption; extractFolder uses "*" for cancel and ""
// for no alternate.
std::optional<std::string> optionalButton(const std::string& caption) {
  if (caption.empty()) return std::nullopt;
  return ownCaption(caption);
}

// Any other name, including the empty string, gives DialogIcon::Default.
DialogIcon dialogIcon(const std::string& icon) {
  if (icon == "ask") return DialogIcon::Question;
  if (icon == "note") return DialogIcon::Note;
  if (icon == "stop") return DialogIcon::Stop;
  return DialogIcon::Default;
}

}  // namespace

// Static in the variant: only the Windows text names the '...exe' file and the '... Libs' folder.
// The Mac text leaves that clause open and is completed by the shared tail.
QString Window1::infoText(PlatformVariant variant) {
  const char* installing =
      variant == PlatformVariant::Mac
          ? "Beim Schritt 'Installieren' werden das Programm "
          : "Beim Schritt 'Installieren' werden das Programm '...exe' und der Library-Ordner '... Libs' ";
  return QString::fromUtf8(
             "\n"
             "Das Programm erwartet eine bestimmte Ordnung der Daten, die Sie unten unter 'Ordnerstruktur' sehen "
             "können. \n\n"
             "Das Installationsprogramm richtet einen Ordner 'Downloads' ein und speichert dort im ersten Schritt die "
             "ZIP-Datei aus dem Internet.\n\n"
             "Im zweiten Schritt wird der Ordner mit den Programmdaten in 'Downloads' entpackt.\n\n"
             "Für den dritten Schritt muss das Installationsprogramm wissen, wo sich der eigentliche Programmordner "
             "befindet. Dieser Ordner muss ausgewählt werden, wobei sich das Programm den Ort merkt.\n") +
         QString::fromUtf8(installing) +
         QString::fromUtf8(
             "sowie die Bedienungsanleitung in den Programmordner kopiert und ersetzen die alten Versionen.\n\n"
             "Werden weitere Dateien benötigt (z.B. 'Ferien.txt' für den Kalender), können diese nach Auswahl im "
             "Fenster rechts manuell übertragen werden.");
}

// The preview comes from Preview1::open and gets the title and the text for this window's variant.
bool Window1::InfoKomp1_MouseDown(int /*x*/, int /*y*/) {
  Preview1* preview = Preview1::open();
  preview->setWindowTitle(QString::fromUtf8(kInfoTitle));
  preview->textArea()->setPlainText(infoText(mVariant));
  return false;
}

// Maps the strings onto a dialog request. The action button is always present; a one-character
// caption falls back to the platform's. The pressed button comes back as the integer value of
// DialogButton, which extractFolder compares with DialogButton::Action.
std::int32_t Window1::ShowMessageDialog(QWidget* parent, const std::string& icon, const std::string& actionCaption,
                                        const std::string& cancelCaption, const std::string& alternateCaption,
                                        const std::string& message, const std::string& explanation) {
  MessageDialogRequest request;
  request.icon = dialogIcon(icon);
  request.actionCaption = ownCaption(actionCaption);
  request.cancelCaption = optionalButton(cancelCaption);
  request.alternateCaption = optionalButton(alternateCaption);
  request.message = message;
  request.explanation = explanation;
  return static_cast<std::int32_t>(Dialogs::current().messageDialog(request, parent));
}

// Quitting goes through the application's own quit action.
void Window1::AusgangWin_Action() { App::current()._FileQuit_Action(); }

}  // namespace velmar
