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
        if (y < mn) mn = y;
        if (y > mx) mx = y;
    }
    if (mn > mx) return false;
    Min = mn;
    Max = mx;
    return true;
}

bool TSeriesSource::SetX(int, double) {
    return false;
}

bool TSeriesSource::SetY(int, double) {
    return false;
}

int TMemorySeriesSource::Add(double X, double Y, bool Null) {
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
    From = std::max(From, 0);
    To = std::min(To, Count());
    double mn = Inf, mx = -Inf;
    const double* y = fY.data();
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
    if ((i > 0 && !(fX[i - 1] <= Value)) || (i + 1 < fX.size() && !(Value <= fX[i + 1]))) fSorted = false;
    return true;
}

bool TMemorySeriesSource::SetY(int Index, double Value) {
    if (Index < 0 || Index >= Count()) return false;
    fY[static_cast<size_t>(Index)] = Value;
    return true;
}

void TMinMaxPyramid::Clear() {
    fLevels.clear();
    fBuilt = false;
}

void TMinMaxPyramid::Build(const TSeriesSource& Source) {
    fLevels.clear();
    const int n = Source.Count();
    std::vector<TRange> level;
    level.reserve(static_cast<size_t>(n / BlockSize + 1));
    for (int from = 0; from < n; from += BlockSize) {
        TRange r{Inf, -Inf};
        Source.MinMaxY(from, std::min(from + BlockSize, n), r.Min, r.Max);
        level.push_back(r);
    }
    fLevels.push_back(std::move(level));
    while (fLevels.back().size() > 1) {
        const std::vector<TRange>& below = fLevels.back();
        std::vector<TRange> above;
        above.reserve(below.size() / BlockSize + 1);
        for (size_t from = 0; from < below.size(); from += BlockSize) {
            TRange r{Inf, -Inf};
            const size_t to = std::min(from + BlockSize, below.size());
            for (size_t k = from; k < to; ++k) {
                r.Min = std::min(r.Min, below[k].Min);
                r.Max = std::max(r.Max, below[k].Max);
            }
            above.push_back(r);
        }
        fLevels.push_back(std::move(above));
    }
    fBuilt = true;
}

// Level 0 means points of the source, level k >= 1 entries of fLevels[k - 1].
void TMinMaxPyramid::ScanLevel(const TSeriesSource& Source, size_t Level, int From, int To, double& Min,
                               double& Max) const {
    if (From >= To) return;
    if (Level == 0) {
        double mn = Inf, mx = -Inf;
        if (Source.MinMaxY(From, To, mn, mx)) {
            Min = std::min(Min, mn);
            Max = std::max(Max, mx);
        }
        return;
    }
    const std::vector<TRange>& entries = fLevels[Level - 1];
    for (int k = From; k < To; ++k) {
        Min = std::min(Min, entries[static_cast<size_t>(k)].Min);
        Max = std::max(Max, entries[static_cast<size_t>(k)].Max);
    }
}

void TMinMaxPyramid::Accumulate(const TSeriesSource& Source, size_t Level, int From, int To, double& Min,
                                double& Max) const {
    if (From >= To) return;
    if (Level >= fLevels.size()) {
        ScanLevel(Source, Level, From, To, Min, Max);
        return;
    }
    const int firstWhole = (From + BlockSize - 1) / BlockSize;
    const int endWhole = To / BlockSize;
    if (firstWhole >= endWhole) {
        ScanLevel(Source, Level, From, To, Min, Max);
        return;
    }
    ScanLevel(Source, Level, From, firstWhole * BlockSize, Min, Max);
    ScanLevel(Source, Level, endWhole * BlockSize, To, Min, Max);
    Accumulate(Source, Level + 1, firstWhole, endWhole, Min, Max);
}

bool TMinMaxPyramid::Query(const TSeriesSource& Source, int From, int To, double& Min, double& Max) const {
    From = std::max(From, 0);
    To = std::min(To, Source.Count());
    double mn = Inf, mx = -Inf;
    if (fBuilt)
        Accumulate(Source, 0, From, To, mn, mx);
    else
        Source.MinMaxY(From, To, mn, mx);
    if (mn > mx) return false;
    Min = mn;
    Max = mx;
    return true;
}
