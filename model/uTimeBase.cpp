#include "uTimeBase.h"

#include "uFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

void TRateTime::CreateTimeLine(int nrates, double samp, double timemult, TDateTime FirstTime,
                               TDateTime TrigerTime) {
    fnrates = nrates;
    fsamp = samp;
    ftimemult = timemult;
    fFirstTime = FirstTime;
    fTrigerTime = TrigerTime;
    fExtended = false;
    fUseSamp = nrates > 0 && samp > 0;
    if (nrates != 1) throw Exception(QStringLiteral("nrates не равен одному"));
    // Both date-times are whole milliseconds: subtract the exact millisecond counts so none is lost.
    fBefo = std::llabs(DateTimeToMSecs(FirstTime) - DateTimeToMSecs(TrigerTime)) * 1000;
    if (fUseSamp) fT = (1 / samp) * 1000000;
}

void TRateTime::CreateRateSegments(const TCfgFile& Cfg) {
    fnrates = Cfg.nrates;
    fsamp = Cfg.samp;
    ftimemult = Cfg.timemult;
    fFirstTime = Cfg.dt_First;
    fTrigerTime = Cfg.dt_Trigger;
    fExtended = true;
    fBefo = Cfg.TriggerOffsetUs;
    fSegments.clear();
    fOrigin = 0;
    fOriginUs = 0.0;
    fUseStamps = Cfg.nrates == 0 || Cfg.rates.empty();
    std::uint64_t row = 0;   // first row of the next segment
    double last = 0.0;       // time of the row before it
    double lastPeriod = 0.0; // of the last rate line with a rate
    for (const TRate& rate : Cfg.rates) {
        if (rate.samp > 0 && std::isfinite(rate.samp)) lastPeriod = (1 / rate.samp) * 1000000;
        if (rate.endsamp <= row) continue; // zero length
        if (!(rate.samp > 0) || !std::isfinite(rate.samp)) {
            fUseStamps = true;
            break;
        }
        const double period = (1 / rate.samp) * 1000000;
        const double start = row == 0 ? 0.0 : last + period;
        fSegments.push_back({row, start, period});
        last = start + static_cast<double>(rate.endsamp - row - 1) * period;
        row = rate.endsamp;
    }
    // No row inside any segment: every row lies past the end, at the last rate given.
    if (!fUseStamps && fSegments.empty()) {
        if (lastPeriod > 0)
            fSegments.push_back({0, 0.0, lastPeriod});
        else
            fUseStamps = true;
    }
    fUseSamp = !fUseStamps;
    fT = fUseSamp ? fSegments.front().Period : 0.0;
}

void TRateTime::SetFirstSampleNumber(std::int64_t Number) {
    if (fSegments.empty()) return;
    fOrigin = Number - 1;
    fOriginUs = static_cast<double>(fOrigin) * fSegments.front().Period;
}

const TRateTime::TSegment& TRateTime::Segment(std::uint64_t Row) const {
    const auto it = std::upper_bound(fSegments.begin(), fSegments.end(), Row,
                                     [](std::uint64_t r, const TSegment& s) { return r < s.FirstRow; });
    return *(it - 1);
}

std::int32_t TRateTime::GetRateTime(std::int32_t timestamp, std::int32_t n) const {
    std::optional<std::int64_t> t;
    if (fUseSamp) {
        t = RoundHalfEven((static_cast<double>(n) - 1) * fT);
    } else if (timestamp >= 0) {
        t = RoundHalfEven(timestamp * ftimemult);
    } else {
        throw Exception(QStringLiteral("samp, nrates и timestamp не заданы"));
    }
    if (!t) throw Exception(QStringLiteral("Время отсчёта вне допустимого диапазона"));
    const std::int64_t v = *t - fBefo;
    // Times are kept in 32 bits (about ±35.8 minutes around the trigger); a wrapped time would misplace rows.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw Exception(QStringLiteral("Время отсчёта вне допустимого диапазона"));
    return static_cast<std::int32_t>(v);
}

std::ptrdiff_t NearestPoint(const std::int32_t* TimeUs, std::size_t Count, bool Sorted, double XValue,
                            double MinX, double MaxX) {
    auto x = [&](std::size_t i) { return TimeUs[i] / 1000.0; };
    std::ptrdiff_t best = -1;
    double bestDistance = 0;
    auto consider = [&](std::size_t i) {
        const double d = std::fabs(x(i) - XValue);
        if (best < 0 || d < bestDistance) best = static_cast<std::ptrdiff_t>(i), bestDistance = d;
    };
    if (!Sorted) {
        for (std::size_t i = 0; i < Count; ++i)
            if (x(i) >= MinX && x(i) <= MaxX) consider(i);
        return best;
    }
    // First row inside the range, first row past it, and the first row at or after XValue within them.
    std::size_t lo = 0, hi = Count;
    auto firstWhere = [&](std::size_t from, std::size_t to, auto&& pred) {
        while (from < to) {
            const std::size_t mid = from + (to - from) / 2;
            if (pred(x(mid)))
                to = mid;
            else
                from = mid + 1;
        }
        return from;
    };
    lo = firstWhere(0, Count, [&](double v) { return v >= MinX; });
    hi = firstWhere(lo, Count, [&](double v) { return v > MaxX; });
    if (lo >= hi) return -1;
    const std::size_t at = firstWhere(lo, hi, [&](double v) { return v >= XValue; });
    // The nearest is the last row before XValue's position (the earliest of equal times) or the first at it.
    if (at > lo) {
        const double before = x(at - 1);
        consider(firstWhere(lo, at, [&](double v) { return v >= before; }));
    }
    if (at < hi) consider(at);
    return best;
}
