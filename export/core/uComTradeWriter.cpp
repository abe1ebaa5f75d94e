/*
 * Turns an export span into a COMTRADE 1999 record: a configuration text and the rows of its data
 * file. PlanComTrade scans every analog channel over the span, picks for each a way to write it
 * (raw or scaled values in ASCII, shifted or quantized 16-bit values in BINARY), then picks the
 * timing (sample rates or time stamps) and encodes the configuration lines. WriteComTradeData then
 * writes the data rows from that plan, so the plan must be made first and for the same Source.
 * PlanTiming throws when no timing reads back the span's row times exactly.
 */
#include "uComTradeWriter.h"

#include "uComTradeFile.h"
#include "uExportText.h"
#include "uFormat.h"
#include "uParallel.h"
#include "uRecord.h"
#include "uTimeBase.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// The range is symmetric, which leaves -32768 free to serve as Missing16.
constexpr std::int32_t Int16Lo = -32767, Int16Hi = 32767;
// The BINARY mark of a missing value, which extended reading shows as a gap.
constexpr std::int16_t Missing16 = std::numeric_limits<std::int16_t>::min();
// Rows per channel taken at a time while rows are written: they stay in the processor's cache.
constexpr std::size_t Block = 512;

// What one channel holds over the span.
struct TScan {
    // Count of non-gap rows; while it is zero the four limits stay 0.
    std::size_t Valid = 0;
    double RawLo = 0, RawHi = 0; // valid raw values
    double ValLo = 0, ValHi = 0; // valid values
    // Every valid raw value a whole number within 32 bits.
    bool Integral = true;
    // Every row's gap state is what the column's whole-number limits give its raw value (a gap without a
    // raw value of its own counts as one written outside them).
    bool GapsKept = true;
};

// A gap-free whole-number channel read from a file takes the fast path; any other channel is
// walked row by row. Count 0 returns the defaults: no valid rows, Integral and GapsKept true.
TScan ScanChannel(const TExportAnalog& Channel, std::size_t First, std::size_t Count) {
    const TAnalogColumn& c = *Channel.Column;
    TScan s;
    if (Count == 0) return s;
    // Whole raw values of a channel read from a file were tested against the very limits it keeps; without
    // gaps the value range follows from the raw one, through the same arithmetic.
    if (c.IsInteger() && !Channel.Computed && c.GapCount() == 0) {
        // The column's range index answers in a few dozen reads what a scan of every row would.
        c.RawMinMax(First, First + Count, s.RawLo, s.RawHi);
        s.Valid = Count;
        // A may be negative, so the two ends are sorted afterwards: raw -100..200 with A = -0.5, B
        // = 0 gives -100..50.
        const double a = s.RawLo * c.A() + c.B(), b = s.RawHi * c.A() + c.B();
        s.ValLo = std::min(a, b);
        s.ValHi = std::max(a, b);
        return s;
    }
    // For an integer column read from a file, checkGaps is false and GapsKept stays true, as the
    // comment above explains.
    const double lo = c.Min(), hi = c.Max();
    const bool checkGaps = Channel.Computed || !c.IsInteger();
    for (std::size_t i = First; i < First + Count; ++i) {
        const double raw = c.Raw(i);
        const bool gap = c.IsGap(i);
        if (checkGaps && s.GapsKept) {
            // A NaN raw value fails both comparisons, so it counts as outside the limits.
            const bool outside = c.IsMissing(i) || !(lo <= raw && raw <= hi);
            if (outside != gap) s.GapsKept = false;
        }
        if (gap) continue;
        const double v = c.Value(i);
        // The first valid row seeds all four limits; later rows only widen them.
        if (s.Valid++ == 0) {
            s.RawLo = s.RawHi = raw;
            s.ValLo = s.ValHi = v;
        } else {
            s.RawLo = std::min(s.RawLo, raw);
            s.RawHi = std::max(s.RawHi, raw);
            s.ValLo = std::min(s.ValLo, v);
            s.ValHi = std::max(s.ValHi, v);
        }
        // Only non-integer columns are tested. The bound 2^31 keeps each whole raw value inside a
        // 32-bit integer.
        if (s.Integral && !c.IsInteger() && !(raw == std::trunc(raw) && std::fabs(raw) < 2147483648.0))
            s.Integral = false;
    }
    return s;
}

