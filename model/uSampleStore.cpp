#include "uSampleStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

TAnalogColumn::TAnalogColumn(double a, double b, double min, double max)
    : fA(a), fB(b), fRealMin(min), fRealMax(max) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    const double imin = std::ceil(min), imax = std::floor(max);
    if (!(imin <= imax) || imin > hi || imax < lo) {
        // No whole number lies inside: every whole raw value is a gap.
        fMin = std::numeric_limits<std::int32_t>::max();
        fMax = std::numeric_limits<std::int32_t>::min();
    } else {
        fMin = static_cast<std::int32_t>(std::max(imin, lo));
        fMax = static_cast<std::int32_t>(std::min(imax, hi));
    }
}

void TAnalogColumn::Values(std::size_t From, std::size_t To, double* Out) const {
    if (fGapCount == 0 && fRaw64.empty() && !fRaw16.empty()) {
        const std::int16_t* raw = fRaw16.data();
        for (std::size_t i = From; i < To; ++i) *Out++ = static_cast<double>(raw[i]) * fA + fB;
        return;
    }
    if (fGapCount == 0 && fRaw64.empty()) {
        const std::int32_t* raw = fRaw32.data();
        for (std::size_t i = From; i < To; ++i) *Out++ = static_cast<double>(raw[i]) * fA + fB;
        return;
    }
    for (std::size_t i = From; i < To; ++i) *Out++ = Value(i);
}

void TAnalogColumn::Allocate(std::size_t Count) {
    fCount = Count;
    fRaw32 = TColumnBuffer<std::int32_t>(Count);
    fRaw16.reset();
    fRaw64.reset();
    fGapBits.clear();
    fGapCount = 0;
    fMissingBits.clear();
}

void TAnalogColumn::Allocate16(std::size_t Count) {
    fCount = Count;
    fRaw16 = TColumnBuffer<std::int16_t>(Count);
    fRaw32.reset();
    fRaw64.reset();
    fGapBits.clear();
    fGapCount = 0;
    fMissingBits.clear();
}

void TAnalogColumn::AllocateRaw64() {
    if (fRaw64.empty()) fRaw64 = TColumnBuffer<double>(fCount);
}

void TAnalogColumn::SetGaps(const std::vector<std::uint32_t>& Rows) {
    if (Rows.empty()) return;
    fGapBits.assign((fCount + 63) / 64, 0);
    for (std::uint32_t r : Rows) fGapBits[r >> 6] |= std::uint64_t{1} << (r & 63);
    fGapCount = Rows.size();
}

void TAnalogColumn::SetMissing(const std::vector<std::uint32_t>& Rows) {
    if (Rows.empty()) return;
    fMissingBits.assign((fCount + 63) / 64, 0);
    for (std::uint32_t r : Rows) fMissingBits[r >> 6] |= std::uint64_t{1} << (r & 63);
}

void TAnalogColumn::AssignValues(const double* Values, std::size_t Count) {
    fA = 1.0;
    fB = 0.0;
    fCount = Count;
    fRaw32.reset();
    fRaw16.reset();
    fRaw64 = TColumnBuffer<double>(Count);
    std::copy(Values, Values + Count, fRaw64.data());
    fGapBits.clear();
    fGapCount = 0;
    fMissingBits.clear();
}

bool TDigitalColumn::Value(std::size_t Row) const {
    const auto flips = std::upper_bound(Changes.begin(), Changes.end(), Row) - Changes.begin();
    return First != (flips % 2 == 1);
}

std::size_t TDigitalColumn::Ones(std::size_t Rows) const {
    std::size_t ones = 0, start = 0;
    bool value = First;
    for (std::uint32_t c : Changes) {
        if (c >= Rows) break;
        if (value) ones += c - start;
        start = c;
        value = !value;
    }
    if (value && Rows > start) ones += Rows - start;
    return ones;
}

void TSampleStore::Clear() {
    Time.reset();
    Analog.clear();
    Digital.clear();
}
