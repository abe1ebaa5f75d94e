#pragma once
// The rule that turns a data row's sample number or time stamp into its time, shared by the loader and
// the time axis so both place every row identically.

#include "uGlobal.h"

#include <cstdint>

#include <cstddef>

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
    int fnrates = 0;
    double fsamp = 0.0;
    double ftimemult = 1.0;
    TDateTime fFirstTime = 0.0;
    TDateTime fTrigerTime = 0.0;
    bool fUseSamp = false;
    double fT = 0.0;
    std::int64_t fBefo = 0;
};
