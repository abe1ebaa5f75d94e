/*
 * Builds a source chart's missing first-harmonic and angle series on first demand, once, under a
 * once-flag. Readers test the acquire flag and enter EnsureSeries only until it is set; it is set
 * after every normal return, including the one with nothing to compute.
 */
#include "uSourceChart.h"

#include "uGlobal.h"

// With both series given nothing is left to compute, so the source starts ready and no reader
// takes the once-flag.
TSourceChart::TSourceChart(const std::int32_t* Time, const TAnalogColumn& Column, double Frequency,
                           const double* Current1, const double* Angle)
    : fTime(Time), fColumn(Column), fFrequency(Frequency), fCurrent1(Current1), fAngle(Angle),
      fReady(Current1 && Angle) {
}

void TSourceChart::EnsureSeries(const std::atomic<bool>* Cancel) const {
    // A throw leaves the flag unset, so the next read computes the series anew.
    std::call_once(fOnce, [this, Cancel] {
        unsigned kinds = 0;
        if (!fCurrent1) kinds |= mkCurrent1;
        if (!fAngle) kinds |= mkAngle;
        if (!kinds) return;
        const auto going = [Cancel] { return !Cancel || !Cancel->load(std::memory_order_relaxed); };
        ComputeMeasureSeries(fTime, fFrequency, {{&fColumn, &fOwn}}, kinds, going);
        if (!going()) throw EAbort();
        if (!fCurrent1) fCurrent1 = fOwn.SCurrent1.data();
        if (!fAngle) fAngle = fOwn.SAngle.data();
    });
    fReady.store(true, std::memory_order_release);
}
