// Dialogs that show each distinct message box text once.
#pragma once

#include <set>
#include <string>

#include "platform/qt/Dialogs.h"

namespace velmar {

// Installed for its lifetime in front of the dialogs in force: passes every
// call on to them, but a message box whose text was shown before is left out.
// Start-up loads the settings twice, and would otherwise tell a write
// protection twice.
class DistinctMessageDialogs : public Dialogs {
 public:
  DistinctMessageDialogs();
  ~DistinctMessageDialogs() override;
  DistinctMessageDialogs(const DistinctMessageDialogs&) = delete;
  DistinctMessageDialogs& operator=(const DistinctMessageDialogs&) = delete;

  DialogButton messageDialog(const MessageDialogRequest& request, QWidget* parent) override;
  FolderItem chooseFolder(const std::string& title, const std::string& actionCaption,
                          const FolderItem& startFolder) override;
  void beep() override;
  void openMailto(const std::string& address) override;
  std::optional<Login> askProxyLogin(const std::string& server, const std::string& realm,
                                     const std::string& lastUser) override;

 protected:
  void showMessageBox(const std::string& text, DialogIcon icon) override;

 private:
  Dialogs& mInner;
  std::set<std::string> mShown;
};

}  // namespace velmar
