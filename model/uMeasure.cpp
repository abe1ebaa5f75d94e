/*
 * Measures one nominal period of a channel around a sample. Window derives the period's sample
 * count N from the frequency and the local sample spacing. The values then come from Fourier sums
 * against cached cosine and sine tables: the RMS of orders 1, 2, 3 and 5 and the fundamental's
 * angle. The single-sample calls sum each window directly. FillSeries and FillFundamental instead
 * slide the sums from one sample to the next, summing directly again whenever the window's length
 * or position breaks the run, or after N slid steps. ComputeMeasureSeries splits each channel into
 * 65536-row tasks for RunParallel and resets the series it began if Tick cancels.
 */
#include "uMeasure.h"

#include "uCmplx.h"
#include "uFormat.h"
#include "uParallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

// Order h of this list sits in an 8-slot sum row as Σy·cos at 2h and Σy·sin at 2h + 1.
constexpr int Harmonics[4] = {1, 2, 3, 5};
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Degrees in [0, 360) from the cosine part A and sine part B, as atan(A/B) moved into the right
// quadrant. For example A = 1, B = −1 gives −45 + 180 = 135, and A = −1, B = 1 gives −45 + 360 =
// 315. The axes are special-cased so that a zero B never reaches the division.
double AngleOf(double A, double B) {
    if (A == 0 && B > 0) return 0;
    if (A == 0 && B < 0) return 180;
    if (A > 0 && B == 0) return 90;
    if (A < 0 && B == 0) return 270;
    if (A == 0 && B == 0) return NoAngle;
    const double a = std::atan(A / B) * RadToDeg;
    if (B < 0) return a + 180;
    if (A < 0) return a + 360;
    return a;
}

// A sinusoid of amplitude √(A² + B²) has this RMS: A = 3, B = 4 gives 5/√2 ≈ 3.54.
double RmsOf(double A, double B) {
    return std::sqrt(A * A + B * B) / std::sqrt(2.0);
}

// Cosine and sine of h·ω·i for h = 1 … H and i = 1 … N, for the spectrum: the few lengths used last are
// kept, since a cursor that moves asks for the same one again and again.
std::shared_ptr<const std::vector<double>> SpectrumTable(std::size_t N, std::size_t H) {
    // One cache for every calculator, so all threads take the lock; it is held only to search or
    // insert, never while a table is computed.
    static std::mutex mutex;
    static std::vector<std::tuple<std::size_t, std::size_t, std::shared_ptr<const std::vector<double>>>> kept;
    {
        std::lock_guard lock(mutex);
        for (const auto& [n, h, table] : kept)
            if (n == N && h == H) return table;
    }
    // Row i − 1 holds 2H values, cosine then sine for each order h.
    auto table = std::make_shared<std::vector<double>>(2 * H * N);
    const double omega = (360 / static_cast<double>(N)) * DegToRad;
    for (std::size_t i = 1; i <= N; ++i)
        for (std::size_t h = 1; h <= H; ++h) {
            // The same expression as the kernel's table, so the shared orders agree to the bit.
            const double arg = static_cast<double>(h) * omega * static_cast<double>(i);
            (*table)[2 * H * (i - 1) + 2 * (h - 1)] = std::cos(arg);
            (*table)[2 * H * (i - 1) + 2 * (h - 1) + 1] = std::sin(arg);
        }
    std::lock_guard lock(mutex);
    // Newest in front; past four lengths, the one used longest ago is dropped.
    kept.insert(kept.begin(), {N, H, table});
    if (kept.size() > 4) kept.pop_back();
    return table;
}

} // namespace

TCurrentValues CurrentsFromSums(const double Sums[8], std::size_t N, double& Angle) {
    double ab[8];
    // The factor 2/N turns the sums into amplitude coefficients: N = 20 and Σ = 10 give 1.
    for (int k = 0; k < 8; ++k) ab[k] = Sums[k] * 2 / static_cast<double>(N);
    Angle = AngleOf(ab[0], ab[1]);
    return {RmsOf(ab[0], ab[1]), RmsOf(ab[2], ab[3]), RmsOf(ab[4], ab[5]), RmsOf(ab[6], ab[7])};
}

TCurrentCalc::TCurrentCalc(TTimeView Time, const TAnalogColumn& Column, double Frequency)
    : fTime(Time), fColumn(Column), fFrequency(Frequency), fCount(Column.Count()) {
}

