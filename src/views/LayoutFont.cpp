// The font the window layouts are measured in, with its stand-ins for Helvetica.
#include "views/LayoutFont.h"

#include <QStringList>

namespace velmar {

QFont LayoutFont::make(int pixelSize, Weight weight) {
  QFont font;
  // Fontconfig usually maps Helvetica to Nimbus Sans; naming the stand-ins
  // keeps them chosen where that alias is missing.
  font.setFamilies({QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(weight == Weight::Bold);
  return font;
}

}  // namespace velmar
