#pragma once

#include <optional>
#include <string>

#include "platform/FolderItem.h"

class QWidget;

namespace velmar {

enum class DialogIcon { Default, Note, Caution, Stop, Question };

// The button that closed a message dialog; None when it was closed otherwise.
enum class DialogButton { None = 0, Action = 1, Cancel = 2, Alternate = 3 };

// What a message dialog shows. An empty caption keeps the platform's own; a
// cancel or alternate button without a caption is not shown at all.
struct MessageDialogRequest {
  std::string message;
  std::string explanation;
  DialogIcon icon = DialogIcon::Default;
  std::string actionCaption;
  std::optional<std::string> cancelCaption;
  std::optional<std::string> alternateCaption;
};

// A user name and password as the user typed them.
struct Login {
  std::string user;
  std::string password;
};

// Everything that asks or tells the user goes through here, so the logic
// behind it runs in tests with answers given by a script. Texts are UTF-8.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The implementation in force; raises RuntimeError when none is installed.
  static Dialogs& current();
  // Not owned; nullptr removes it. Gives the one installed before.
  static Dialogs* install(Dialogs* dialogs);

  // A modal message box with an OK button.
  void messageBox(const std::string& text, DialogIcon icon = DialogIcon::Default) {
    showMessageBox(text, icon);
  }
  // Modal; attached to parent when one is given, which is brought to the front.
  virtual DialogButton messageDialog(const MessageDialogRequest& request, QWidget* parent) = 0;
  // The folder the user picked; an item that names nothing when cancelled.
  virtual FolderItem chooseFolder(const std::string& title, const std::string& actionCaption,
                                  const FolderItem& startFolder) = 0;
  virtual void beep() = 0;
  // Opens a new mail message to the address in the system's mail program.
  virtual void openMailto(const std::string& address) = 0;
  // Asks for the login that the proxy server (host:port) wants for realm,
  // the last user name filled in; nothing when the user cancels.
  virtual std::optional<Login> askProxyLogin(const std::string& server, const std::string& realm,
                                             const std::string& lastUser) = 0;

 protected:
  virtual void showMessageBox(const std::string& text, DialogIcon icon) = 0;
};

}  // namespace velmar
