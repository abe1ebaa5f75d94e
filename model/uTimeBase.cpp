#include "uTimeBase.h"

#include "uFormat.h"

#include <cstdlib>
#include <limits>

void TRateTime::CreateTimeLine(int nrates, double samp, double timemult, TDateTime FirstTime,
                               TDateTime TrigerTime) {
    fnrates = nrates;
    fsamp = samp;
    ftimemult = timemult;
    fFirstTime = FirstTime;
    fTrigerTime = TrigerTime;
    fUseSamp = nrates > 0 && samp > 0;
    if (nrates != 1) throw Exception(QStringLiteral("nrates не равен одному"));
    // Both date-times are whole milliseconds: subtract the exact millisecond counts so none is lost.
    fBefo = std::llabs(DateTimeToMSecs(FirstTime) - DateTimeToMSecs(TrigerTime)) * 1000;
    if (fUseSamp) fT = (1 / samp) * 1000000;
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
