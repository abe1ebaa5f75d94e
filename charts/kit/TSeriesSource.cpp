/*
 * Default bodies of the series-source interface and of its in-memory source. The base class
 * reports no gaps, unsorted X, no fast or known extremes and refuses writes, and it finds a Y
 * range by reading the points one by one. TMemorySeriesSource keeps three parallel arrays for X, Y
 * and the gap flag, which Add fills, and it counts the gaps and tracks whether X still never
 * decreases. It uses the gap count to skip the flag array where it can.
 */
#include "TSeriesSource.h"

#include <algorithm>
#include <limits>

namespace {
constexpr double Inf = std::numeric_limits<double>::infinity();
}

TSeriesSource::~TSeriesSource() = default;

bool TSeriesSource::IsNull(int) const {
    return false;
}

bool TSeriesSource::XSorted() const {
    return false;
}

bool TSeriesSource::MinMaxY(int From, int To, double& Min, double& Max) const {
    double mn = Inf, mx = -Inf;
    for (int i = From; i < To; ++i) {
        if (IsNull(i)) continue;
        const double y = Y(i);
        // A NaN Y fails both comparisons and so never changes the result.
        if (y < mn) mn = y;
        if (y > mx) mx = y;
    }
    if (mn > mx) return false;
    Min = mn;
    Max = mx;
    return true;
}

bool TSeriesSource::FastMinMaxY() const {
    return false;
}

bool TSeriesSource::YExtremes(double&, double&) const {
    return false;
}

bool TSeriesSource::SetX(int, double) {
    return false;
}

bool TSeriesSource::SetY(int, double) {
    return false;
}

int TMemorySeriesSource::Add(double X, double Y, bool Null) {
    // Written as !(X >= back) so a NaN X also clears the flag. For example, X values 1, 2, 2 stay
    // sorted, while 1, 3, 2 do not.
    if (!fX.empty() && !(X >= fX.back())) fSorted = false;
    fX.push_back(X);
    fY.push_back(Y);
    fNull.push_back(Null ? 1 : 0);
    if (Null) ++fNullCount;
    return static_cast<int>(fX.size()) - 1;
}

void TMemorySeriesSource::Clear() {
    fX.clear();
    fY.clear();
    fNull.clear();
    fNullCount = 0;
    // An empty source counts as sorted again.
    fSorted = true;
}

void TMemorySeriesSource::Reserve(int Capacity) {
    if (Capacity <= 0) return;
    const auto n = static_cast<size_t>(Capacity);
    fX.reserve(n);
    fY.reserve(n);
    fNull.reserve(n);
}

bool TMemorySeriesSource::MinMaxY(int From, int To, double& Min, double& Max) const {
    // Unlike the base version, this clips the range to the stored points: From = -3 and To = 1000
    // on 10 points scans indexes 0 to 9.
    From = std::max(From, 0);
    To = std::min(To, Count());
    double mn = Inf, mx = -Inf;
    const double* y = fY.data();
    // With no gap points, the flag array is not read at all.
    if (fNullCount == 0) {
        for (int i = From; i < To; ++i) {
            mn = std::min(mn, y[i]);
            mx = std::max(mx, y[i]);
        }
    } else {
        const unsigned char* n = fNull.data();
        for (int i = From; i < To; ++i) {
            if (n[i]) continue;
            mn = std::min(mn, y[i]);
            mx = std::max(mx, y[i]);
        }
    }
    if (mn > mx) return false;
    Min = mn;
    Max = mx;
    return true;
}

bool TMemorySeriesSource::SetX(int Index, double Value) {
    if (Index < 0 || Index >= Count()) return false;
    const auto i = static_cast<size_t>(Index);
    fX[i] = Value;
    // Only the two neighbours are checked. The flag is only ever cleared here, so moving a point
    // back into order leaves XSorted false until Clear.
    if ((i > 0 && !(fX[i - 1] <= Value)) || (i + 1 < fX.size() && !(Value <= fX[i + 1]))) fSorted = false;
    return true;
}

bool TMemorySeriesSource::SetY(int Index, double Value) {
    if (Index < 0 || Index >= Count()) return false;
    fY[static_cast<size_t>(Index)] = Value;
    return true;
}
