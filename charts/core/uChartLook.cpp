/*
 * Reads the stored chart look from the settings file, keeping each field's default where its key
 * is absent; a stored range mode other than Units or Channel becomes Common.
 */
#include "uChartLook.h"

TRangeMode RangeModeOf(int Value) {
    return Value == static_cast<int>(TRangeMode::Units) || Value == static_cast<int>(TRangeMode::Channel)
               ? static_cast<TRangeMode>(Value)
               : TRangeMode::Common;
}

TChartLook ReadChartLook(const TIniFile& Settings) {
    using namespace NChartLook;
    TChartLook look;
    look.AFrameHeight = Settings.ReadInteger(OscilSection, AFrameGeight, look.AFrameHeight);
    look.DFrameHeight = Settings.ReadInteger(OscilSection, DFrameGeight, look.DFrameHeight);
    // A missing key reads as 0, which RangeModeOf turns into the mode its value names.
    look.Mode = RangeModeOf(Settings.ReadInteger(MainSection, RangeMode, 0));
    look.Round = Settings.ReadBool(MainSection, RoundReadings, look.Round);
    return look;
}
