/*
 * Holds a record's sample columns. An analog column keeps raw 16- or 32-bit integers (32-bit with
 * an optional decimal divisor) or doubles, scaled as raw·a+b, with bitmaps of gap and missing rows
 * and a min/max pyramid over fixed leaf blocks for range extremes. A digital column keeps a sorted
 * list of change rows or, when that list would be large, one bit per row with change counts per
 * eight words. The Allocate methods reset a column, then the rows are filled, and indexing runs
 * StartIndex, IndexBlock per block, then PublishIndex. Where several buffers are filled, fRaw64
 * wins over fRaw16 over fRaw32.
 */
#include "uSampleStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

// fMin and fMax are the whole raw values inside [min, max], clamped to the int32 range: min −2.5,
// max 3.7 give −2 and 3.
TAnalogColumn::TAnalogColumn(double a, double b, double min, double max)
    : fA(a), fB(b), fRealMin(min), fRealMax(max) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    const double imin = std::ceil(min), imax = std::floor(max);
    // The negated test also catches a NaN bound; min 0.2, max 0.8 give imin 1 above imax 0, so
    // fMin ends above fMax.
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
    // Fast paths for a column with no gaps and no double buffer; the 16-bit path applies no
    // divisor. Out receives To−From values.
    if (fGapCount == 0 && fRaw64.empty() && !fRaw16.empty()) {
        const std::int16_t* raw = fRaw16.data();
        for (std::size_t i = From; i < To; ++i) *Out++ = static_cast<double>(raw[i]) * fA + fB;
        return;
    }
    if (fGapCount == 0 && fRaw64.empty() && fDecimals == 0) {
        const std::int32_t* raw = fRaw32.data();
        for (std::size_t i = From; i < To; ++i) *Out++ = static_cast<double>(raw[i]) * fA + fB;
        return;
    }
    // With decimals the raw value is divided first: raw 1234 with 2 decimals, a 1 and b 0 gives
    // 12.34.
    if (fGapCount == 0 && fRaw64.empty()) {
        const std::int32_t* raw = fRaw32.data();
        for (std::size_t i = From; i < To; ++i) *Out++ = static_cast<double>(raw[i]) / fDivisor * fA + fB;
        return;
    }
    // Any other column goes row by row through Value, which covers gaps and the double buffer.
    for (std::size_t i = From; i < To; ++i) *Out++ = Value(i);
}

template <typename T>
void TAnalogColumn::IndexRaw(TMinMaxPyramid<T>& Index, const T* Raw, std::size_t Block,
                             const std::uint32_t* GapRows, std::size_t GapCount) {
    constexpr std::size_t Leaf = TMinMaxPyramid<T>::Leaf;
    // A block covers Leaf rows from Block·Leaf, and all of them are read; a block past the
    // pyramid's capacity is ignored.
    if (Block >= Index.BlockCapacity()) return;
    const std::size_t from = Block * Leaf;
    TMinMaxRange<T> r;
    if (GapCount == 0) {
        // Without a gap the loop has no branch and vectorises.
        T mn = Raw[from], mx = Raw[from];
        for (std::size_t i = from + 1; i < from + Leaf; ++i) {
            mn = std::min(mn, Raw[i]);
            mx = std::max(mx, Raw[i]);
        }
        r.Min = mn;
        r.Max = mx;
    } else {
        std::size_t g = 0;
        for (std::size_t i = from; i < from + Leaf; ++i) {
            // GapRows must be ascending and inside the block; g walks them alongside i, and a
            // block of only gaps leaves r empty.
            if (g < GapCount && GapRows[g] == i) {
                ++g;
                continue;
            }
            r.Add(Raw[i]);
        }
    }
    Index.Block(Block) = r;
}

void TAnalogColumn::IndexBlock(std::size_t Block, const std::uint32_t* GapRows, std::size_t GapCount) {
    if (!fRaw64.empty())
        IndexRaw(fIndex64, fRaw64.data(), Block, GapRows, GapCount);
    else if (!fRaw16.empty())
        IndexRaw(fIndex16, fRaw16.data(), Block, GapRows, GapCount);
    else if (!fRaw32.empty())
        IndexRaw(fIndex32, fRaw32.data(), Block, GapRows, GapCount);
}

