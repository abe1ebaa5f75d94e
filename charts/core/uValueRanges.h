#pragma once
// The value ranges of a record's analog charts: which charts share a range ("Масштаб" → "Общий диапазон",
// "Диапазон по единицам измерения", "Диапазон каждого канала"), each group's full range as the common one
// is taken over all charts, and the Y zoom arithmetic applied to a range.

#include <QString>

#include <vector>

enum class TRangeMode { Common = 0, Units = 1, Channel = 2 };

// One applied range and the full range it zooms within.
struct TValueRange {
    double Min = 0.0;
    double Max = 0.0;
    double Min0 = 0.0;
    double Max0 = 0.0;
    // Both ends towards zero by 0.8 ("Увеличить по Y").
    void ZoomIn();
    // Both ends away from zero by 1.2, never beyond the full range ("Уменьшить по Y").
    void ZoomOut();
    // Back to the full range.
    void Reset();
};

// Lowest and highest of one chart's values; a chart without values counts as 0 ... 0.
struct TValueExtremes {
    double Min = 0.0;
    double Max = 0.0;
};

// The group of every chart, numbered from 0 in the order the groups first appear: all in group 0
// (Common), charts with the same units (compared without the blanks around and without regard to case)
// together (Units), or every chart alone (Channel).
std::vector<int> RangeGroups(TRangeMode Mode, const std::vector<QString>& Units);
// The full range of every group over its charts' extremes, applied as it is.
std::vector<TValueRange> GroupRanges(const std::vector<int>& Groups,
                                     const std::vector<TValueExtremes>& Extremes);
// How many different units the charts have, compared as RangeGroups compares them.
int UnitCount(const std::vector<QString>& Units);
