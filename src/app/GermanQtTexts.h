// Qt's own German texts for the standard dialogs and buttons.
#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace velmar {

// Qt's standard dialogs and buttons ("Cancel", "Look in:") speak the language
// of a translation file Qt ships apart from its libraries.
class GermanQtTexts {
 public:
  static constexpr const char* kFileBaseName = "qtbase_de";

  // Where Qt's translation files are looked for.
  static QString folder();
  // Loads qtbase_de.qm from folder() into application. The translator is
  // owned by application (deleting it removes the texts again); nullptr, with
  // nothing changed, when the file is missing or unreadable.
  static QTranslator* install(QCoreApplication& application);
};

}  // namespace velmar
