#pragma once
// The samples of one record, stored once, column by column, for every view and measurement to read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// A buffer allocated without initialisation, so the threads that fill it are the first to touch it.
template <typename T> class TColumnBuffer {
public:
    TColumnBuffer() = default;
    explicit TColumnBuffer(std::size_t Count)
        : fData(std::make_unique_for_overwrite<T[]>(Count)), fCount(Count) {}
    T* data() { return fData.get(); }
    const T* data() const { return fData.get(); }
    std::size_t size() const { return fCount; }
    bool empty() const { return fCount == 0; }
    T& operator[](std::size_t i) { return fData[i]; }
    const T& operator[](std::size_t i) const { return fData[i]; }
    void reset() {
        fData.reset();
        fCount = 0;
    }
    // Keeps only the first Count elements (the memory stays).
    void Truncate(std::size_t Count) { fCount = std::min(fCount, Count); }

private:
    std::unique_ptr<T[]> fData;
    std::size_t fCount = 0;
};

// One analog channel. Values inside [min, max] are shown as raw · a + b; any other value is a gap that
// keeps its raw value. Raw values are kept as 32-bit integers while they are whole numbers (the usual
// case, half the memory), as doubles otherwise, and as 16-bit integers when the data file stores them so
// (a quarter); the scaled value is computed on reading, with the same arithmetic as scaling at load time.
class TAnalogColumn {
public:
    TAnalogColumn() = default;
    // The valid range [min, max] may be real (extended reading); whole raw values are compared with it
    // rounded inwards.
    TAnalogColumn(double a, double b, double min, double max);

    std::size_t Count() const { return fCount; }
    double Raw(std::size_t i) const {
        if (!fRaw64.empty()) return fRaw64[i];
        return fRaw16.empty() ? static_cast<double>(fRaw32[i]) : static_cast<double>(fRaw16[i]);
    }
    bool IsGap(std::size_t i) const { return fGapCount != 0 && (fGapBits[i >> 6] >> (i & 63)) & 1u; }
    // A gap where the file marks the value as missing (extended reading): it has no value at all.
    bool IsMissing(std::size_t i) const {
        return !fMissingBits.empty() && (fMissingBits[i >> 6] >> (i & 63)) & 1u;
    }
    // The value as the chart holds it: scaled, or the raw value of a gap; NaN for a missing value.
    double Value(std::size_t i) const {
        const double raw = Raw(i);
        if (!IsGap(i)) return raw * fA + fB;
        return IsMissing(i) ? std::numeric_limits<double>::quiet_NaN() : raw;
    }
    // Values [From, To) into Out, for bulk readers.
    void Values(std::size_t From, std::size_t To, double* Out) const;
    std::size_t GapCount() const { return fGapCount; }
    bool IsInteger() const { return fRaw64.empty(); }
    // The raw values as kept, for bulk readers: 16-bit ones, 32-bit ones or reals; nullptr for the kinds not
    // kept.
    const std::int16_t* Raw16() const { return fRaw16.data(); }
    const std::int32_t* Raw32() const { return fRaw32.data(); }
    const double* Raw64() const { return fRaw64.data(); }
    double A() const { return fA; }
    double B() const { return fB; }
    // The range for whole raw values: a raw value v is inside exactly when Min() <= v <= Max().
    std::int32_t Min() const { return fMin; }
    std::int32_t Max() const { return fMax; }
    // NaN is outside.
    bool InRange(double Raw) const { return fRealMin <= Raw && Raw <= fRealMax; }
    double RealMin() const { return fRealMin; }
    double RealMax() const { return fRealMax; }

    // Filled by the loader.
    void Allocate(std::size_t Count);
    // 16-bit raw values only (binary data files of 16-bit samples).
    void Allocate16(std::size_t Count);
    std::int32_t* Raw32() { return fRaw32.data(); }
    std::int16_t* Raw16() { return fRaw16.data(); }
    double* Raw64() { return fRaw64.data(); }
    // Keeps only the first Count rows; before SetGaps.
    void Truncate(std::size_t Count) { fCount = std::min(fCount, Count); }
    // Switches to double raw values; rows already written as integers are converted by the caller.
    void AllocateRaw64();
    void ReleaseRaw32() { fRaw32.reset(); }
    // Marks the given rows as gaps (each once, any order).
    void SetGaps(const std::vector<std::uint32_t>& Rows);
    // Marks gaps whose raw value is the file's mark of a missing value (an integer that is no sample).
    void SetMissing(const std::vector<std::uint32_t>& Rows);
    // Makes the column hold exactly these values (a computed channel): no scaling, no gaps.
    void AssignValues(const double* Values, std::size_t Count);

private:
    double fA = 1.0, fB = 0.0;
    std::int32_t fMin = 0, fMax = 0;
    double fRealMin = 0.0, fRealMax = 0.0;
    std::size_t fCount = 0;
    TColumnBuffer<std::int32_t> fRaw32;
    TColumnBuffer<std::int16_t> fRaw16;
    TColumnBuffer<double> fRaw64;
    std::vector<std::uint64_t> fGapBits;
    std::size_t fGapCount = 0;
    std::vector<std::uint64_t> fMissingBits;
};

// One digital channel as the value of its first row and the rows where the value changes.
class TDigitalColumn {
public:
    bool First = false;
    std::vector<std::uint32_t> Changes; // ascending rows whose value differs from the row before

    bool Value(std::size_t Row) const;
    // Rows holding 1 among the first Rows rows.
    std::size_t Ones(std::size_t Rows) const;
};

class TSampleStore {
public:
    // Row times in microseconds from the trigger.
    TColumnBuffer<std::int32_t> Time;
    std::vector<TAnalogColumn> Analog;
    std::vector<TDigitalColumn> Digital;

    // True when the row times never decrease (set by the reader).
    bool TimeSorted = true;

    std::size_t Rows() const { return Time.size(); }
    void Clear();
};