void TAnalogColumn::IndexBlock(std::size_t Block) {
    constexpr std::size_t Leaf = TMinMaxPyramid<double>::Leaf;
    // A block has Leaf rows, so Leaf entries hold every gap it can have.
    std::uint32_t gaps[Leaf];
    std::size_t n = 0;
    // Skipped when there are no gaps; stops at fCount in a partial last block.
    for (std::size_t i = Block * Leaf; i < std::min(fCount, Block * Leaf + Leaf) && fGapCount != 0; ++i)
        if (IsGap(i)) gaps[n++] = static_cast<std::uint32_t>(i);
    IndexBlock(Block, gaps, n);
}

void TAnalogColumn::StartIndex() {
    // All three pyramids are cleared and only the one of the winning buffer is sized.
    fIndex16.Clear();
    fIndex32.Clear();
    fIndex64.Clear();
    if (!fRaw64.empty())
        fIndex64.Reset(fCount);
    else if (!fRaw16.empty())
        fIndex16.Reset(fCount);
    else if (!fRaw32.empty())
        fIndex32.Reset(fCount);
}

void TAnalogColumn::PublishIndex(std::size_t Blocks) {
    fIndex16.Publish(Blocks);
    fIndex32.Publish(Blocks);
    fIndex64.Publish(Blocks);
}

void TAnalogColumn::BuildIndex() {
    StartIndex();
    // Only full blocks are indexed; the rows after the last full block form no block here.
    const std::size_t blocks = fCount / TMinMaxPyramid<double>::Leaf;
    for (std::size_t b = 0; b < blocks; ++b) IndexBlock(b);
    PublishIndex(blocks);
}

