#include "uSourceChart.h"

TSourceChart::TSourceChart(TTimeView Time, const TAnalogColumn& Column, double Frequency,
                           const double* Current1, const double* Angle)
    : fTime(Time), fColumn(Column), fFrequency(Frequency), fCurrent1(Current1), fAngle(Angle),
      fReady(Current1 && Angle) {
}

void TSourceChart::EnsureSeries() const {
    std::call_once(fOnce, [this] {
        unsigned kinds = 0;
        if (!fCurrent1) kinds |= mkCurrent1;
        if (!fAngle) kinds |= mkAngle;
        if (!kinds) return;
        ComputeMeasureSeries(fTime, fFrequency, {{&fColumn, &fOwn}}, kinds);
        if (!fCurrent1) fCurrent1 = fOwn.SCurrent1.data();
        if (!fAngle) fAngle = fOwn.SAngle.data();
    });
    fReady.store(true, std::memory_order_release);
}
