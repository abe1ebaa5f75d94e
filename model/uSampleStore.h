#pragma once
// The samples of one record, stored once, column by column, for every view and measurement to read.

#include "uMinMaxPyramid.h"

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
// keeps its raw value. Raw values are kept as 32-bit integers while they are whole numbers or decimal
// fractions of a few digits (the integer then counts units of 10^-Decimals: the raw value is the integer
// divided by 10^Decimals, the very double that reading the written number gives), as 16-bit integers when
// the data file stores them so, and as doubles only for numbers 32 bits cannot hold exactly; the scaled
// value is computed on reading, with the same arithmetic as scaling at load time.
class TAnalogColumn {
public:
    TAnalogColumn() = default;
    // The valid range [min, max] may be real (extended reading); whole raw values are compared with it
    // rounded inwards.
    TAnalogColumn(double a, double b, double min, double max);

    std::size_t Count() const { return fCount; }
    double Raw(std::size_t i) const {
        if (!fRaw64.empty()) return fRaw64[i];
        if (!fRaw16.empty()) return static_cast<double>(fRaw16[i]);
        return fDecimals == 0 ? static_cast<double>(fRaw32[i]) : static_cast<double>(fRaw32[i]) / fDivisor;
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
    // Lowest and highest value of the rows in [From, To) that are no gaps; false when there is none. Costs
    // a few dozen reads with the range index (built while the rows are read, or by BuildIndex), one read
    // per row without it.
    bool MinMax(std::size_t From, std::size_t To, double& Min, double& Max) const;
    // The same for the raw values as kept (before the divisor and a·x + b), through the same index.
    bool RawMinMax(std::size_t From, std::size_t To, double& Min, double& Max) const;
    bool Indexed() const;
    // Builds the range index over every row (a column filled other than by the loader).
    void BuildIndex();
    // Lowest and highest value of every row, gaps included (a missing value left out; none: infinities in
    // reverse), once ComputeExtremes has found them (the loader does, from the index); false before.
    bool Extremes(double& Min, double& Max) const {
        if (!fHasExtremes) return false;
        Min = fExtremeMin;
        Max = fExtremeMax;
        return true;
    }
    void ComputeExtremes();
    std::size_t GapCount() const { return fGapCount; }
    // Raw values are whole numbers kept as integers.
    bool IsInteger() const { return fRaw64.empty() && fDecimals == 0; }
    // The integers kept count units of 10^-Decimals().
    int Decimals() const { return fDecimals; }
    // Bytes a raw value takes.
    std::size_t RawBytes() const { return !fRaw64.empty() ? 8 : !fRaw16.empty() ? 2 : 4; }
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
    void Truncate(std::size_t Count) {
        fCount = std::min(fCount, Count);
        fHasExtremes = false;
    }
    // Switches to double raw values; rows already written as integers are converted by the caller.
    void AllocateRaw64();
    // The 32-bit integers count units of 10^-Decimals (0 to 9).
    void SetDecimals(int Decimals);
    void ReleaseRaw32() { fRaw32.reset(); }
    // Marks the given rows as gaps (each once, any order).
    void SetGaps(const std::vector<std::uint32_t>& Rows);
    // The range index, filled while rows are read: StartIndex after the raw values are allocated, then
    // IndexBlock for each block of TMinMaxPyramid's Leaf rows once its values are written (GapRows: its rows
    // that are gaps, ascending; or, with Gaps null, the gaps already set), and PublishIndex for the blocks
    // written from the first on.
    void StartIndex();
    void IndexBlock(std::size_t Block, const std::uint32_t* GapRows, std::size_t GapCount);
    void IndexBlock(std::size_t Block);
    void PublishIndex(std::size_t Blocks);
    // Marks gaps whose raw value is the file's mark of a missing value (an integer that is no sample).
    void SetMissing(const std::vector<std::uint32_t>& Rows);
    // Makes the column hold exactly these values (a computed channel): no scaling, no gaps.
    void AssignValues(const double* Values, std::size_t Count);

private:
    double fA = 1.0, fB = 0.0;
    std::int32_t fMin = 0, fMax = 0;
    double fRealMin = 0.0, fRealMax = 0.0;
    int fDecimals = 0;
    double fDivisor = 1.0; // 10^fDecimals
    bool fHasExtremes = false;
    double fExtremeMin = 0.0, fExtremeMax = 0.0;
    std::size_t fCount = 0;
    TColumnBuffer<std::int32_t> fRaw32;
    TColumnBuffer<std::int16_t> fRaw16;
    TColumnBuffer<double> fRaw64;
    std::vector<std::uint64_t> fGapBits;
    std::size_t fGapCount = 0;
    std::vector<std::uint64_t> fMissingBits;
    // Raw extremes per block, of the raw type in use.
    TMinMaxPyramid<std::int16_t> fIndex16;
    TMinMaxPyramid<std::int32_t> fIndex32;
    TMinMaxPyramid<double> fIndex64;
    template <typename T>
    void IndexRaw(TMinMaxPyramid<T>& Index, const T* Raw, std::size_t Block, const std::uint32_t* GapRows,
                  std::size_t GapCount);
    template <typename T>
    TMinMaxRange<T> RangeOf(const TMinMaxPyramid<T>& Index, const T* Raw, std::size_t From,
                            std::size_t To) const;
    template <typename T>
    bool MinMaxRaw(const TMinMaxPyramid<T>& Index, const T* Raw, std::size_t From, std::size_t To,
                   double& Min, double& Max) const;
};

// One digital channel as the value of its first row and the rows where the value changes.
// Kept as the list of changes while that is the smaller form (a status changes a few times in a record), as
// one bit per row otherwise (a channel that flickers), so it never takes more than a bit per row beyond a
// list of 2048 changes.
class TDigitalColumn {
public:
    bool First = false;
    // Ascending rows whose value differs from the row before: the list form; empty in the bit form. Read
    // changes through ChangeCount, Change and NextChange, which serve both forms.
    std::vector<std::uint32_t> Changes;