std::int32_t ClampInt32(double Value) {
    return static_cast<std::int32_t>(std::clamp(Value, -2147483648.0, 2147483647.0));
}

// When GapsKept holds, the channel is written with its own raw values, factors and limits.
// Otherwise its values are written with a = scale and b = 0, and a gap is written as max + 1.
TAnalogPlan AsciiPlan(const TExportAnalog& Channel, const TScan& Scan) {
    const TAnalogColumn& c = *Channel.Column;
    TAnalogPlan p;
    if (Scan.GapsKept) {
        p.Mode = TAnalogPlan::TMode::Raw;
        p.a = c.A();
        p.b = c.B();
        p.min = c.Min();
        p.max = c.Max();
        p.GapRaw = static_cast<double>(p.max) + 1.0;
        return p;
    }
    // The values themselves, in 32-bit limits: a power of ten takes what lies beyond them.
    p.Mode = TAnalogPlan::TMode::Value;
    p.a = 1.0;
    p.b = 0.0;
    // Example, starting from a Scale of 1: a magnitude of 5e10 takes Scale up to 10 and then 100,
    // where 5e8 falls below 2e9. The written value is v / 100 and a = 100.
    const double magnitude = Scan.Valid ? std::max(std::fabs(Scan.ValLo), std::fabs(Scan.ValHi)) : 0.0;
    while (magnitude / p.Scale >= 2e9) p.Scale *= 10.0;
    p.a = p.Scale;
    if (Scan.Valid == 0) {
        p.min = p.max = 0;
    } else {
        p.min = ClampInt32(std::floor(Scan.ValLo / p.Scale));
        p.max = ClampInt32(std::ceil(Scan.ValHi / p.Scale));
        // A computed chart keeps the limits it was made with when its values lie inside them.
        if (Channel.Computed && p.Scale == 1.0 && c.Min() <= p.min && p.max <= c.Max()) {
            p.min = c.Min();
            p.max = c.Max();
        }
    }
    // One past the upper limit, so a reader sees the gap written there as out of range.
    p.GapRaw = static_cast<double>(p.max) + 1.0;
    return p;
}

// A whole-number channel whose raw span fits in 65534 steps is shifted into 16 bits. Any other
// channel is quantized over the full ±32767 range.
TAnalogPlan BinaryPlan(const TExportAnalog& Channel, const TScan& Scan) {
    const TAnalogColumn& c = *Channel.Column;
    TAnalogPlan p;
    if (Scan.Valid > 0 && Scan.Integral && Scan.RawHi - Scan.RawLo <= double(Int16Hi - Int16Lo)) {
        p.Mode = TAnalogPlan::TMode::Shift;
        const auto lo = static_cast<std::int64_t>(Scan.RawLo), hi = static_cast<std::int64_t>(Scan.RawHi);
        // Raw values already inside ±32767 are kept as they are. Otherwise they are centred: raw
        // 40000..60000 gives Offset 50000 and stored values -10000..10000.
        p.Offset = lo >= Int16Lo && hi <= Int16Hi ? 0 : lo + (hi - lo) / 2;
        p.a = c.A();
        // The stored value is raw - Offset, so A·raw + B = A·stored + (B + Offset·A). The value
        // read back is therefore unchanged.
        p.b = p.Offset == 0 ? c.B() : c.B() + static_cast<double>(p.Offset) * c.A();
        p.min = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{c.Min()} - p.Offset, Int16Lo, Int16Hi));
        p.max = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{c.Max()} - p.Offset, Int16Lo, Int16Hi));
        return p;
    }
    p.Mode = TAnalogPlan::TMode::Quantize;
    p.min = Int16Lo;
    p.max = Int16Hi;
    if (Scan.Valid == 0) return p;
    // The step is a difference of quotients, so a value range near the double limit cannot
    // overflow. Example: 0..655.34 gives 0.01.
    const double step = Scan.ValHi / (Int16Hi - Int16Lo) - Scan.ValLo / (Int16Hi - Int16Lo);
    p.a = step > 0 && std::isfinite(step) ? step : 1.0;
    // The midpoint is the sum of two halves for the same reason. For 0..655.34, b = 327.67 and the
    // value 0 is stored as -32767.
    p.b = Scan.ValLo / 2 + Scan.ValHi / 2;
    return p;
}