void TAnalogColumn::ComputeExtremes() {
    // An empty column keeps lo = +∞ and hi = −∞, so fExtremeMin above fExtremeMax means no value.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    if (!MinMax(0, fCount, lo, hi)) lo = std::numeric_limits<double>::infinity(), hi = -lo;
    // The gaps hold their raw values; only their rows are read.
    for (std::size_t w = 0; w < fGapBits.size() && fGapCount != 0; ++w)
        for (std::uint64_t bits = fGapBits[w]; bits != 0; bits &= bits - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            if (i >= fCount) break;
            const double v = Value(i);
            // True only for NaN, which is left out of the extremes.
            if (v != v) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    fExtremeMin = lo;
    fExtremeMax = hi;
    fHasExtremes = true;
}

bool TAnalogColumn::Indexed() const {
    if (!fRaw64.empty()) return !fIndex64.Empty();
    if (!fRaw16.empty()) return !fIndex16.Empty();
    return !fIndex32.Empty();
}

template <typename T>
TMinMaxRange<T> TAnalogColumn::RangeOf(const TMinMaxPyramid<T>& Index, const T* Raw, std::size_t From,
                                       std::size_t To) const {
    To = std::min(To, fCount);
    // A range empty after clipping To to fCount gives an empty result.
    if (From >= To) return {};
    const auto scan = [&](std::size_t F, std::size_t E, TMinMaxRange<T>& R) {
        if (fGapCount == 0) {
            for (std::size_t i = F; i < E; ++i) R.Add(Raw[i]);
        } else {
            for (std::size_t i = F; i < E; ++i)
                if (!IsGap(i)) R.Add(Raw[i]);
        }
    };
    return Index.Query(From, To, scan);
}

template <typename T>
bool TAnalogColumn::MinMaxRaw(const TMinMaxPyramid<T>& Index, const T* Raw, std::size_t From, std::size_t To,
                              double& Min, double& Max) const {
    const TMinMaxRange<T> r = RangeOf(Index, Raw, From, To);
    if (r.Empty()) return false;
    // Scaling is monotonic (rounding never reverses an order): the raw extremes give the value extremes.
    const double d = std::is_same_v<T, std::int32_t> ? fDivisor : 1.0;
    double lo = static_cast<double>(r.Min) / d * fA + fB, hi = static_cast<double>(r.Max) / d * fA + fB;
    // A negative a reverses order: raw 10 and 20 with a −1 and b 0 give −10 and −20, swapped to
    // −20 and −10.
    if (lo > hi) std::swap(lo, hi);
    Min = lo;
    Max = hi;
    return true;
}

// The extremes of the stored raw values, with no divisor or scale; false when the range holds no
// value.
bool TAnalogColumn::RawMinMax(std::size_t From, std::size_t To, double& Min, double& Max) const {
    const auto take = [&](const auto& R) {
        if (R.Empty()) return false;
        Min = static_cast<double>(R.Min);
        Max = static_cast<double>(R.Max);
        return true;
    };
    if (!fRaw64.empty()) return take(RangeOf(fIndex64, fRaw64.data(), From, To));
    if (!fRaw16.empty()) return take(RangeOf(fIndex16, fRaw16.data(), From, To));
    if (!fRaw32.empty()) return take(RangeOf(fIndex32, fRaw32.data(), From, To));
    return false;
}

bool TAnalogColumn::MinMax(std::size_t From, std::size_t To, double& Min, double& Max) const {
    if (!fRaw64.empty()) return MinMaxRaw(fIndex64, fRaw64.data(), From, To, Min, Max);
    if (!fRaw16.empty()) return MinMaxRaw(fIndex16, fRaw16.data(), From, To, Min, Max);
    if (!fRaw32.empty()) return MinMaxRaw(fIndex32, fRaw32.data(), From, To, Min, Max);
    return false;
}

// A 32-bit buffer of Count rows; gaps, missing rows, indexes and cached extremes are dropped,
// while a and b are kept.
void TAnalogColumn::Allocate(std::size_t Count) {
    fCount = Count;
    SetDecimals(0);
    fHasExtremes = false;
    fRaw32 = TColumnBuffer<std::int32_t>(Count);
    fRaw16.reset();
    fRaw64.reset();
    fGapBits.clear();
    fGapCount = 0;
    fMissingBits.clear();
    fIndex16.Clear();
    fIndex32.Clear();
    fIndex64.Clear();
}

void TAnalogColumn::Allocate16(std::size_t Count) {
    fCount = Count;
    SetDecimals(0);
    fHasExtremes = false;
    fRaw16 = TColumnBuffer<std::int16_t>(Count);
    fRaw32.reset();
    fRaw64.reset();
    fGapBits.clear();
    fGapCount = 0;
    fMissingBits.clear();
    fIndex16.Clear();
    fIndex32.Clear();
    fIndex64.Clear();
}

// fDivisor is 10 to the power Decimals: 3 gives 1000.
void TAnalogColumn::SetDecimals(int Decimals) {
    fDecimals = Decimals;
    fDivisor = 1.0;
    for (int k = 0; k < Decimals; ++k) fDivisor *= 10.0;
}

void TAnalogColumn::AllocateRaw64() {
    // An existing double buffer is kept; the integer buffer stays, but fRaw64 is checked first
    // everywhere and so takes over.
    if (fRaw64.empty()) fRaw64 = TColumnBuffer<double>(fCount);
}

void TAnalogColumn::SetGaps(const std::vector<std::uint32_t>& Rows) {
    fHasExtremes = false;
    if (Rows.empty()) return;
    // One bit per row, 64 to a word: row 70 sets bit 6 of word 1; every row must be below fCount,
    // and an empty list keeps the gaps already set.
    fGapBits.assign((fCount + 63) / 64, 0);
    for (std::uint32_t r : Rows) fGapBits[r >> 6] |= std::uint64_t{1} << (r & 63);
    fGapCount = Rows.size();
}

void TAnalogColumn::SetMissing(const std::vector<std::uint32_t>& Rows) {
    if (Rows.empty()) return;
    fMissingBits.assign((fCount + 63) / 64, 0);
    for (std::uint32_t r : Rows) fMissingBits[r >> 6] |= std::uint64_t{1} << (r & 63);
}

// A copy of Count doubles with a 1 and b 0, so values read back as given.
void TAnalogColumn::AssignValues(const double* Values, std::size_t Count) {
    fA = 1.0;
    fB = 0.0;
    fCount = Count;
    SetDecimals(0);
    fHasExtremes = false;
    fRaw32.reset();
    fRaw16.reset();
    fRaw64 = TColumnBuffer<double>(Count);
    std::copy(Values, Values + Count, fRaw64.data());
    fGapBits.clear();
    fGapCount = 0;
    fMissingBits.clear();
    fIndex16.Clear();
    fIndex32.Clear();
    fIndex64.Clear();
}

bool TDigitalColumn::Value(std::size_t Row) const {
    // The dense form reads the bit, false past fRows. The list counts changes at or before Row:
    // First false, Changes {3, 7}, Row 5 gives one flip and true.
    if (Dense()) return Row < fRows && Bit(Row);
    const auto flips = std::upper_bound(Changes.begin(), Changes.end(), Row) - Changes.begin();
    return First != (flips % 2 == 1);
}

std::uint64_t TDigitalColumn::ChangeBits(std::size_t W) const {
    const std::uint64_t word = fBits[W];
    // The value of the row before the word: the top bit of the previous word, or First for row 0.
    const std::uint64_t before = W == 0 ? (First ? 1u : 0u) : fBits[W - 1] >> 63;
    // Each bit XORed with the one below it marks the rows whose value differs from the row before.
    std::uint64_t changes = word ^ ((word << 1) | before);
    if (W == 0) changes &= ~std::uint64_t{1}; // row 0 starts no change
    // Bits past the last row of the final word are masked out.
    if (W == fBits.size() - 1 && fRows % 64 != 0) changes &= (std::uint64_t{1} << (fRows % 64)) - 1;
    return changes;
}

void TDigitalColumn::Pack(std::size_t Rows) {
    fBits.clear();
    fRank.clear();
    fRows = Rows;
    fDenseChanges = 0;
    // The list takes 32 bits a change; a short one stays whatever the rows.
    if (Changes.size() * 32 <= std::max<std::size_t>(Rows, std::size_t{1} << 16)) return;
    fBits.assign((Rows + 63) / 64, 0);
    bool value = First;
    std::size_t from = 0;
    auto fill = [&](std::size_t To) {
        if (value)
            for (std::size_t r = from; r < To; ++r) fBits[r >> 6] |= std::uint64_t{1} << (r & 63);
        from = To;
    };
    for (std::uint32_t c : Changes) {
        if (c >= Rows) break;
        fill(c);
        value = !value;
    }
    fill(Rows);
    // Swapping with an empty vector releases the list's memory.
    std::vector<std::uint32_t>().swap(Changes);
    fRank.reserve(fBits.size() / 8 + 1);
    std::size_t n = 0;
    for (std::size_t w = 0; w < fBits.size(); ++w) {
        // fRank[g] is the number of changes in all words before word 8·g.
        if (w % 8 == 0) fRank.push_back(static_cast<std::uint32_t>(n));
        n += static_cast<std::size_t>(std::popcount(ChangeBits(w)));
    }
    fDenseChanges = n;
}

std::size_t TDigitalColumn::Change(std::size_t K) const {
    if (!Dense()) return Changes[K];
    std::size_t g =
        static_cast<std::size_t>(std::upper_bound(fRank.begin(), fRank.end(), K) - fRank.begin()) - 1;
    std::size_t before = fRank[g];
    for (std::size_t w = g * 8; w < fBits.size(); ++w) {
        std::uint64_t bits = ChangeBits(w);
        const std::size_t n = static_cast<std::size_t>(std::popcount(bits));
        if (before + n > K) {
            // Clears the K − before lowest changes of the word, leaving the wanted one lowest.
            for (std::size_t skip = K - before; skip > 0; --skip) bits &= bits - 1;
            return w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        }
        before += n;
    }
    return fRows;
}

std::size_t TDigitalColumn::NextChange(std::size_t Row) const {
    // The number of changes at or before Row, which is also the index of the first change after
    // it.
    if (!Dense())
        return static_cast<std::size_t>(std::upper_bound(Changes.begin(), Changes.end(), Row) -
                                        Changes.begin());
    // Changes up to Row, counted from the rank before its word group.
    if (Row + 1 >= fRows) return fDenseChanges;
    const std::size_t w = (Row + 1) >> 6;
    std::size_t n = fRank[w / 8];
    for (std::size_t k = w / 8 * 8; k < w; ++k) n += static_cast<std::size_t>(std::popcount(ChangeBits(k)));
    // Keeps rows of word w up to Row: Row 69 gives w 1 and bits 0–5, rows 64–69.
    const std::uint64_t below = (std::uint64_t{1} << ((Row + 1) & 63)) - 1;
    return n + static_cast<std::size_t>(std::popcount(ChangeBits(w) & below));
}

// The number of rows below Rows whose value is 1.
std::size_t TDigitalColumn::Ones(std::size_t Rows) const {
    if (Dense()) {
        Rows = std::min(Rows, fRows);
        std::size_t ones = 0;
        for (std::size_t w = 0; w < Rows / 64; ++w) ones += static_cast<std::size_t>(std::popcount(fBits[w]));
        if (Rows % 64)
            ones += static_cast<std::size_t>(
                std::popcount(fBits[Rows / 64] & ((std::uint64_t{1} << (Rows % 64)) - 1)));
        return ones;
    }
    std::size_t ones = 0, start = 0;
    bool value = First;
    for (std::uint32_t c : Changes) {
        if (c >= Rows) break;
        // Each run from start to the next change adds its length when its value is 1.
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