    bool Value(std::size_t Row) const;
    // Rows holding 1 among the first Rows rows.
    std::size_t Ones(std::size_t Rows) const;
    std::size_t ChangeCount() const { return Dense() ? fDenseChanges : Changes.size(); }
    // The row of change K (0-based, K < ChangeCount()).
    std::size_t Change(std::size_t K) const;
    // The first change at a row after Row; ChangeCount() when there is none.
    std::size_t NextChange(std::size_t Row) const;
    bool Dense() const { return !fBits.empty(); }
    // Takes the bit form for Rows rows when the changes would take more.
    void Pack(std::size_t Rows);
    std::size_t MemoryBytes() const {
        return Changes.capacity() * sizeof(std::uint32_t) + fBits.size() * 8 + fRank.size() * 4;
    }

private:
    bool Bit(std::size_t Row) const { return (fBits[Row >> 6] >> (Row & 63)) & 1u; }
    // Bits of word W that start a change (differ from the bit before).
    std::uint64_t ChangeBits(std::size_t W) const;
    std::vector<std::uint64_t> fBits;
    std::size_t fRows = 0;
    std::size_t fDenseChanges = 0;
    // Changes before every 8th word, to find change K without counting from the start.
    std::vector<std::uint32_t> fRank;
};

// Read access to the row times of a record, kept either compact (whole microseconds from the trigger in
// 32 bits, every ordinary record) or wide (nanoseconds from the trigger in 64 bits: long records and time
// stamps finer than a microsecond). A raw pointer of microseconds converts to it, so columns of times kept
// elsewhere read through the same kernels.
class TTimeView {
public:
    TTimeView() = default;
    TTimeView(const std::int32_t* Us) : fUs(Us) {}
    static TTimeView OfNs(const std::int64_t* Ns) {
        TTimeView v;
        v.fNs = Ns;
        return v;
    }
    // Milliseconds from the trigger: the x of every chart. Exact for both forms (µs / 1000 and ns / 10^6
    // are the same quotient, rounded once).
    double Ms(std::size_t i) const { return fNs ? static_cast<double>(fNs[i]) / 1e6 : fUs[i] / 1000.0; }
    std::int64_t Ns(std::size_t i) const { return fNs ? fNs[i] : std::int64_t{fUs[i]} * 1000; }
    // Whole microseconds (a finer time rounds to the nearest, halves away from zero).
    std::int64_t Us(std::size_t i) const {
        if (!fNs) return fUs[i];
        const std::int64_t ns = fNs[i];
        return ns >= 0 ? (ns + 500) / 1000 : -((-ns + 500) / 1000);
    }
    std::int64_t operator[](std::size_t i) const { return Us(i); }
    bool Wide() const { return fNs != nullptr; }
    explicit operator bool() const { return fUs || fNs; }
    const std::int32_t* Compact() const { return fUs; }

private:
    const std::int32_t* fUs = nullptr;
    const std::int64_t* fNs = nullptr;
};

// The row times of a record (see TTimeView for the two forms).
class TTimeColumn {
public:
    TTimeColumn() = default;
    // Compact times, whole microseconds.
    TTimeColumn(TColumnBuffer<std::int32_t>&& Us) : fUs(std::move(Us)) {}
    static TTimeColumn Compact(std::size_t Count) { return TTimeColumn(TColumnBuffer<std::int32_t>(Count)); }
    static TTimeColumn Wide(std::size_t Count) {
        TTimeColumn c;
        c.fNs = TColumnBuffer<std::int64_t>(Count);
        return c;
    }

