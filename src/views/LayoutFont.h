// The font the window layouts are measured in.
#pragma once

#include <QFont>

namespace velmar {

// The positions of every window are pixels laid out for Helvetica's widths; a
// wider font cuts captions off. Nimbus Sans (Debian fonts-urw-base35) and
// Liberation Sans have the same widths where Helvetica itself is missing.
class LayoutFont {
 public:
  // The size of the windows' ordinary text, in pixels.
  static constexpr int kTextPixels = 12;

  enum class Weight { Normal, Bold };

  static QFont make(int pixelSize = kTextPixels, Weight weight = Weight::Normal);
};

}  // namespace velmar
