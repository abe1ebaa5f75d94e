// Extended reading of configuration files: the revisions 1991, 1999 and 2013 as recorders write them, with
// the small departures from the standard that real files carry (blanks around fields, empty units, real
// limits, extra empty fields, several sampling rates, trailing SUB bytes and blank lines).

#include "uFormat.h"
#include "uGlobal.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QChar Comma = QLatin1Char(',');
const QChar Sub = QChar(0x1A);

QString Line(const QStringList& List, qsizetype Index) {
    if (Index < 0 || Index >= List.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return List[Index];
}

// The fields of a line with blanks trimmed; empty fields after the last written one are dropped, so
// "…,P," reads as "…,P".
QStringList Fields(const QString& Text) {
    QStringList fields = Text.split(Comma);
    for (QString& f : fields) f = f.trimmed();
    while (fields.size() > 1 && fields.last().isEmpty()) fields.removeLast();
    return fields;
}

QString At(const QStringList& Fields, qsizetype Index) {
    return Index < Fields.size() ? Fields[Index] : QString();
}

template <typename T> T StrToUnsigned(const QString& Text) {
    const std::int32_t v = StrToInt(Text);
    if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
        throw Exception(QLatin1Char('\'') + Text + QStringLiteral("' is not a valid integer value"));
    return static_cast<T>(v);
}

// A limit of the valid range: a whole number as it is, a real one kept as written and rounded inwards
// (up for the lower limit) for the comparison of whole raw values.
void ReadLimit(const QString& Text, bool Lower, std::int32_t& Int, double& Real) {
    const QByteArray bytes = Text.toLatin1();
    std::int32_t v = 0;
    if (TryParseInt(bytes.constData(), bytes.constData() + bytes.size(), v)) {
        Int = v;
        Real = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    Real = StrToFloat(Text);
    const double r = Lower ? std::ceil(Real) : std::floor(Real);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    Int = static_cast<std::int32_t>(std::clamp(r, lo, hi));
}

struct TCfgDate {
    int Year = 0, Month = 0, Day = 0;
    bool DateValid = false;
    std::int64_t TimeOfDayUs = 0;
};

int DateNumber(const QString& Text) {
    return StrToInt(Text.trimmed());
}

// "dd/mm/yyyy,hh:mm:ss.ffffff" with a fraction of any length (milli-, micro- or nanoseconds) read as a
// decimal fraction; month first when the second number exceeds 12. A date that no calendar has is
// remembered as such; a bad time of day raises the date conversion error.
TCfgDate ReadDate(QString Text) {
    if (!StrContains(Text, QLatin1Char('/'))) {
        const qsizetype comma = Text.indexOf(Comma);
        const qsizetype datePart = comma < 0 ? Text.size() : comma;
        for (qsizetype i = 0; i < datePart; ++i)
            if (Text[i] == QLatin1Char('.')) Text[i] = QLatin1Char('/');
    }
    if (!StrContains(Text, QLatin1Char('/'))) throw Exception(QStringLiteral("Неверный формат даты времени"));
    QString rest = Text;
    QString token;
    CutFirstToken(rest, QLatin1Char('/'), token);
    const int first = DateNumber(token);
    CutFirstToken(rest, QLatin1Char('/'), token);
    const int second = DateNumber(token);
    CutFirstToken(rest, Comma, token);
    token = token.trimmed();
    int year = DateNumber(token);
    // Two-digit years of the 1991 layout: 70 to 99 are the last century.
    if (token.size() == 2) year += year >= 70 ? 1900 : 2000;
    TCfgDate d;
    d.Day = second <= 12 ? first : second;
    d.Month = second <= 12 ? second : first;
    d.Year = year;
    TDateTime probe;
    d.DateValid = TryEncodeDateTime(d.Year, d.Month, d.Day, 0, 0, 0, 0, probe);

    rest = rest.trimmed();
    CutFirstToken(rest, QLatin1Char(':'), token);
    const int hour = DateNumber(token);
    CutFirstToken(rest, QLatin1Char(':'), token);
    const int minute = DateNumber(token);
    QString seconds = rest, fraction;
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(':')})
        if (StrContains(rest, sep)) {
            seconds = TextBefore(rest, sep);
            fraction = TextAfter(rest, sep).trimmed();
            break;
        }
    const int second_ = DateNumber(seconds);
    std::int64_t us = 0;
    if (!fraction.isEmpty()) {
        const QByteArray digits = fraction.toLatin1();
        std::int64_t value = 0, scale = 1;
        for (char c : digits) {
            if (c < '0' || c > '9')
                throw Exception(QStringLiteral("Неверный формат даты времени:") + fraction);
            if (scale < 1000000000) value = value * 10 + (c - '0'), scale *= 10;
        }
        // Nanoseconds round to the nearest microsecond, halves to even.
        us = RoundHalfEven(static_cast<double>(value) * 1e6 / static_cast<double>(scale)).value_or(0);
    }
    // The time of day must be one (24:00 and 60 seconds are refused), with the standard reading's message.
    EncodeDateTime(d.DateValid ? d.Year : 1899, d.DateValid ? d.Month : 12, d.DateValid ? d.Day : 30, hour,
                   minute, second_, static_cast<int>(std::min<std::int64_t>(us / 1000, 999)));
    d.TimeOfDayUs = ((hour * 60 + minute) * 60 + second_) * std::int64_t{1000000} + us;
    return d;
}

