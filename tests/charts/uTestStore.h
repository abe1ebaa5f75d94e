#pragma once
// Small synthetic records for the channel view tests.

#include "uGlobal.h"
#include "uSampleStore.h"

#include <cstdint>
#include <vector>

// Row times in µs.
inline void SetTimes(TSampleStore& Store, const std::vector<std::int32_t>& TimeUs) {
    Store.Time = TColumnBuffer<std::int32_t>(TimeUs.size());
    for (std::size_t i = 0; i < TimeUs.size(); ++i) Store.Time[i] = TimeUs[i];
}

// Evenly spaced rows from 0.
inline void SetTimes(TSampleStore& Store, std::size_t Rows, std::int32_t StepUs) {
    std::vector<std::int32_t> t(Rows);
    for (std::size_t i = 0; i < Rows; ++i) t[i] = static_cast<std::int32_t>(i) * StepUs;
    SetTimes(Store, t);
}

// An analog column of whole raw values with the loader's valid-range rule.
inline void AddAnalog(TSampleStore& Store, const TAnalog& Info, const std::vector<std::int32_t>& Raw) {
    TAnalogColumn column(Info.a, Info.b, Info.min, Info.max);
    column.Allocate(Raw.size());
    std::vector<std::uint32_t> gaps;
    for (std::size_t i = 0; i < Raw.size(); ++i) {
        column.Raw32()[i] = Raw[i];
        if (!column.InRange(Raw[i])) gaps.push_back(static_cast<std::uint32_t>(i));
    }
    column.SetGaps(gaps);
    Store.Analog.push_back(std::move(column));
}

// An analog column holding these values as they are.
inline void AddValues(TSampleStore& Store, const std::vector<double>& Values) {
    TAnalogColumn column;
    column.AssignValues(Values.data(), Values.size());
    Store.Analog.push_back(std::move(column));
}

inline TAnalog MakeAnalog(std::uint32_t An, const QString& Name, const QString& Ph = QString(),
                          const QString& Units = QStringLiteral("A"), double A = 1.0,
                          std::int32_t Min = -99999, std::int32_t Max = 99999) {
    TAnalog a;
    a.An = An;
    a.ch_id = Name;
    a.ph = Ph;
    a.uu = Units;
    a.a = A;
    a.min = Min;
    a.max = Max;
    a.ReservChanel = IsReserveName(Name);
    return a;
}

inline TDigital MakeDigital(std::uint32_t Dn, const QString& Name) {
    TDigital d;
    d.Dn = Dn;
    d.ch_id = Name;
    d.ReservChanel = IsReserveName(Name);
    return d;
}

// A digital column from one value per row.
inline TDigitalColumn MakeDigitalColumn(const std::vector<int>& Values) {
    TDigitalColumn c;
    c.First = !Values.empty() && Values[0] != 0;
    for (std::size_t i = 1; i < Values.size(); ++i)
        if ((Values[i] != 0) != (Values[i - 1] != 0)) c.Changes.push_back(static_cast<std::uint32_t>(i));
    // As the loader leaves it: bits when the changes would take more.
    c.Pack(Values.size());
    return c;
}
