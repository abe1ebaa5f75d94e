#pragma once
// The settings' and template files' colours (00BBGGRR) as the charts paint them, and back.

#include "uColors.h"

#include <QColor>

QColor ColorToQColor(TColor Color);
TColor QColorToColor(const QColor& Color);
