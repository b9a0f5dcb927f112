// Dialogs that pass every call on but show each distinct message box text only once.
#include "platform/qt/DistinctMessageDialogs.h"

namespace velmar {

// Takes the dialogs in force before installing itself, so forwarding reaches them and never this
// object. Dialogs::current throws when none is installed, so one must be installed before this is
// constructed.
DistinctMessageDialogs::DistinctMessageDialogs() : mInner(Dialogs::current()) { Dialogs::install(this); }

// Puts back the dialogs captured at construction, whatever was installed since, so nested
// instances must be destroyed in the reverse order of their construction.
DistinctMessageDialogs::~DistinctMessageDialogs() { Dialogs::install(&mInner); }

DialogButton DistinctMessageDialogs::messageDialog(const MessageDialogRequest& request, QWidget* parent) {
  return mInner.messageDialog(request, parent);
}

FolderItem DistinctMessageDialogs::chooseFolder(const std::string& title, const std::string& actionCaption,
                                                const FolderItem& startFolder) {
  return mInner.chooseFolder(title, actionCaption, startFolder);
}

void DistinctMessageDialogs::beep() { mInner.beep(); }

void DistinctMessageDialogs::openMailto(const std::string& address) { mInner.openMailto(address); }

std::optional<Login> DistinctMessageDialogs::askProxyLogin(const std::string& server, const std::string& realm,
                                                          const std::string& lastUser) {
  return mInner.askProxyLogin(server, realm, lastUser);
}

void DistinctMessageDialogs::showMessageBox(const std::string& text, DialogIcon icon) {
  // insert reports true only for a text not in the set, so a repeat is dropped whatever its icon.
  // The text is recorded before the box is shown.
  if (mShown.insert(text).second) mInner.messageBox(text, icon);
}

}  // namespace velmar
