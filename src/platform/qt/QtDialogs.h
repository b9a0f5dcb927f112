#pragma once

#include "platform/qt/Dialogs.h"

namespace velmar {

// The dialogs of the running application: QMessageBox, QFileDialog and the
// desktop's mail handler.
class QtDialogs : public Dialogs {
 public:
  DialogButton messageDialog(const MessageDialogRequest& request, QWidget* parent) override;
  FolderItem chooseFolder(const std::string& title, const std::string& actionCaption,
                          const FolderItem& startFolder) override;
  void beep() override;
  void openMailto(const std::string& address) override;
  std::optional<Login> askProxyLogin(const std::string& server, const std::string& realm,
                                     const std::string& lastUser) override;

 protected:
  void showMessageBox(const std::string& text, DialogIcon icon) override;
};

}  // namespace velmar
