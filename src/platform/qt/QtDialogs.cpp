/*
 * Implements Dialogs with Qt widgets: message boxes through QMessageBox, folder choice through a
 * non-native QFileDialog, mail through QDesktopServices, and the proxy login through a form dialog
 * built on the spot. Each method builds its dialog on the stack, runs it modally with exec, and
 * maps the outcome back to the plain types Dialogs declares. Two helpers turn UTF-8 texts into
 * QString and a DialogIcon into a QMessageBox icon.
 */
#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace velmar {
namespace {

QString toQString(const std::string& utf8) { return QString::fromStdString(utf8); }

// DialogIcon::Default yields the caller's fallback: no icon for the plain message box, Information
// for messageDialog.
QMessageBox::Icon qtIcon(DialogIcon icon, QMessageBox::Icon fallback) {
  switch (icon) {
    case DialogIcon::Note:
      return QMessageBox::Information;
    case DialogIcon::Caution:
      return QMessageBox::Warning;
    case DialogIcon::Stop:
      return QMessageBox::Critical;
    case DialogIcon::Question:
      return QMessageBox::Question;
    case DialogIcon::Default:
      break;
  }
  return fallback;
}

// A button with its own caption, or the platform's standard one when the caption is empty.
QAbstractButton* addButton(QMessageBox& box, const std::string& caption, QMessageBox::ButtonRole role,
                           QMessageBox::StandardButton standard) {
  // An empty caption takes the standard button, which brings the platform's caption and role
  // instead of the role passed in.
  if (caption.empty()) return box.addButton(standard);
  return box.addButton(toQString(caption), role);
}

}  // namespace

void QtDialogs::showMessageBox(const std::string& text, DialogIcon icon) {
  QMessageBox box(qtIcon(icon, QMessageBox::NoIcon), QApplication::applicationName(), toQString(text),
                  QMessageBox::Ok);
  box.exec();
}

DialogButton QtDialogs::messageDialog(const MessageDialogRequest& request, QWidget* parent) {
  QMessageBox box(parent);
  box.setIcon(qtIcon(request.icon, QMessageBox::Information));
  box.setText(toQString(request.message));
  box.setInformativeText(toQString(request.explanation));
  // The action button is always added, so the box never lacks a button to close it with.
  QAbstractButton* action = addButton(box, request.actionCaption, QMessageBox::AcceptRole, QMessageBox::Ok);
  QAbstractButton* cancel = nullptr;
  if (request.cancelCaption) {
    cancel = addButton(box, *request.cancelCaption, QMessageBox::RejectRole, QMessageBox::Cancel);
  }
  QAbstractButton* alternate = nullptr;
  if (request.alternateCaption) {
    // The platform's alternate button is the one that discards, as "Don't Save" does.
    alternate = addButton(box, *request.alternateCaption, QMessageBox::DestructiveRole, QMessageBox::Discard);
  }
  box.setDefaultButton(qobject_cast<QPushButton*>(action));
  if (parent != nullptr) {
    parent->show();
    parent->raise();
    parent->activateWindow();
    // With a parent, window modality attaches the box to that window instead of blocking the whole
    // application.
    box.setWindowModality(Qt::WindowModal);
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // Closing without a button leaves clickedButton null, and any button not added here also maps to
  // None.
  if (clicked == nullptr) return DialogButton::None;
  if (clicked == action) return DialogButton::Action;
  if (clicked == cancel) return DialogButton::Cancel;
  if (clicked == alternate) return DialogButton::Alternate;
  return DialogButton::None;
}

FolderItem QtDialogs::chooseFolder(const std::string& title, const std::string& actionCaption,
                                   const FolderItem& startFolder) {
  QFileDialog dialog(nullptr, toQString(title));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // Native dialogs ignore the caption of the action button.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setLabelText(QFileDialog::Accept, toQString(actionCaption));
  // A null start folder leaves the dialog's own starting directory.
  if (!startFolder.IsNull()) dialog.setDirectory(toQString(startFolder.AbsolutePath()));
  // Cancelling or selecting nothing returns a default FolderItem, the item that names nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return FolderItem::FromAbsolutePath(dialog.selectedFiles().first().toStdString());
}

void QtDialogs::beep() { QApplication::beep(); }

void QtDialogs::openMailto(const std::string& address) {
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + toQString(address)));
}

std::optional<Login> QtDialogs::askProxyLogin(const std::string& server, const std::string& realm,
                                              const std::string& lastUser) {
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Anmeldung am Proxy"));
  // The layout and every widget added to it are parented to the dialog, so they are freed with it
  // when it leaves scope.
  auto* form = new QFormLayout(&dialog);
  QString text = QStringLiteral("Der Proxy-Server %1 verlangt eine Anmeldung.").arg(toQString(server));
  // The realm line appears only when the server gave one.
  if (!realm.empty()) text += QStringLiteral("\nBereich: ") + toQString(realm);
  form->addRow(new QLabel(text));
  auto* user = new QLineEdit(toQString(lastUser));
  auto* password = new QLineEdit;
  password->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Benutzername:"), user);
  form->addRow(QStringLiteral("Passwort:"), password);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("Anmelden"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  // Rejecting, by the Abbruch button, Escape or closing the window, gives nullopt. The texts are
  // read while the dialog and its fields still exist.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return Login{user->text().toStdString(), password->text().toStdString()};
}

}  // namespace velmar