    std::size_t size() const { return fNs.empty() ? fUs.size() : fNs.size(); }
    bool empty() const { return size() == 0; }
    bool Wide() const { return !fNs.empty(); }
    TTimeView View() const { return fNs.empty() ? TTimeView(fUs.data()) : TTimeView::OfNs(fNs.data()); }
    TTimeView data() const { return View(); }
    double Ms(std::size_t i) const { return View().Ms(i); }
    std::int64_t Ns(std::size_t i) const { return View().Ns(i); }
    std::int64_t Us(std::size_t i) const { return View().Us(i); }
    std::int64_t operator[](std::size_t i) const { return Us(i); }

    // Writes one row's time in whole microseconds, whichever the form.
    class TRef {
    public:
        TRef(TTimeColumn& Column, std::size_t Index) : fColumn(Column), fIndex(Index) {}
        TRef& operator=(std::int64_t Us) {
            if (fColumn.Wide())
                fColumn.fNs[fIndex] = Us * 1000;
            else
                fColumn.fUs[fIndex] = static_cast<std::int32_t>(Us);
            return *this;
        }
        operator std::int64_t() const { return static_cast<const TTimeColumn&>(fColumn).Us(fIndex); }

    private:
        TTimeColumn& fColumn;
        std::size_t fIndex;
    };
    TRef operator[](std::size_t i) { return TRef(*this, i); }

    // For the loader: the buffer of the form in use.
    std::int32_t* Us32() { return fUs.data(); }
    std::int64_t* Ns64() { return fNs.data(); }
    void Truncate(std::size_t Count) {
        fUs.Truncate(Count);
        fNs.Truncate(Count);
    }
    void reset() {
        fUs.reset();
        fNs.reset();
    }
    // Bytes held per row.
    std::size_t RowBytes() const { return Wide() ? sizeof(std::int64_t) : sizeof(std::int32_t); }

private:
    TColumnBuffer<std::int32_t> fUs;
    TColumnBuffer<std::int64_t> fNs;
};

class TSampleStore {
public:
    // Row times from the trigger.
    TTimeColumn Time;
    std::vector<TAnalogColumn> Analog;
    std::vector<TDigitalColumn> Digital;

    // True when the row times never decrease (set by the reader).
    bool TimeSorted = true;

    std::size_t Rows() const { return Time.size(); }
    void Clear();
};
