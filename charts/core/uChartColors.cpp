/*
 * Turns a TColor laid out 00BBGGRR into a QColor, red from the low byte, and packs an RGB QColor
 * back likewise.
 */
#include "uChartColors.h"

QColor ColorToQColor(TColor Color) {
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& Color) {
    const QColor c = Color.toRgb();
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
           static_cast<TColor>(c.blue()) << 16;
}
