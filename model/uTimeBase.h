#pragma once
// The rule that turns a data row's sample number or time stamp into its time, shared by the loader and
// the time axis so both place every row identically.

#include "uGlobal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Index of the row whose time (ms = µs / 1000) is nearest to XValue among the rows whose time lies in
// [MinX, MaxX]; the earlier row wins a tie; -1 when no row lies there. Sorted says the times never
// decrease, which allows a binary search with the same answers as a scan.
std::ptrdiff_t NearestPoint(const std::int32_t* TimeUs, std::size_t Count, bool Sorted, double XValue,
                            double MinX, double MaxX);

class TRateTime {
public:
    // Raises "nrates не равен одному" unless exactly one sampling rate is given.
    void CreateTimeLine(int nrates, double samp, double timemult, TDateTime FirstTime, TDateTime TrigerTime);

    // Row time in microseconds relative to the trigger. Raises "samp, nrates и timestamp не заданы" for a
    // negative time stamp when times come from time stamps, and an error when the time leaves 32 bits.
    std::int32_t GetRateTime(std::int32_t timestamp, std::int32_t n) const;

    // Extended reading (Cfg read so): every rate line is a segment of rows, and the rows of a segment follow
    // each other at its rate, the first one period after the last row before it; zero-length segments
    // count for nothing and rows past the last segment keep its rate. Rows are placed by their position
    // in the file, never by their sample numbers. Without a usable rate (nrates 0, or a rate of 0)
    // times come from the time stamps × timemult. The trigger lies Cfg.TriggerOffsetUs after row 0.
    void CreateRateSegments(const TCfgFile& Cfg);
    bool Extended() const { return fExtended; }
    // Extended, times from rates: the first row's sample number, which the standard reading takes for the
    // time of every row ((n - 1) periods after the first sample); rows numbered from 0 start one period
    // early in both readings. The rows still follow each other by their position.
    void SetFirstSampleNumber(std::int64_t Number);
    // Extended: rows are timed by their time stamps.
    bool UseStamps() const { return fUseStamps; }
    // Extended: time in µs from the trigger of the data row with 0-based position Row and time stamp
    // Stamp (NaN: none written). Nothing when the row has no time or its time leaves 32 bits.
    std::optional<std::int32_t> RowTime(std::uint64_t Row, double Stamp) const {
        double t;
        if (fUseStamps) {
            if (!(Stamp >= 0)) return std::nullopt;
            t = Stamp * ftimemult;
        } else {
            const TSegment* s = &fSegments.front();
            if (fSegments.size() > 1) s = &Segment(Row);
            // The first segment as the standard reading times rows: (sample number - 1) periods.
            t = s == &fSegments.front()
                    ? static_cast<double>(static_cast<std::int64_t>(Row) + fOrigin) * s->Period
                    : s->Start + static_cast<double>(Row - s->FirstRow) * s->Period + fOriginUs;
        }
        // Whole microseconds, halves to even: the rounding of the time stamps × timemult rule.
        const double us = std::nearbyint(t) - static_cast<double>(fBefo);
        if (!(us >= -2147483648.0 && us <= 2147483647.0)) return std::nullopt;
        return static_cast<std::int32_t>(us);
    }

    int nrates() const { return fnrates; }
    double samp() const { return fsamp; }
    TDateTime FirstTime() const { return fFirstTime; }
    TDateTime TrigerTime() const { return fTrigerTime; }
    bool UseSamp() const { return fUseSamp; }
    // Sample period in microseconds; meaningful only when UseSamp().
    double T() const { return fT; }
    // Microseconds from the first sample to the trigger.
    std::int64_t Befo() const { return fBefo; }
    double TimeMult() const { return ftimemult; }

private:
    struct TSegment {
        std::uint64_t FirstRow = 0;
        double Start = 0.0;  // µs from row 0 to the segment's first row
        double Period = 0.0; // µs
    };
    const TSegment& Segment(std::uint64_t Row) const;

    bool fExtended = false;
    bool fUseStamps = false;
    std::vector<TSegment> fSegments; // non-empty segments in row order
    std::int64_t fOrigin = 0;        // rows before row 0 as the sample numbers count
    double fOriginUs = 0.0;          // the same in µs at the first segment's rate

    int fnrates = 0;
    double fsamp = 0.0;
    double ftimemult = 1.0;
    TDateTime fFirstTime = 0.0;
    TDateTime fTrigerTime = 0.0;
    bool fUseSamp = false;
    double fT = 0.0;
    std::int64_t fBefo = 0;
};
