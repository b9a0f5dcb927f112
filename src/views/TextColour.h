// Gives a control's text a colour of its own.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace velmar {

// Through the palette rather than a style sheet, so the colour is what the
// control reports as well as what it draws.
inline void setTextColour(QWidget& widget, QRgb colour) {
  QPalette palette = widget.palette();
  palette.setColor(widget.foregroundRole(), QColor(colour));
  widget.setPalette(palette);
}

}  // namespace velmar
