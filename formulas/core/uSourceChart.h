#pragma once
// What formulas read and what they make: a source chart's samples with its measurement series, and the
// samples of a computed chart as its evaluation leaves them.

#include "uMeasure.h"
#include "uSampleStore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One source chart as a formula reads it: S at the sample values (a gap point gives the value it holds), D
// at the first-harmonic RMS series, ANGLE at the angle series. Safe to read from several threads.
class TSourceChart {
public:
    // Time and Column must outlive the source. Current1 and Angle, when given, hold one value per sample;
    // a series not given is computed from the column when first read.
    TSourceChart(const std::int32_t* Time, const TAnalogColumn& Column, double Frequency,
                 const double* Current1 = nullptr, const double* Angle = nullptr);
    TSourceChart(const TSourceChart&) = delete;
    TSourceChart& operator=(const TSourceChart&) = delete;

    std::size_t Count() const { return fColumn.Count(); }
    double Value(std::size_t i) const { return fColumn.Value(i); }
    // The row times in microseconds, one per sample (x in ms is the time / 1000).
    const std::int32_t* Time() const { return fTime; }
    // The series computed on first use stop when Cancel is set: the read then raises EAbort and the series
    // are computed whole by a later read.
    const double* Current1(const std::atomic<bool>* Cancel = nullptr) const {
        if (!fReady.load(std::memory_order_acquire)) EnsureSeries(Cancel);
        return fCurrent1;
    }
    const double* Angle(const std::atomic<bool>* Cancel = nullptr) const {
        if (!fReady.load(std::memory_order_acquire)) EnsureSeries(Cancel);
        return fAngle;
    }
    // Computes the series not given, if not done yet (for timing the evaluation apart from them).
    void EnsureSeries(const std::atomic<bool>* Cancel = nullptr) const;
    bool SeriesReady() const { return fReady.load(std::memory_order_acquire); }

private:
    const std::int32_t* fTime;
    const TAnalogColumn& fColumn;
    double fFrequency;
    mutable const double* fCurrent1;
    mutable const double* fAngle;
    mutable std::once_flag fOnce;
    mutable std::atomic<bool> fReady;
    mutable TMeasureSeries fOwn;
};

// The source chart array: slot k - 1 is source k; an empty slot is nullptr.
using TAChartAr = std::vector<std::shared_ptr<const TSourceChart>>;

// The samples of a computed chart (in the program, what its new view holds): one point per sample the
// value loop reached, a value or a gap holding 0, and after the after-load step the measurement series.
struct TComputedChart {
    // Set by whoever adds the view: the record's nominal frequency for the after-load step.
    double Frequency = 0.0;
    // Points appended by the value loop.
    std::size_t Points = 0;
    // Values (a = 1, b = 0, the new channel's min and max); gap rows hold 0.
    TAnalogColumn Column;
    // SCurrent1 and SAngle after the after-load step, SAngle overwritten by the angle formula.
    TMeasureSeries Measure;
    // The after-load step ran (the value loop completed).
    bool AfterLoad = false;
};
