// Tests that Qt's folder dialog and message box buttons speak German once the texts are loaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "app/GermanQtTexts.h"

namespace velmar::test {
namespace {

// Removes the texts again when deleted, so the other tests see Qt's own.
std::unique_ptr<QTranslator> installGerman() {
  QTranslator* translator = GermanQtTexts::install(*qApp);
  EXPECT_NE(translator, nullptr) << "qtbase_de.qm is missing in " << GermanQtTexts::folder().toStdString()
                                 << " (Debian qt6-translations-l10n)";
  return std::unique_ptr<QTranslator>(translator);
}

TEST(GermanQtTextsTest, FolderDialogSpeaksGerman) {
  auto german = installGerman();
  ASSERT_NE(german, nullptr);
  // The installer's folder choice uses Qt's own dialog, not the system's.
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);

  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
  auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
  ASSERT_NE(lookIn, nullptr);
  EXPECT_EQ(lookIn->text(), "Suchen in:");
}

TEST(GermanQtTextsTest, StandardButtonsOfMessageBoxesSpeakGerman) {
  auto german = installGerman();
  ASSERT_NE(german, nullptr);
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Discard);

  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Abbrechen");
  EXPECT_EQ(box.button(QMessageBox::Discard)->text(), "Verwerfen");

  german.reset();
  QMessageBox english;
  english.setStandardButtons(QMessageBox::Cancel);
  EXPECT_EQ(english.button(QMessageBox::Cancel)->text(), "Cancel") << "deleting the translator takes the texts away";
}

}  // namespace
}  // namespace velmar::test