// Microseconds since 1899-12-30 of a date and time; a date no calendar has takes Fallback's date.
std::int64_t DateUs(const TCfgDate& Date, const TCfgDate& Fallback) {
    const TCfgDate& date = Date.DateValid ? Date : Fallback;
    std::int64_t days = 0;
    if (date.DateValid)
        days = DateTimeToMSecs(EncodeDateTime(date.Year, date.Month, date.Day, 0, 0, 0, 0)) / 86400000;
    return days * 86400000000LL + Date.TimeOfDayUs;
}

TDateTime DateTimeOfUs(std::int64_t Us) {
    std::int64_t ms = Us / 1000;
    if (Us % 1000 < 0) --ms;
    return MSecsToDateTime(ms);
}

} // namespace

bool TCfgFile::LoadExtended(QStringList List) {
    Extended = true;
    // Trailing blank lines and SUB (end-of-file) bytes that DOS-era tools append.
    while (!List.isEmpty()) {
        QString& last = List.last();
        while (!last.isEmpty() && (last.back() == Sub || last.back().isSpace())) last.chop(1);
        if (!last.trimmed().isEmpty()) break;
        List.removeLast();
    }

    // Station line: the revision year as written, any year.
    const QString line0 = Line(List, 0);
    if (!StrContains(line0, Comma)) {
        station_name.clear();
        rec_dev_id = line0.trimmed();
        rev_year = 0;
    } else {
        const QStringList f = line0.split(Comma);
        station_name = f[0].trimmed();
        rec_dev_id = f[1].trimmed();
        const QString year = At(f, 2).trimmed();
        rev_year = year.isEmpty() ? 0 : StrToUnsigned<std::uint16_t>(year);
    }

    // Channel counts, the letters in either case.
    const QStringList counts = Fields(Line(List, 1));
    TT = StrToUnsigned<std::uint32_t>(At(counts, 0));
    const QString analogField = At(counts, 1);
    if (!analogField.endsWith(QLatin1Char('A'), Qt::CaseInsensitive)) {
        LastError = QStringLiteral("Не указано количество аналоговых каналов");
        return false;
    }
    a = StrToUnsigned<std::uint16_t>(analogField.chopped(1).trimmed());
    const QString digitalField = At(counts, 2);
    if (!digitalField.endsWith(QLatin1Char('D'), Qt::CaseInsensitive)) {
        LastError = QStringLiteral("Не указано количество дискретных каналов");
        return false;
    }
    D = StrToUnsigned<std::uint16_t>(digitalField.chopped(1).trimmed());
    if (static_cast<std::uint32_t>(a) + D != TT) {
        LastError = QStringLiteral("Количество каналов не совпадает с суммой аналоговых и дискретных");
        return false;
    }

    const qsizetype available = std::max<qsizetype>(0, List.size() - 2);
    AnalogChenel.clear();
    AnalogChenel.reserve(static_cast<size_t>(std::min<qsizetype>(a, available)));
    for (int i = 0; i < a; ++i) {
        const QStringList f = Fields(Line(List, 2 + i));
        TAnalog ch;
        ch.An = StrToUnsigned<std::uint32_t>(At(f, 0));
        ch.ch_id = At(f, 1);
        ch.ph = At(f, 2);
        ch.ccbm = At(f, 3);
        ch.uu = At(f, 4); // may be empty
        ch.ReservChanel = IsReserveName(ch.ch_id);
        ch.a = StrToFloat(At(f, 5));
        ch.b = StrToFloat(At(f, 6));
        ch.skew = At(f, 7).isEmpty() ? 0.0 : StrToFloat(At(f, 7));
        ReadLimit(At(f, 8), true, ch.min, ch.RealMin);
        ReadLimit(At(f, 9), false, ch.max, ch.RealMax);
        ch.primary = At(f, 10).isEmpty() ? 1.0 : StrToFloat(At(f, 10));
        ch.secondory = At(f, 11).isEmpty() ? 1.0 : StrToFloat(At(f, 11));
        const QString ps = At(f, 12).toLower();
        if (ps.isEmpty() || ps.contains(QLatin1Char('p'))) {
            ch.PS = TPS::P;
        } else if (ps.contains(QLatin1Char('s'))) {
            ch.PS = TPS::S;
        } else {
            LastError = QStringLiteral(
                "Не указано какие значения (первичные/вторичные) приведены в аналоговом канале");
            return false;
        }
        AnalogChenel.push_back(std::move(ch));
    }

    DigitalChanal.clear();
    DigitalChanal.reserve(static_cast<size_t>(std::min<qsizetype>(D, std::max<qsizetype>(0, available - a))));
    for (int i = 0; i < D; ++i) {
        // Dn,ch_id,y (1991), Dn,ch_id,ph,y, or Dn,ch_id,ph,ccbm,y.
        const QStringList f = Fields(Line(List, 2 + a + i));
        TDigital ch;
        ch.Dn = StrToUnsigned<std::uint32_t>(At(f, 0));
        ch.ch_id = At(f, 1);
        QString y;
        if (f.size() >= 5) {
            ch.ph = f[2];
            ch.ccbm = f[3];
            y = f[4];
        } else if (f.size() == 4) {
            ch.ph = f[2];
            y = f[3];
        } else {
            y = At(f, 2);
        }
        ch.ReservChanel = IsReserveName(ch.ch_id);
        if (y.isEmpty()) {
            LastError = QStringLiteral("Не указано состояние дискретного входа по умолчанию");
            return false;
        }
        ch.y = StrToInt(y) != 0;
        DigitalChanal.push_back(std::move(ch));
    }

    const qsizetype L = 2 + a + D;
    const QString freqLine = Line(List, L).trimmed();
    freq = freqLine.isEmpty() ? 50.0 : StrToFloat(freqLine);
    const QString nratesLine = Line(List, L + 1).trimmed();
    nrates = nratesLine.isEmpty() ? 0 : StrToUnsigned<std::uint16_t>(nratesLine);

    // One rate line per rate; with nrates 0 one line still follows (usually "0,endsamp").
    const int rateLines = std::max<int>(1, nrates);
    rates.clear();
    rates.reserve(
        static_cast<size_t>(std::min<qsizetype>(rateLines, std::max<qsizetype>(0, List.size() - L))));
    for (int k = 0; k < rateLines; ++k) {
        const QStringList f = Line(List, L + 2 + k).split(Comma);
        TRate rate;
        const QString sampField = f[0].trimmed();
        rate.samp = sampField.isEmpty() ? 0.0 : StrToFloat(sampField);
        const QString end = At(f, 1).trimmed();
        if (end.isEmpty()) throw Exception(QStringLiteral("endsamp не задано"));
        rate.endsamp = StrToUnsigned<std::uint32_t>(end);
        rates.push_back(rate);
    }
    samp = rates.front().samp;
    endsamp = 0;
    for (const TRate& r : rates) endsamp = std::max(endsamp, r.endsamp);

    const qsizetype T = L + 2 + rateLines;
    const TCfgDate first = ReadDate(Line(List, T));
    const TCfgDate trigger = ReadDate(Line(List, T + 1));
    const std::int64_t firstUs = DateUs(first, trigger);
    const std::int64_t triggerUs = DateUs(trigger, first);
    dt_First = DateTimeOfUs(firstUs);
    dt_Trigger = DateTimeOfUs(triggerUs);
    // As for the default reading, the first sample lies before the trigger whichever comes first.
    TriggerOffsetUs = triggerUs >= firstUs ? triggerUs - firstUs : firstUs - triggerUs;

    ft = Line(List, T + 2).trimmed();
    if (ft.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
        DataType = TDataType::ASCII;
    else if (ft.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
        DataType = TDataType::BINARY;
    else if (ft.compare(QLatin1String("BINARY32"), Qt::CaseInsensitive) == 0)
        DataType = TDataType::BINARY32;
    else if (ft.compare(QLatin1String("FLOAT32"), Qt::CaseInsensitive) == 0)
        DataType = TDataType::FLOAT32;
    else {
        LastError = QStringLiteral("Неизвестный тип файла данных: ") + ft;
        return false;
    }
    const QString multLine = List.size() > T + 3 ? List[T + 3].trimmed() : QString();
    timemult = multLine.isEmpty() ? 1.0 : StrToFloat(multLine);
    // The 2013 revision's last lines; the views have no use for them.
    const QStringList codes = Fields(List.size() > T + 4 ? List[T + 4] : QString());
    time_code = At(codes, 0);
    local_code = At(codes, 1);
    const QStringList quality = Fields(List.size() > T + 5 ? List[T + 5] : QString());
    tmq_code = At(quality, 0);
    leapsec = At(quality, 1);
    return true;
}
