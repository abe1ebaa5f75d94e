#pragma once
// Measurements over one nominal period ending at a sample: RMS of harmonics 1, 2, 3 and 5 and the phase
// angle of the fundamental, by direct Fourier sums.

#include "uSampleStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct TCurrentValues {
    double Current1 = 0.0;
    double Current2 = 0.0;
    double Current3 = 0.0;
    double Current5 = 0.0;
};

// The angle of a fundamental whose sine and cosine parts are both zero.
constexpr double NoAngle = 65535.0;

// One harmonic order of a window: its RMS value and its angle by the fundamental's rule.
struct THarmonic {
    double Value = 0.0;
    double Angle = NoAngle;
};

// The series that a measurement fills, one value per sample; NaN where no measurement can be formed.
enum TMeasureKind : unsigned {
    mkCurrent1 = 1u << 0,
    mkCurrent2 = 1u << 1,
    mkCurrent3 = 1u << 2,
    mkCurrent5 = 1u << 3,
    mkAngle = 1u << 4,
    mkAll = 0x1fu,
};

class TCurrentCalc {
public:
    // Time: the record's row times; Column: the channel; Frequency: the nominal frequency in Hz.
    TCurrentCalc(TTimeView Time, const TAnalogColumn& Column, double Frequency);

    // The measurement at sample P. Nothing when it cannot be formed: no nominal frequency, samples without
    // a positive spacing, less than one sample per period, or a record too short for the window.
    std::optional<TCurrentValues> CalcCurrentValues(std::size_t P, double& Angle) const;

    // The fundamental alone at P: Current1 and Angle exactly as CalcCurrentValues gives them, for a quarter
    // of the work (phasors of many samples).
    std::optional<double> CalcCurrent1(std::size_t P, double& Angle) const;

    // Orders 1 … H at P by the same sums (so orders 1, 2, 3 and 5 equal Current1, 2, 3 and 5), and the
    // window's mean in Dc. Nothing when the measurement cannot be formed; H is not limited here.
    std::optional<std::vector<THarmonic>> CalcHarmonics(std::size_t P, std::size_t H, double& Dc) const;

    // Samples per period at P and the index of the window's last sample; false when there is no window.
    bool Window(std::size_t P, std::size_t& N, std::size_t& End) const;

    // Fills Out[k][i - From] for samples [From, To), k in the order Current1, 2, 3, 5, Angle; a null
    // pointer skips that series. Slides the sums from sample to sample and recomputes them
    // exactly at least once per window, so it agrees with CalcCurrentValues to rounding.
    void FillSeries(std::size_t From, std::size_t To, double* const Out[5]) const;

    // The fundamental's cosine and sine parts A = Σy·cos·2/N and B = Σy·sin·2/N for samples [From, To)
    // (NaN where there is no window), slid as FillSeries slides them: Current1 = √(A² + B²)/√2 and the angle
    // follows from A and B by the kernel's rule.
    void FillFundamental(std::size_t From, std::size_t To, double* A, double* B) const;

    // The window lengths whose tables are kept: a record whose sample spacing varies meets a new length
    // at many samples, and the tables of a low frequency are megabytes each.
    static constexpr std::size_t MaxTables = 4;
    std::size_t CachedTables() const;

private:
    using TTable = std::shared_ptr<const std::vector<double>>;
    double X(std::size_t i) const { return fTime.Ms(i); }
    // Cosine and sine of h·ω·i for h = 1, 2, 3, 5 and i = 1 … N, kept for the MaxTables lengths used
    // last. Shared, so a table in use stays alive when another thread drops it from the cache.
    TTable Table(std::size_t N) const;
    void DirectSums(std::size_t End, std::size_t N, double Sums[8]) const;
    // The sums of the first H harmonics slid from sample to sample; Emit(offset, sums or nullptr, N).
    template <int H, typename TEmit> void Slide(std::size_t From, std::size_t To, TEmit Emit) const;

    TTimeView fTime;
    const TAnalogColumn& fColumn;
    double fFrequency;
    std::size_t fCount;
    mutable std::mutex fTableMutex;
    mutable std::vector<std::pair<std::size_t, TTable>> fTables; // the most recently used first
};

// RMS values and angle from the four harmonics' sums Σy·cos and Σy·sin over N samples.
TCurrentValues CurrentsFromSums(const double Sums[8], std::size_t N, double& Angle);

// The whole measurement series of one channel, computed when first needed.
struct TMeasureSeries {
    // Left uninitialised until the workers fill them, so the first touch of the memory is spread over them.
    TColumnBuffer<double> SCurrent1, SCurrent2, SCurrent3, SCurrent5, SAngle;
    TColumnBuffer<double>& Of(TMeasureKind Kind);
};

// Fills the asked kinds of the given channels' series on worker threads. Tick runs on the calling thread
// while the work goes on; returning false from it cancels (the series then stay incomplete and empty).
// Kinds already present are not computed again.
void ComputeMeasureSeries(const TSampleStore& Store, double Frequency,
                          const std::vector<std::size_t>& Channels, unsigned Kinds,
                          std::vector<TMeasureSeries>& Series, const std::function<bool()>& Tick = {},
                          int Threads = 0);

// One column and the series to fill for it, for columns kept outside a store (computed channels).
struct TMeasureTarget {
    const TAnalogColumn* Column;
    TMeasureSeries* Series;
};

// The same over columns of Column->Count() rows each, whose row times are Time. A target listed twice is
// computed once.
void ComputeMeasureSeries(TTimeView Time, double Frequency, const std::vector<TMeasureTarget>& Targets,
                          unsigned Kinds, const std::function<bool()>& Tick = {}, int Threads = 0);