bool TCurrentCalc::Window(std::size_t P, std::size_t& N, std::size_t& End) const {
    // A nominal period in ms: 50 Hz gives T = 20. With samples 1 ms apart, N = 20.
    if (!(fFrequency > 0) || !std::isfinite(fFrequency) || fCount < 2 || P >= fCount) return false;
    const double T = (1 / fFrequency) * 1000;
    // The spacing is taken forward from P, or backward at the last sample, which has no next.
    const double dt = P < fCount - 1 ? X(P + 1) - X(P) : X(P) - X(P - 1);
    if (!(dt > 0)) return false;
    const std::optional<std::int64_t> n = RoundHalfEven(T / dt);
    if (!n || *n < 1 || static_cast<std::uint64_t>(*n) >= fCount) return false;
    N = static_cast<std::size_t>(*n);
    // Near the start the window lies after P. For N = 20, P = 5 uses samples 6 … 25, while P = 30
    // uses 11 … 30, ending at P.
    End = P < N ? P + N : P;
    return End < fCount;
}

std::size_t TCurrentCalc::CachedTables() const {
    std::lock_guard lock(fTableMutex);
    return fTables.size();
}

TCurrentCalc::TTable TCurrentCalc::Table(std::size_t N) const {
    {
        std::lock_guard lock(fTableMutex);
        for (std::size_t k = 0; k < fTables.size(); ++k)
            if (fTables[k].first == N) {
                // A hit is moved to the front and the entries before it shift back by one, keeping
                // the list in order of use.
                std::rotate(fTables.begin(), fTables.begin() + static_cast<std::ptrdiff_t>(k),
                            fTables.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                return fTables.front().second;
            }
    }
    // Computed outside the lock: other threads keep using the tables they have.
    auto table = std::make_shared<std::vector<double>>(8 * N);
    const double omega = (360 / static_cast<double>(N)) * DegToRad;
    for (std::size_t i = 1; i <= N; ++i)
        for (int h = 0; h < 4; ++h) {
            const double arg = Harmonics[h] * omega * static_cast<double>(i);
            (*table)[8 * (i - 1) + 2 * h] = std::cos(arg);
            (*table)[8 * (i - 1) + 2 * h + 1] = std::sin(arg);
        }
    std::lock_guard lock(fTableMutex);
    // Another thread may have made the same one meanwhile: keep one.
    const auto same =
        std::find_if(fTables.begin(), fTables.end(), [N](const auto& t) { return t.first == N; });
    // If another thread inserted the same length while this one computed, its entry is dropped in
    // favour of this one.
    if (same != fTables.end()) fTables.erase(same);
    fTables.insert(fTables.begin(), {N, table});
    // The least recently used table is dropped. Callers holding it keep it alive through their
    // shared pointer.
    if (fTables.size() > MaxTables) fTables.pop_back();
    return table;
}

void TCurrentCalc::DirectSums(std::size_t End, std::size_t N, double Sums[8]) const {
    const TTable holder = Table(N);
    const std::vector<double>& table = *holder;
    for (int k = 0; k < 8; ++k) Sums[k] = 0;
    // Index i runs from 1, so the window's first sample meets angle ω and its last, End, meets
    // hωN, a whole number of turns.
    const std::size_t first = End + 1 - N;
    for (std::size_t i = 1; i <= N; ++i) {
        const double y = fColumn.Value(first + i - 1);
        const double* t = &table[8 * (i - 1)];
        for (int k = 0; k < 8; ++k) Sums[k] += y * t[k];
    }
}

std::optional<TCurrentValues> TCurrentCalc::CalcCurrentValues(std::size_t P, double& Angle) const {
    std::size_t N, End;
    if (!Window(P, N, End)) return std::nullopt;
    double sums[8];
    DirectSums(End, N, sums);
    return CurrentsFromSums(sums, N, Angle);
}

std::optional<double> TCurrentCalc::CalcCurrent1(std::size_t P, double& Angle) const {
    std::size_t N, End;
    if (!Window(P, N, End)) return std::nullopt;
    // Only the first two entries of each table row are read: the same values and the same scaling
    // that CalcCurrentValues applies for Current1 and Angle.
    const TTable holder = Table(N);
    const std::vector<double>& table = *holder;
    double a = 0, b = 0;
    const std::size_t first = End + 1 - N;
    for (std::size_t i = 1; i <= N; ++i) {
        const double y = fColumn.Value(first + i - 1);
        a += y * table[8 * (i - 1)];
        b += y * table[8 * (i - 1) + 1];
    }
    a = a * 2 / static_cast<double>(N);
    b = b * 2 / static_cast<double>(N);
    Angle = AngleOf(a, b);
    return RmsOf(a, b);
}

std::optional<std::vector<THarmonic>> TCurrentCalc::CalcHarmonics(std::size_t P, std::size_t H,
                                                                  double& Dc) const {
    std::size_t N, End;
    if (!Window(P, N, End)) return std::nullopt;
    const auto holder = SpectrumTable(N, H);
    const std::vector<double>& table = *holder;
    std::vector<double> sums(2 * H, 0.0);
    double sum = 0;
    const std::size_t first = End + 1 - N;
    for (std::size_t i = 1; i <= N; ++i) {
        const double y = fColumn.Value(first + i - 1);
        sum += y;
        const double* t = &table[2 * H * (i - 1)];
        for (std::size_t k = 0; k < 2 * H; ++k) sums[k] += y * t[k];
    }
    // Dc is the plain mean of the window's N samples.
    Dc = sum / static_cast<double>(N);
    std::vector<THarmonic> out(H);
    for (std::size_t h = 0; h < H; ++h) {
        const double a = sums[2 * h] * 2 / static_cast<double>(N);
        const double b = sums[2 * h + 1] * 2 / static_cast<double>(N);
        out[h] = {RmsOf(a, b), AngleOf(a, b)};
    }
    return out;
}

template <int H, typename TEmit>
void TCurrentCalc::Slide(std::size_t From, std::size_t To, TEmit Emit) const {
    double sums[8];
    // Rotation by one sample of each of the first H harmonics (1, 2, 3, 5): the window's sums move forward as
    // Z(P) = e^(-jhω)·Z(P-1) + y[P] - y[P-N].
    double rotCos[4], rotSin[4];
    // steps counts slid moves since the last direct sum, so rounding drift never runs past one
    // window.
    std::size_t lastN = 0, lastEnd = 0, steps = 0;
    bool have = false;
    for (std::size_t P = From; P < To; ++P) {
        std::size_t N, End;
        const std::size_t o = P - From;
        if (!Window(P, N, End)) {
            // A null Sums tells Emit there is no window here. have is cleared, so the next valid
            // sample sums directly.
            Emit(o, nullptr, 0);
            have = false;
            continue;
        }
        // Sliding needs the previous sample's window to have the same length and to end one sample
        // earlier; anything else sums directly again.
        if (have && N == lastN && End == lastEnd + 1 && steps < N) {
            // The new last sample enters and the one N back leaves. At the last position the
            // table's cosine is 1 and its sine 0, so only the cosine sum takes dy.
            const double dy = fColumn.Value(End) - fColumn.Value(End - N);
            for (int h = 0; h < H; ++h) {
                const double a = sums[2 * h], b = sums[2 * h + 1];
                sums[2 * h] = a * rotCos[h] + b * rotSin[h] + dy;
                sums[2 * h + 1] = b * rotCos[h] - a * rotSin[h];
            }
            ++steps;
        } else {
            DirectSums(End, N, sums);
            // The rotation is recomputed only for a new N. lastN starts at 0, so the first direct
            // sum always sets it.
            if (N != lastN) {
                const double omega = (360 / static_cast<double>(N)) * DegToRad;
                for (int h = 0; h < H; ++h) {
                    rotCos[h] = std::cos(Harmonics[h] * omega);
                    rotSin[h] = std::sin(Harmonics[h] * omega);
                }
            }
            steps = 0;
            have = true;
        }
        lastN = N;
        lastEnd = End;
        Emit(o, sums, N);
    }
}

void TCurrentCalc::FillSeries(std::size_t From, std::size_t To, double* const Out[5]) const {
    // Out pointers are indexed by offset from From, so each task writes only its own segment.
    Slide<4>(From, To, [Out](std::size_t o, const double* Sums, std::size_t N) {
        if (!Sums) {
            for (int k = 0; k < 5; ++k)
                if (Out[k]) Out[k][o] = NaN;
            return;
        }
        double angle;
        const TCurrentValues v = CurrentsFromSums(Sums, N, angle);
        if (Out[0]) Out[0][o] = v.Current1;
        if (Out[1]) Out[1][o] = v.Current2;
        if (Out[2]) Out[2][o] = v.Current3;
        if (Out[3]) Out[3][o] = v.Current5;
        if (Out[4]) Out[4][o] = angle;
    });
}

void TCurrentCalc::FillFundamental(std::size_t From, std::size_t To, double* A, double* B) const {
    // Unlike FillSeries, both A and B must be non-null.
    Slide<1>(From, To, [A, B](std::size_t o, const double* Sums, std::size_t N) {
        A[o] = Sums ? Sums[0] * 2 / static_cast<double>(N) : NaN;
        B[o] = Sums ? Sums[1] * 2 / static_cast<double>(N) : NaN;
    });
}

TColumnBuffer<double>& TMeasureSeries::Of(TMeasureKind Kind) {
    // Any value that is not a single current kind, mkAll included, selects the angle series.
    switch (Kind) {
    case mkCurrent1:
        return SCurrent1;
    case mkCurrent2:
        return SCurrent2;
    case mkCurrent3:
        return SCurrent3;
    case mkCurrent5:
        return SCurrent5;
    default:
        return SAngle;
    }
}

void ComputeMeasureSeries(const TSampleStore& Store, double Frequency,
                          const std::vector<std::size_t>& Channels, unsigned Kinds,
                          std::vector<TMeasureSeries>& Series, const std::function<bool()>& Tick,
                          int Threads) {
    // Series is only ever grown, to one entry per analog column, so each channel index addresses
    // both Store.Analog and Series.
    if (Series.size() < Store.Analog.size()) Series.resize(Store.Analog.size());
    std::vector<TMeasureTarget> targets;
    targets.reserve(Channels.size());
    for (std::size_t c : Channels) targets.push_back({&Store.Analog[c], &Series[c]});
    ComputeMeasureSeries(Store.Time.data(), Frequency, targets, Kinds, Tick, Threads);
}

void ComputeMeasureSeries(TTimeView Time, double Frequency, const std::vector<TMeasureTarget>& Targets,
                          unsigned Kinds, const std::function<bool()>& Tick, int Threads) {
    constexpr TMeasureKind kinds[5] = {mkCurrent1, mkCurrent2, mkCurrent3, mkCurrent5, mkAngle};
    // Each task covers one segment of one target. Slide begins each segment with a direct sum, so
    // the segments do not depend on each other.
    constexpr std::size_t Segment = 1 << 16;
    struct TTask {
        std::size_t Target, From, To;
        unsigned Kinds;
    };
    std::vector<TTask> tasks;
    std::vector<std::unique_ptr<TCurrentCalc>> calcs(Targets.size());
    std::vector<unsigned> wanted(Targets.size(), 0);
    for (std::size_t t = 0; t < Targets.size(); ++t) {
        const TMeasureTarget& target = Targets[t];
        const std::size_t rows = target.Column->Count();
        bool seen = false;
        // Duplicates are detected by their Series pointer; only the first listing is computed.
        for (std::size_t u = 0; u < t && !seen; ++u) seen = Targets[u].Series == target.Series;
        if (seen) continue;
        unsigned missing = 0;
        for (int k = 0; k < 5; ++k)
            if ((Kinds & kinds[k]) && target.Series->Of(kinds[k]).size() != rows) missing |= kinds[k];
        if (!missing) continue;
        wanted[t] = missing;
        calcs[t] = std::make_unique<TCurrentCalc>(Time, *target.Column, Frequency);
        for (int k = 0; k < 5; ++k)
            if (missing & kinds[k]) target.Series->Of(kinds[k]) = TColumnBuffer<double>(rows);
        for (std::size_t from = 0; from < rows; from += Segment)
            tasks.push_back({t, from, std::min(rows, from + Segment), missing});
    }
    std::atomic<bool> cancel{false};
    RunParallel(
        tasks.size(), Threads,
        [&](std::size_t t) {
            // Tasks that start after a cancel do nothing; tasks already running finish their
            // segment.
            if (cancel.load(std::memory_order_relaxed)) return;
            const TTask& task = tasks[t];
            TMeasureSeries& series = *Targets[task.Target].Series;
            double* out[5];
            for (int k = 0; k < 5; ++k)
                out[k] = (task.Kinds & kinds[k]) ? series.Of(kinds[k]).data() + task.From : nullptr;
            calcs[task.Target]->FillSeries(task.From, task.To, out);
        },
        [&] {
            if (Tick && !Tick()) cancel.store(true);
        });
    // On cancel, every kind this call allocated is reset, including segments already filled, so no
    // half-computed series is left behind.
    if (cancel) {
        for (std::size_t t = 0; t < wanted.size(); ++t)
            for (int k = 0; k < 5; ++k)
                if (wanted[t] & kinds[k]) Targets[t].Series->Of(kinds[k]).reset();
    }
}
