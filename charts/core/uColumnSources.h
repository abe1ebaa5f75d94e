#pragma once
// Chart series sources over a record's column store: the charts draw the samples where they are kept.

#include "TSeriesSource.h"
#include "uSampleStore.h"

#include <cstdint>

// Row times in ms (µs / 1000) with a constant Y: the time strip's and the overview's invisible points.
class TTimeColumnSource final : public TSeriesSource {
public:
    TTimeColumnSource(const TSampleStore& Store, double Y = 1.0) : fStore(Store), fY(Y) {}
    int Count() const override { return static_cast<int>(fStore.Rows()); }
    double X(int Index) const override { return fStore.Time[static_cast<std::size_t>(Index)] / 1000.0; }
    double Y(int) const override { return fY; }
    bool XSorted() const override { return fStore.TimeSorted; }

private:
    const TSampleStore& fStore;
    double fY;
};

// One analog channel: x = row time in ms, y = the value as the chart holds it (scaled, or the raw value
// of a gap, which is not drawn).
class TAnalogColumnSource final : public TSeriesSource {
public:
    TAnalogColumnSource(const TSampleStore& Store, const TAnalogColumn& Column)
        : fStore(Store), fColumn(Column) {}
    int Count() const override { return static_cast<int>(fColumn.Count()); }
    double X(int Index) const override { return fStore.Time[static_cast<std::size_t>(Index)] / 1000.0; }
    double Y(int Index) const override { return fColumn.Value(static_cast<std::size_t>(Index)); }
    bool IsNull(int Index) const override { return fColumn.IsGap(static_cast<std::size_t>(Index)); }
    bool XSorted() const override { return fStore.TimeSorted; }

private:
    const TSampleStore& fStore;
    const TAnalogColumn& fColumn;
};

// A per-sample series computed from a channel (RMS of a harmonic, the angle): x = row time, y = the value,
// NaN (no measurement) not drawn. Values may be written (a computed channel's angle is set from outside).
class TValueColumnSource final : public TSeriesSource {
public:
    TValueColumnSource(const TSampleStore& Store, TColumnBuffer<double>& Values)
        : fStore(Store), fValues(Values) {}
    int Count() const override { return static_cast<int>(fValues.size()); }
    double X(int Index) const override { return fStore.Time[static_cast<std::size_t>(Index)] / 1000.0; }
    double Y(int Index) const override { return fValues[static_cast<std::size_t>(Index)]; }
    bool IsNull(int Index) const override {
        return fValues[static_cast<std::size_t>(Index)] != fValues[static_cast<std::size_t>(Index)];
    }
    bool XSorted() const override { return fStore.TimeSorted; }
    bool SetY(int Index, double Value) override {
        fValues[static_cast<std::size_t>(Index)] = Value;
        return true;
    }

private:
    const TSampleStore& fStore;
    TColumnBuffer<double>& fValues;
};