// ---------------------------------------------------------------------------------------------------------
// The configuration text

QString CfgDate(std::int64_t Us) {
    // The microseconds are split into milliseconds and a remainder in 0..999 that rounds toward
    // minus infinity. Example: -1500 becomes ms -2 and us 500.
    std::int64_t ms = Us / 1000, us = Us % 1000;
    if (us < 0) us += 1000, --ms;
    int y, mo, d, h, mi, s, msec;
    DecodeDateTime(MSecsToDateTime(ms), y, mo, d, h, mi, s, msec);
    // Day/month/year,hour:minute:second with six fractional digits. The millisecond part and the
    // remainder are joined into microseconds.
    return QStringLiteral("%1/%2/%3,%4:%5:%6.%7")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(mo, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(mi, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(msec * 1000 + us, 6, 10, QLatin1Char('0'));
}

QString Real(double Value) {
    return QString::fromStdString(RealText(Value));
}

// The configuration file's lines of the record; units are never empty in a valid record.
QStringList CfgLines(const TExportSource& Source, const std::vector<TAnalogPlan>& Plans,
                     const TTimingPlan& Timing, bool Binary) {
    // Each analog line takes a, b, min and max from the plan, not from the channel. An empty unit
    // is written as "-".
    const TCfgFile& cfg = *Source.Cfg;
    QStringList lines;
    lines << cfg.station_name + u',' + cfg.rec_dev_id + QStringLiteral(",1999");
    const std::size_t A = Source.Analog.size(), D = Source.Digital.size();
    lines << QStringLiteral("%1,%2A,%3D").arg(A + D).arg(A).arg(D);
    for (std::size_t i = 0; i < A; ++i) {
        const TAnalog& ch = Source.Analog[i].Info;
        const TAnalogPlan& p = Plans[i];
        lines << QStringList{QString::number(i + 1),
                             ch.ch_id,
                             ch.ph,
                             ch.ccbm,
                             ch.uu.isEmpty() ? QStringLiteral("-") : ch.uu,
                             Real(p.a),
                             Real(p.b),
                             Real(ch.skew),
                             QString::number(p.min),
                             QString::number(p.max),
                             Real(ch.primary),
                             Real(ch.secondory),
                             ch.PS == TPS::S ? QStringLiteral("S") : QStringLiteral("P")}
                     .join(u',');
    }
    for (std::size_t i = 0; i < D; ++i) {
        const TDigital& ch = Source.Digital[i].Info;
        lines << QStringList{QString::number(i + 1), ch.ch_id, ch.ph, ch.ccbm,
                             ch.y ? QStringLiteral("1") : QStringLiteral("0")}
                     .join(u',');
    }
    lines << Real(cfg.freq);
    // With time stamps in BINARY the rate count is 0, but the single rate line {0, Count} below is
    // still written.
    lines << QString::number(Timing.Stamps && Binary ? 0 : Timing.Rates.size());
    for (const TRate& r : Timing.Rates) lines << Real(r.samp) + u',' + QString::number(r.endsamp);
    // The first date is the trigger moved back by BefoUs, so a stamp counts from the first date.
    const std::int64_t triggerUs = DateTimeToMSecs(cfg.dt_Trigger) * 1000;
    lines << CfgDate(triggerUs - Timing.BefoUs);
    lines << CfgDate(triggerUs);
    lines << (Binary ? QStringLiteral("BINARY") : QStringLiteral("ASCII"));
    lines << Real(Timing.timemult);
    return lines;
}

// Row times are microseconds from the trigger. Adding BefoUs makes them count from the first date,
// and they are then divided into timemult units with half-even rounding. A failed rounding gives
// 0.
std::int64_t Stamp(const TExportSource& Source, const TTimingPlan& Timing, std::size_t Row) {
    const std::int64_t us = Source.Time[Source.First + Row] + Timing.BefoUs;
    if (Timing.StampUnits == 1) return us;
    return RoundHalfEven(static_cast<double>(us) / static_cast<double>(Timing.StampUnits)).value_or(0);
}

// Whether the configuration Lines, read as the program reads the written record, put every row of the span
// at its own time.
bool TimesReadBack(const QStringList& Lines, const TExportSource& Source, const TTimingPlan& Timing,
                   bool Binary) {
    // Parses the lines back with the record reader and rebuilds the time base from them. It then
    // compares every row's rebuilt time with the source, so its cost grows with the span's row
    // count. Any Exception counts as a mismatch.
    TCfgFile cfg;
    try {
        if (!cfg.LoadFromFile(Lines, Binary)) return false;
        TRateTime base;
        CreateTimeBase(base, cfg);
        for (std::size_t r = 0; r < Source.Count; ++r) {
            // Written in microseconds: a time finer than that comes back as its nearest microsecond.
            const std::int64_t expected = Source.Time[Source.First + r];
            const std::int64_t stamp = Stamp(Source, Timing, r);
            if (Binary) {
                const std::optional<std::int64_t> t = base.RowTimeNs(r, static_cast<double>(stamp));
                // The BINARY reading gives nanoseconds, which are compared after conversion to
                // microseconds.
                if (!t || TTimeView::OfNs(&*t).Us(0) != expected) return false;
            } else if (base.GetRateTime(static_cast<std::int32_t>(stamp), static_cast<std::int32_t>(r + 1)) !=
                       expected) {
                return false;
            }
        }
    } catch (const Exception&) {
        return false;
    }
    return true;
}

// The source's rate segments that cover the span, as rate lines of the new record: the rows of each keep
// their rate, the rows past the last line the last rate.
std::vector<TRate> SpanRates(const TExportSource& Source) {
    // A source without extended rates counts as one rate line. Each endsamp is the row count at
    // the end of its segment.
    const TCfgFile& cfg = *Source.Cfg;
    std::vector<TRate> rates = cfg.Extended ? cfg.rates : std::vector<TRate>{{cfg.samp, cfg.endsamp}};
    const std::uint64_t first = Source.First, end = Source.First + Source.Count;
    std::vector<TRate> out;
    std::uint64_t row = 0;
    double last = 0.0;
    for (const TRate& r : rates) {
        // A rate that is not positive or not finite empties the result, so PlanTiming falls back
        // to time stamps.
        if (!(r.samp > 0) || !std::isfinite(r.samp)) return {};
        last = r.samp;
        if (r.endsamp <= row) continue;
        const std::uint64_t a = std::max<std::uint64_t>(row, first),
                            b = std::min<std::uint64_t>(r.endsamp, end);
        // Example: rates {1000,100},{2000,300} with First 50 and Count 100 give {1000,50} and
        // {2000,100}, both counted from the span's start.
        if (a < b) out.push_back({r.samp, static_cast<std::uint32_t>(b - first)});
        row = r.endsamp;
    }
    // A span that lies wholly past the last line gets the last rate for all its rows. Otherwise
    // the last line is stretched to the span's end.
    if (!(last > 0)) return {};
    if (out.empty())
        out.push_back({last, static_cast<std::uint32_t>(Source.Count)});
    else
        out.back().endsamp = static_cast<std::uint32_t>(Source.Count);
    return out;
}

// Reads the first row's time unconditionally, so the span must have at least one row. Rates are
// tried first; time stamps are the fallback.
TTimingPlan PlanTiming(const TExportSource& Source, const std::vector<TAnalogPlan>& Plans, bool Binary) {
    std::int64_t lo = Source.Time[Source.First], hi = lo;
    for (std::size_t r = 1; r < Source.Count; ++r) {
        lo = std::min(lo, Source.Time[Source.First + r]);
        hi = std::max(hi, Source.Time[Source.First + r]);
    }
    // Stamps must stay within the 32 bits both readings take (0xFFFFFFFF marks none in BINARY).
    auto stampUnits = [&](std::int64_t Befo) {
        const std::int64_t top = hi + Befo;
        // The result is the ceiling of top / 2147483647, at least 1. Example: top 5e9 gives 3
        // units per stamp, and the largest stamp, about 1.67e9, fits.
        return std::max<std::int64_t>(1, (top + 2147483646) / 2147483647);
    };

    // The first row's own time as the first date, before the trigger: rows follow at their rates. The
    // standard reading knows the first date to the millisecond.
    const std::int64_t t0 = Source.Time[Source.First];
    // Rates are tried only when the first row is at or before the trigger. ASCII also needs that
    // time in whole milliseconds and exactly one rate line.
    if (t0 <= 0 && (Binary || t0 % 1000 == 0)) {
        TTimingPlan p;
        p.Rates = SpanRates(Source);
        if (!p.Rates.empty() && (Binary || p.Rates.size() == 1)) {
            p.BefoUs = -std::int64_t{t0};
            p.StampUnits = stampUnits(p.BefoUs);
            p.timemult = static_cast<double>(p.StampUnits);
            if (TimesReadBack(CfgLines(Source, Plans, p, Binary), Source, p, Binary)) return p;
        }
    }
    // Time stamps from a first date at or before every row and the trigger.
    TTimingPlan p;
    p.Stamps = true;
    p.Rates = {{0.0, static_cast<std::uint32_t>(Source.Count)}};
    // The first date is moved back far enough that no stamp is negative. ASCII rounds this up to a
    // millisecond: lo = -1234 µs gives 2000.
    std::int64_t befo = std::max<std::int64_t>(0, -std::int64_t{lo});
    if (!Binary) befo = (befo + 999) / 1000 * 1000;
    p.BefoUs = befo;
    p.StampUnits = stampUnits(befo);
    p.timemult = static_cast<double>(p.StampUnits);
    // Only stamps in single microseconds are checked. Coarser units lose detail below a unit by
    // design.
    if (p.StampUnits == 1 && !TimesReadBack(CfgLines(Source, Plans, p, Binary), Source, p, Binary))
        throw Exception(
            QStringLiteral("Не удалось записать времена отсчётов так, чтобы они читались без искажений."));
    return p;
}

QString FieldOwner(const QString& Kind, const QString& Name) {
    return Kind + QStringLiteral(" «") + Name + QStringLiteral("»");
}

} // namespace

// Rejects encodings other than the three named ones before any text is checked. It then checks the
// station, the device and every text field of each channel, throwing on the first failure.
void CheckComTradeNames(const TExportSource& Source, TEncoding Encoding) {
    if (Encoding != TEncoding::Windows && Encoding != TEncoding::CP866 && Encoding != TEncoding::UTF8)
        throw Exception(
            QStringLiteral("Имена каналов можно записать только в кодировке Windows, CP866 или UTF-8."));
    auto check = [&](const QString& Owner, const QString& Text) {
        if (Text.contains(u',') || Text.contains(u'\r') || Text.contains(u'\n'))
            throw Exception(
                Owner + QStringLiteral(": текст «") + Text +
                QStringLiteral("» содержит запятую или перевод строки, а в файле конфигурации COMTRADE "
                               "ими разделяются поля и строки."));
        // The text must survive encoding and decoding unchanged. A character the encoding lacks
        // fails either through the encoder's error flag or through a different decoded text.
        QStringEncoder encoder(EncodingName(Encoding));
        const QByteArray bytes = encoder(Text);
        QStringDecoder decoder(EncodingName(Encoding));
        const QString back = decoder(bytes);
        if (encoder.hasError() || back != Text)
            throw Exception(Owner + QStringLiteral(": текст «") + Text +
                            QStringLiteral("» нельзя записать в кодировке ") + EncodingText(Encoding) +
                            QStringLiteral(". Выберите кодировку UTF-8."));
    };
    check(QStringLiteral("Название объекта"), Source.Cfg->station_name);
    check(QStringLiteral("Устройство записи"), Source.Cfg->rec_dev_id);
    for (const TExportAnalog& ch : Source.Analog) {
        const QString owner = FieldOwner(QStringLiteral("Канал"), ch.Info.ch_id);
        for (const QString* field : {&ch.Info.ch_id, &ch.Info.ph, &ch.Info.ccbm, &ch.Info.uu})
            check(owner, *field);
    }
    for (const TExportDigital& ch : Source.Digital) {
        const QString owner = FieldOwner(QStringLiteral("Дискретный канал"), ch.Info.ch_id);
        for (const QString* field : {&ch.Info.ch_id, &ch.Info.ph, &ch.Info.ccbm}) check(owner, *field);
    }
}

// Builds the complete plan for WriteComTradeData. The timing step can throw.
TComTradePlan PlanComTrade(const TExportSource& Source, bool Binary, TEncoding Encoding, int Threads) {
    TComTradePlan plan;
    plan.Binary = Binary;
    const std::size_t A = Source.Analog.size();
    std::vector<TScan> scans(A);
    // Each task writes only its own scans slot, so the channels are scanned in parallel without
    // sharing.
    RunParallel(A, Threads,
                [&](std::size_t i) { scans[i] = ScanChannel(Source.Analog[i], Source.First, Source.Count); });
    plan.Analog.reserve(A);
    for (std::size_t i = 0; i < A; ++i) {
        const TExportAnalog& ch = Source.Analog[i];
        plan.Analog.push_back(Binary ? BinaryPlan(ch, scans[i]) : AsciiPlan(ch, scans[i]));
        const TAnalogPlan& p = plan.Analog.back();
        // The warning reports the quantization step of every quantized channel that has values,
        // with the channel's unit when it has one.
        if (p.Mode == TAnalogPlan::TMode::Quantize && scans[i].Valid > 0)
            plan.Warnings << QStringLiteral(
                                 "Канал «%1»: в 16-разрядном формате BINARY значения записаны с шагом %2%3.")
                                 .arg(ch.Info.ch_id, QString::number(p.a, 'g', 6),
                                      ch.Info.uu.isEmpty() ? QString() : u' ' + ch.Info.uu);
    }
    plan.Timing = PlanTiming(Source, plan.Analog, Binary);
    QStringEncoder encoder(EncodingName(Encoding));
    // Lines are joined with CRLF and end with one, then encoded in the chosen encoding.
    plan.Cfg = encoder(CfgLines(Source, plan.Analog, plan.Timing, Binary).join(QStringLiteral("\r\n")) +
                       QStringLiteral("\r\n"));
    return plan;
}

namespace {

// Copies the value's bytes in the host's byte order and returns the position just past them.
template <typename T> char* Put(char* Out, T Value) {
    std::memcpy(Out, &Value, sizeof Value);
    return Out + sizeof Value;
}

// In Shift mode a valid row stores raw - Offset. In Quantize mode it stores the rounded (value -
// b) / a, clamped to ±32767.
std::int16_t BinaryValue(const TAnalogColumn& c, const TAnalogPlan& p, std::size_t Row) {
    if (p.Mode == TAnalogPlan::TMode::Shift) {
        const double raw = c.Raw(Row);
        if (!c.IsGap(Row)) return static_cast<std::int16_t>(static_cast<std::int64_t>(raw) - p.Offset);
        // A gap keeps its raw value when that fits and stays outside the limits.
        if (c.IsMissing(Row) || raw != std::trunc(raw) || !(std::fabs(raw) < 9e15)) return Missing16;
        const std::int64_t v = static_cast<std::int64_t>(raw) - p.Offset;
        // A gap's shifted raw value is kept only if it fits in 16 bits and still lies outside the
        // limits, so it still reads as a gap.
        return v >= Int16Lo && v <= Int16Hi && (v < p.min || v > p.max) ? static_cast<std::int16_t>(v)
                                                                        : Missing16;
    }
    if (c.IsGap(Row)) return Missing16;
    const double q = std::nearbyint((c.Value(Row) - p.b) / p.a);
    return static_cast<std::int16_t>(std::clamp(q, double(Int16Lo), double(Int16Hi)));
}

// In Raw mode a gap with a finite raw value is written as it stands. GapsKept ensures that value
// already lies outside the limits.
char* AsciiValue(char* Out, const TAnalogColumn& c, const TAnalogPlan& p, std::size_t Row) {
    if (p.Mode == TAnalogPlan::TMode::Raw) {
        const double raw = c.Raw(Row);
        if (c.IsGap(Row) && (c.IsMissing(Row) || !std::isfinite(raw))) return WriteReal(Out, p.GapRaw);
        if (c.IsInteger()) return WriteInt(Out, static_cast<std::int64_t>(raw));
        return WriteReal(Out, raw);
    }
    if (c.IsGap(Row)) return WriteReal(Out, p.GapRaw);
    return WriteReal(Out, p.Scale == 1.0 ? c.Value(Row) : c.Value(Row) / p.Scale);
}

// The 16-bit values of rows [Row, Row + Count) of one channel.
void BinaryValues(const TAnalogColumn& c, const TAnalogPlan& p, std::size_t Row, std::size_t Count,
                  std::int16_t* Out) {
    // Out and the stack buffers hold Block entries, so Count must not exceed Block. Gap-free
    // columns are read in a batch; any other column goes row by row.
    if (c.GapCount() == 0 && p.Mode == TAnalogPlan::TMode::Shift && c.IsInteger()) {
        std::int32_t raw[Block];
        RawIntegers(c, Row, Count, raw);
        for (std::size_t k = 0; k < Count; ++k) Out[k] = static_cast<std::int16_t>(raw[k] - p.Offset);
        return;
    }
    if (c.GapCount() == 0 && p.Mode == TAnalogPlan::TMode::Quantize) {
        double v[Block];
        c.Values(Row, Row + Count, v);
        for (std::size_t k = 0; k < Count; ++k)
            Out[k] = static_cast<std::int16_t>(
                std::clamp(std::nearbyint((v[k] - p.b) / p.a), double(Int16Lo), double(Int16Hi)));
        return;
    }
    for (std::size_t k = 0; k < Count; ++k) Out[k] = BinaryValue(c, p, Row + k);
}

} // namespace

// Rows are produced in pieces through WriteRows. Each piece's callback fills Out for rows [From,
// To) and returns the bytes it used.
void WriteComTradeData(TOutputFile& Dat, const TExportSource& Source, const TComTradePlan& Plan, int Threads,
                       const TExportProgress& Progress) {
    const std::size_t A = Source.Analog.size(), D = Source.Digital.size();
    if (Plan.Binary) {
        const std::size_t words = (D + 15) / 16;
        // Each row holds a 4-byte sample number, a 4-byte stamp, 2 bytes per analog channel and 2
        // bytes per 16 digital channels. Example: A = 10, D = 20 gives 32 bytes.
        const std::size_t rowBytes = 8 + 2 * A + 2 * words;
        const std::size_t pieceRows = std::clamp<std::size_t>((4u << 20) / rowBytes, 64, 1u << 16);
        WriteRows(
            Dat, Source.Count, pieceRows, Threads,
            [&](std::size_t From, std::size_t To, std::string& Out) -> std::size_t {
                // The buffer grows to the piece's size but never shrinks. The returned count says
                // how much of it is valid.
                if (Out.size() < (To - From) * rowBytes) Out.resize((To - From) * rowBytes);
                char* p = Out.data();
                std::vector<std::int16_t> values(A * Block);
                // The digital reader starts at the piece's first row. Each Block(n) call must come
                // before the n Next calls that read those rows.
                TDigitalWords digital(Source.Digital, Source.First + From);
                for (std::size_t b = From; b < To; b += Block) {
                    const std::size_t n = std::min(Block, To - b);
                    for (std::size_t c = 0; c < A; ++c)
                        BinaryValues(*Source.Analog[c].Column, Plan.Analog[c], Source.First + b, n,
                                     &values[c * Block]);
                    // The analog values of a block are computed per channel, then interleaved row
                    // by row below.
                    digital.Block(n);
                    for (std::size_t k = 0; k < n; ++k) {
                        // Sample numbers count from 1 at the span's start. PlanTiming's units keep
                        // every stamp within 32 bits.
                        p = Put(p, static_cast<std::uint32_t>(b + k + 1));
                        p = Put(p, static_cast<std::uint32_t>(Stamp(Source, Plan.Timing, b + k)));
                        for (std::size_t c = 0; c < A; ++c) p = Put(p, values[c * Block + k]);
                        const std::uint16_t* w = digital.Next();
                        for (std::size_t i = 0; i < words; ++i) p = Put(p, w[i]);
                    }
                }
                return static_cast<std::size_t>(p - Out.data());
            },
            Progress);
        return;
    }
    // This is the worst-case length of a row: two integers with commas, a comma and value for each
    // analog channel, a comma and bit for each digital channel, and CRLF.
    const std::size_t maxRow = 2 * 21 + A * (MaxRealChars + 1) + 2 * D + 2;
    const std::size_t pieceRows = std::clamp<std::size_t>((4u << 20) / maxRow, 64, 1u << 16);
    WriteRows(
        Dat, Source.Count, pieceRows, Threads,
        [&](std::size_t From, std::size_t To, std::string& Out) -> std::size_t {
            // The buffer is sized for the worst case, and the returned length trims it to what was
            // written.
            if (Out.size() < (To - From) * maxRow) Out.resize((To - From) * maxRow);
            char* p = Out.data();
            TDigitalWords digital(Source.Digital, Source.First + From);
            for (std::size_t b = From; b < To; b += Block) {
                const std::size_t n = std::min(Block, To - b);
                digital.Block(n);
                for (std::size_t r = b; r < b + n; ++r) {
                    p = WriteInt(p, static_cast<std::int64_t>(r + 1));
                    *p++ = ',';
                    p = WriteInt(p, Stamp(Source, Plan.Timing, r));
                    for (std::size_t c = 0; c < A; ++c) {
                        *p++ = ',';
                        p = AsciiValue(p, *Source.Analog[c].Column, Plan.Analog[c], Source.First + r);
                    }
                    const std::uint16_t* w = digital.Next();
                    // Each digital channel writes its bit from the row's words as '0' or '1'.
                    for (std::size_t d = 0; d < D; ++d) {
                        *p++ = ',';
                        *p++ = static_cast<char>('0' + TDigitalWords::Bit(w, d));
                    }
                    *p++ = '\r';
                    *p++ = '\n';
                }
            }
            return static_cast<std::size_t>(p - Out.data());
        },
        Progress);
}
