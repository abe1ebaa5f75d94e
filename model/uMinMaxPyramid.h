#pragma once
// The lowest and highest value of every block of 64 rows, and of every 8 entries of each level above, so
// the extremes of any row range cost a few dozen reads whatever its length: what lets a chart draw a time
// window of any size at the cost of its pixels.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

template <typename T> struct TMinMaxRange {
    T Min = std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity()
                                                 : std::numeric_limits<T>::max();
    T Max = std::numeric_limits<T>::has_infinity ? -std::numeric_limits<T>::infinity()
                                                 : std::numeric_limits<T>::lowest();
    bool Empty() const { return Max < Min; }
    void Add(T V) {
        Min = std::min(Min, V);
        Max = std::max(Max, V);
    }
    void Add(const TMinMaxRange& R) {
        Min = std::min(Min, R.Min);
        Max = std::max(Max, R.Max);
    }
};

// Built from the front: whoever fills the rows writes the level-0 entry of every block they complete and
// then publishes the blocks, which builds the levels above. A query uses an entry only when all its rows
// lie inside the range asked, so a range within the rows published reads only entries already built;
// nothing is ever moved, so queries may run while later blocks are written (the caller orders the two).
template <typename T> class TMinMaxPyramid {
public:
    using TRange = TMinMaxRange<T>;
    static constexpr std::size_t Leaf = 64; // rows per level-0 block
    static constexpr std::size_t Fan = 8;   // entries per entry of the level above

    // Room for Rows rows; nothing is built. Memory is taken only as entries are written.
    void Reset(std::size_t Rows) {
        fLevels.clear();
        std::size_t n = Rows / Leaf;
        while (n > 0) {
            fLevels.emplace_back(std::make_unique_for_overwrite<TRange[]>(n), n);
            if (n < Fan) break;
            n /= Fan;
        }
        fBuilt = std::vector<std::atomic<std::size_t>>(fLevels.size());
    }
    void Clear() {
        fLevels.clear();
        fBuilt.clear();
    }
    bool Empty() const { return fLevels.empty(); }
    std::size_t BlockCapacity() const { return fLevels.empty() ? 0 : fLevels[0].Count; }
    // Level-0 entry of block B, rows [B·64, B·64 + 64).
    TRange& Block(std::size_t B) { return fLevels[0].Data[B]; }
    std::size_t Blocks() const { return fBuilt.empty() ? 0 : fBuilt[0].load(std::memory_order_acquire); }

    // The first Count blocks are written: builds every entry above them whose blocks are all written.
    void Publish(std::size_t Count) {
        if (fLevels.empty()) return;
        std::size_t ready = std::min(Count, fLevels[0].Count);
        for (std::size_t l = 0; l < fLevels.size(); ++l) {
            const std::size_t built = fBuilt[l].load(std::memory_order_relaxed);
            if (ready <= built) break;
            if (l > 0) {
                const TRange* below = fLevels[l - 1].Data.get();
                for (std::size_t e = built; e < ready; ++e) {
                    TRange r;
                    for (std::size_t k = e * Fan; k < e * Fan + Fan; ++k) r.Add(below[k]);
                    fLevels[l].Data[e] = r;
                }
            }
            fBuilt[l].store(ready, std::memory_order_release);
            if (l + 1 < fLevels.size()) ready = std::min(fLevels[l + 1].Count, ready / Fan);
        }
    }

    // Extremes over rows [From, To); Scan(from, to, range) widens range by rows [from, to) read directly.
    template <typename F> TRange Query(std::size_t From, std::size_t To, F&& Scan) const {
        TRange r;
        std::size_t level = 0, unit = Leaf; // level 0: rows; level l > 0: entries of fLevels[l - 1]
        while (From < To) {
            const std::size_t first = (From + unit - 1) / unit;
            std::size_t end = To / unit;
            if (level < fLevels.size()) end = std::min(end, fBuilt[level].load(std::memory_order_acquire));
            if (first >= end || level >= fLevels.size()) {
                ScanLevel(level, From, To, r, Scan);
                break;
            }
            ScanLevel(level, From, first * unit, r, Scan);
            ScanLevel(level, end * unit, To, r, Scan);
            From = first;
            To = end;
            ++level;
            unit = Fan;
        }
        return r;
    }

private:
    struct TLevel {
        TLevel(std::unique_ptr<TRange[]> D, std::size_t N) : Data(std::move(D)), Count(N) {}
        std::unique_ptr<TRange[]> Data;
        std::size_t Count;
    };
    template <typename F>
    void ScanLevel(std::size_t Level, std::size_t From, std::size_t To, TRange& R, F& Scan) const {
        if (From >= To) return;
        if (Level == 0) {
            Scan(From, To, R);
            return;
        }
        const TRange* e = fLevels[Level - 1].Data.get();
        for (std::size_t k = From; k < To; ++k) R.Add(e[k]);
    }

    std::vector<TLevel> fLevels; // fLevels[0] per block of rows, fLevels[l] per Fan entries of fLevels[l - 1]
    std::vector<std::atomic<std::size_t>> fBuilt; // entries built per level
};
