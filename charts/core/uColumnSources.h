#pragma once
// Chart series sources over a record's column store: the charts draw the samples where they are kept.

#include "TSeriesSource.h"
#include "uSampleStore.h"

#include <algorithm>
#include <cstdint>

// Row times in ms (µs / 1000) with a constant Y: the time strip's and the overview's invisible points.
class TTimeColumnSource final : public TSeriesSource {
public:
    TTimeColumnSource(const TSampleStore& Store, double Y = 1.0) : fStore(Store), fY(Y) {}
    int Count() const override { return static_cast<int>(fStore.Rows()); }
    double X(int Index) const override { return fStore.Time.Ms(static_cast<std::size_t>(Index)); }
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
    double X(int Index) const override { return fStore.Time.Ms(static_cast<std::size_t>(Index)); }
    double Y(int Index) const override { return fColumn.Value(static_cast<std::size_t>(Index)); }
    bool IsNull(int Index) const override { return fColumn.IsGap(static_cast<std::size_t>(Index)); }
    bool XSorted() const override { return fStore.TimeSorted; }
    bool MinMaxY(int From, int To, double& Min, double& Max) const override {
        return fColumn.MinMax(static_cast<std::size_t>(std::max(From, 0)),
                              static_cast<std::size_t>(std::max(To, 0)), Min, Max);
    }
    bool FastMinMaxY() const override { return fColumn.Indexed(); }
    bool YExtremes(double& Min, double& Max) const override { return fColumn.Extremes(Min, Max); }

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
    double X(int Index) const override { return fStore.Time.Ms(static_cast<std::size_t>(Index)); }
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

// One digital strip as the staircase of its changes, the points a strip adds one by one (two per change:
// the level before and after, at the change's time), read from the column instead of copied: the start
// on the level of the first row (two points when it is on), two per change, and the end back to Off.
class TDigitalColumnSource final : public TSeriesSource {
public:
    TDigitalColumnSource(const TSampleStore& Store, const TDigitalColumn& Column, double On, double Off)
        : fStore(Store), fColumn(Column), fOn(On), fOff(Off), fChanges(Column.ChangeCount()),
          fRows(Store.Rows()), fBase(Column.First ? 2 : 0) {}
    int Count() const override { return fRows == 0 ? 0 : static_cast<int>(fBase + 2 * fChanges + 2); }
    double X(int Index) const override {
        const std::size_t k = static_cast<std::size_t>(Index);
        if (k < fBase) return fStore.Time.Ms(0);
        if (k < fBase + 2 * fChanges) return fStore.Time.Ms(fColumn.Change((k - fBase) / 2));
        return fStore.Time.Ms(fRows - 1);
    }
    double Y(int Index) const override {
        const std::size_t k = static_cast<std::size_t>(Index);
        if (k < fBase) return k == 0 ? fOff : fOn;
        if (k < fBase + 2 * fChanges) {
            const std::size_t j = (k - fBase) / 2;
            const bool after = fColumn.First != ((j + 1) % 2 == 1);
            return ((k - fBase) % 2 == 1) == after ? fOn : fOff;
        }
        const bool last = fColumn.First != (fChanges % 2 == 1);
        return k == fBase + 2 * fChanges && last ? fOn : fOff;
    }
    bool XSorted() const override { return fStore.TimeSorted; }
    // Any four points in a row hold a change, so both levels.
    bool MinMaxY(int From, int To, double& Min, double& Max) const override {
        From = std::max(From, 0);
        To = std::min(To, Count());
        if (To - From >= 4) {
            Min = std::min(fOn, fOff);
            Max = std::max(fOn, fOff);
            return true;
        }
        return TSeriesSource::MinMaxY(From, To, Min, Max);
    }
    bool FastMinMaxY() const override { return true; }
    // The level after the last row.
    double LastLevel() const { return fColumn.First != (fChanges % 2 == 1) ? fOn : fOff; }

private:
    const TSampleStore& fStore;
    const TDigitalColumn& fColumn;
    double fOn, fOff;
    std::size_t fChanges, fRows, fBase;
};
