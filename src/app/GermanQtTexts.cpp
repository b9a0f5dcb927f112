// Loads Qt's own German texts for its standard dialogs and buttons.
#include "app/GermanQtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmar {

QString GermanQtTexts::folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

QTranslator* GermanQtTexts::install(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(QString::fromLatin1(kFileBaseName), folder()) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace velmar
