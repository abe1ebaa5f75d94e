/*
 * Sorts a record's analog charts into range groups by their units, folds each chart's extremes
 * into its group's full range, and steps a range in or out for the Y zoom. RangeGroups numbers the
 * groups. GroupRanges takes those numbers together with one extremes entry per chart. UnitCount
 * reuses the Units grouping to count distinct units.
 */
#include "uValueRanges.h"

#include <algorithm>
#include <limits>

namespace {
QString UnitKey(const QString& Units) {
    return Units.trimmed().toCaseFolded();
}
} // namespace

void TValueRange::ZoomIn() {
    Min = Min * 0.8;
    Max = Max * 0.8;
}

void TValueRange::ZoomOut() {
    Min = Min * 1.2;
    Max = Max * 1.2;
    // Clamp to the full range: -8 ... 16 within -10 ... 20 becomes -9.6 ... 19.2; the next step
    // gives -11.52 ... 23.04, which is cut back to -10 ... 20.
    if (Min < Min0) Min = Min0;
    if (Max > Max0) Max = Max0;
}

void TValueRange::Reset() {
    Min = Min0;
    Max = Max0;
}

std::vector<int> RangeGroups(TRangeMode Mode, const std::vector<QString>& Units) {
    // Common mode leaves every chart in group 0.
    std::vector<int> groups(Units.size(), 0);
    if (Mode == TRangeMode::Channel) {
        for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = static_cast<int>(i);
    } else if (Mode == TRangeMode::Units) {
        // keys holds each distinct folded unit in the order it first appears; its index is the
        // group. A new key gets index keys.size() before it is pushed, so "V", " v ", "A" give 0,
        // 0, 1.
        std::vector<QString> keys;
        for (std::size_t i = 0; i < Units.size(); ++i) {
            const QString key = UnitKey(Units[i]);
            const auto it = std::find(keys.begin(), keys.end(), key);
            groups[i] = static_cast<int>(it - keys.begin());
            if (it == keys.end()) keys.push_back(key);
        }
    }
    return groups;
}

std::vector<TValueRange> GroupRanges(const std::vector<int>& Groups,
                                     const std::vector<TValueExtremes>& Extremes) {
    // The number of groups is the highest group number plus one, and 0 when there are no charts.
    const int count = Groups.empty() ? 0 : *std::max_element(Groups.begin(), Groups.end()) + 1;
    // Each group starts as the common range does: from the largest double on either side.
    const double big = std::numeric_limits<double>::max();
    std::vector<TValueRange> ranges(static_cast<std::size_t>(count), TValueRange{big, -big, big, -big});
    // Stops at the shorter of the two vectors; a chart without an extremes entry widens nothing.
    for (std::size_t i = 0; i < Groups.size() && i < Extremes.size(); ++i) {
        TValueRange& r = ranges[static_cast<std::size_t>(Groups[i])];
        r.Min0 = std::min(r.Min0, Extremes[i].Min);
        r.Max0 = std::max(r.Max0, Extremes[i].Max);
    }
    // Applies each group's full range.
    for (TValueRange& r : ranges) r.Reset();
    return ranges;
}

int UnitCount(const std::vector<QString>& Units) {
    const std::vector<int> groups = RangeGroups(TRangeMode::Units, Units);
    // The highest group number plus one, and 0 for an empty list.
    return groups.empty() ? 0 : *std::max_element(groups.begin(), groups.end()) + 1;
}
