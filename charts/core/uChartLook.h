#pragma once
// How the windows' stored settings shape a record's charts: the oscillogram windows' frame heights, the
// main window's range mode and "Округлять показания". The windows keep them in the settings file under
// these keys; wavelook-cli render reads them from there.

#include "uIniFile.h"
#include "uValueRanges.h"

#include <QString>

namespace NChartLook {
// The oscillogram windows' section and their stored frame heights.
const QString OscilSection = QStringLiteral("AllOscillForm");
const QString AFrameGeight = QStringLiteral("AFrameGeight");
const QString DFrameGeight = QStringLiteral("DFrameGeight");
// The main window's section, its range mode (0 common, 1 by units, 2 by chart) and its rounding switch.
const QString MainSection = QStringLiteral("frmMain");
const QString RangeMode = QStringLiteral("YRangeMode");
const QString RoundReadings = QStringLiteral("actRoundReadings.Checked");
} // namespace NChartLook

struct TChartLook {
    int AFrameHeight = 100;
    int DFrameHeight = 12;
    TRangeMode Mode = TRangeMode::Common;
    bool Round = true;
};

// The stored look, each value at its first-run default where the file has none.
TChartLook ReadChartLook(const TIniFile& Settings);
// A stored range mode; anything else is the common one.
TRangeMode RangeModeOf(int Value);
