#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/qt/Dialogs.h"

namespace velmar::test {

// Answers dialogs from queues and records every call; installed for its
// lifetime. A message dialog or folder choice without a queued answer fails
// the test and is answered with None or a cancel.
class ScriptedDialogs : public Dialogs {
 public:
  struct FolderRequest {
    std::string title;
    std::string actionCaption;
    FolderItem startFolder;
  };

  ScriptedDialogs();
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  DialogButton messageDialog(const MessageDialogRequest& request, QWidget* parent) override;
  FolderItem chooseFolder(const std::string& title, const std::string& actionCaption,
                          const FolderItem& startFolder) override;
  void beep() override;
  void openMailto(const std::string& address) override;
  std::optional<Login> askProxyLogin(const std::string& server, const std::string& realm,
                                     const std::string& lastUser) override;

  // Answers, taken in order.
  std::deque<DialogButton> dialogAnswers;
  std::deque<FolderItem> folderAnswers;  // an item that names nothing cancels
  std::deque<std::optional<Login>> loginAnswers;  // nothing cancels

  // What was asked, in order of kind.
  std::vector<std::string> messages;
  std::vector<DialogIcon> messageIcons;
  std::vector<MessageDialogRequest> dialogRequests;
  std::vector<QWidget*> dialogParents;
  std::vector<FolderRequest> folderRequests;
  std::vector<std::string> mailtos;
  std::vector<std::string> loginServers;
  int beeps = 0;
  // Every call in order: "messageBox: TEXT", "messageDialog: MESSAGE",
  // "chooseFolder: TITLE", "beep", "mailto: ADDRESS",
  // "proxyLogin: SERVER".
  std::vector<std::string> calls;

 protected:
  void showMessageBox(const std::string& text, DialogIcon icon) override;

 private:
  Dialogs* mPrevious;
};

}  // namespace velmar::test
