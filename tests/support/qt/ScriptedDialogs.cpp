/*
 * Stands in for the application's dialogs for as long as an instance lives: the constructor
 * installs it and the destructor puts back whatever was installed before. Each call is logged in
 * its own list and also in calls, so a test can check both what was asked and the order of the
 * calls. The dialogs that must answer take their answers from the front of queues the test fills
 * in advance. A call with an empty queue marks the test failed and returns an empty answer instead
 * of blocking.
 */
#include "support/qt/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace velmar::test {

// install returns the dialogs it replaces, kept here for the destructor, so nested instances must
// be destroyed in reverse order of creation.
ScriptedDialogs::ScriptedDialogs() : mPrevious(Dialogs::install(this)) {}

ScriptedDialogs::~ScriptedDialogs() { Dialogs::install(mPrevious); }

void ScriptedDialogs::showMessageBox(const std::string& text, DialogIcon icon) {
  messages.push_back(text);
  messageIcons.push_back(icon);
  calls.push_back("messageBox: " + text);
}

DialogButton ScriptedDialogs::messageDialog(const MessageDialogRequest& request, QWidget* parent) {
  dialogRequests.push_back(request);
  dialogParents.push_back(parent);
  calls.push_back("messageDialog: " + request.message);
  // ADD_FAILURE does not stop the test, so the caller goes on with DialogButton::None.
  if (dialogAnswers.empty()) {
    ADD_FAILURE() << "unscripted message dialog: " << request.message;
    return DialogButton::None;
  }
  // Answers are used first in, first out, one for each dialog shown.
  DialogButton answer = dialogAnswers.front();
  dialogAnswers.pop_front();
  return answer;
}

FolderItem ScriptedDialogs::chooseFolder(const std::string& title, const std::string& actionCaption,
                                         const FolderItem& startFolder) {
  folderRequests.push_back({title, actionCaption, startFolder});
  calls.push_back("chooseFolder: " + title);
  if (folderAnswers.empty()) {
    ADD_FAILURE() << "unscripted folder choice: " << title;
    return {};
  }
  FolderItem answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

void ScriptedDialogs::beep() {
  ++beeps;
  calls.push_back("beep");
}

void ScriptedDialogs::openMailto(const std::string& address) {
  mailtos.push_back(address);
  calls.push_back("mailto: " + address);
}

// Only the server is recorded; the realm and the last user are ignored.
std::optional<Login> ScriptedDialogs::askProxyLogin(const std::string& server, const std::string& /*realm*/,
                                                    const std::string& /*lastUser*/) {
  loginServers.push_back(server);
  calls.push_back("proxyLogin: " + server);
  if (loginAnswers.empty()) {
    ADD_FAILURE() << "unscripted proxy login: " << server;
    return std::nullopt;
  }
  std::optional<Login> answer = loginAnswers.front();
  loginAnswers.pop_front();
  return answer;
}

}  // namespace velmar::test
