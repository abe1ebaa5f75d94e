// The configuration-file parser of TCfgFile.

#include "uFormat.h"
#include "uGlobal.h"

#include <limits>

namespace {

const QChar Comma = QLatin1Char(',');

// Throws instead of returning false, so a file with fewer lines than its counts promise ends the
// load with an exception rather than a LastError message.
QString Line(const QStringList& List, qsizetype Index) {
    if (Index < 0 || Index >= List.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return List[Index];
}

// Consecutive calls on the same Rest read consecutive comma-separated fields of a line.
QString NextField(QString& Rest) {
    QString token;
    CutFirstToken(Rest, Comma, token);
    return token;
}

// Counts and numbers stored in unsigned fields: a negative or too large value is a malformed one, not a
// silently wrapped count.
template <typename T> T StrToUnsigned(const QString& Text) {
    // Parsing goes through a signed 32-bit value, so no count above the int32 maximum can be read
    // even for uint32 targets; for uint16, "65535" passes and "70000" throws.
    const std::int32_t v = StrToInt(Text);
    if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
        throw Exception(QLatin1Char('\'') + Text + QStringLiteral("' is not a valid integer value"));
    return static_cast<T>(v);
}

// Accepts dates written with dots. When the line has no '/', dots before the first comma become
// slashes, so "25.03.21,10:15:30.250" turns into "25/03/21,10:15:30.250" and the seconds dot after
// the comma stays.
TDateTime ReadDateTimeLine(QString Text) {
    if (!StrContains(Text, QLatin1Char('/'))) {
        const qsizetype comma = Text.indexOf(Comma);
        const qsizetype datePart = comma < 0 ? Text.size() : comma;
        for (qsizetype i = 0; i < datePart; ++i)
            if (Text[i] == QLatin1Char('.')) Text[i] = QLatin1Char('/');
    }
    if (!StrContains(Text, QLatin1Char('/'))) throw Exception(QStringLiteral("Неверный формат даты времени"));
    return ParseCfgDateTime(Text);
}

} // namespace

// The second number decides the order: 12 or less means day/month, otherwise month/day, so
// "03/25/2021" gives 25 March; when both are 12 or less, as in "03/04/2021", the first is the day.
TDateTime ParseCfgDateTime(const QString& Line) {
    QString rest = Line;
    QString token;
    CutFirstToken(rest, QLatin1Char('/'), token);
    const int first = StrToInt(token);
    CutFirstToken(rest, QLatin1Char('/'), token);
    const int second = StrToInt(token);
    const int day = second <= 12 ? first : second;
    const int month = second <= 12 ? second : first;
    CutFirstToken(rest, Comma, token);
    // A two-digit year is read as 20xx: "21" becomes "2021".
    if (token.size() == 2) token.prepend(QStringLiteral("20"));
    const int year = StrToInt(token);
    CutFirstToken(rest, QLatin1Char(':'), token);
    const int hour = StrToInt(token);
    CutFirstToken(rest, QLatin1Char(':'), token);
    const int minute = StrToInt(token);
    // Seconds end at a '.' or, failing that, at a ':'; with neither the line is rejected.
    if (StrContains(rest, QLatin1Char('.')))
        CutFirstToken(rest, QLatin1Char('.'), token);
    else if (StrContains(rest, QLatin1Char(':')))
        CutFirstToken(rest, QLatin1Char(':'), token);
    else
        throw Exception(QStringLiteral("Неверный формат даты времени:") + rest);
    const int second_ = StrToInt(token);
    rest = rest.trimmed();
    // Six fraction digits are microseconds, and keeping the first three gives milliseconds:
    // "250123" yields 250. Other lengths are used as written.
    if (rest.size() == 6) rest.truncate(3);
    const int msec = StrToInt(rest);
    return EncodeDateTime(year, month, day, hour, minute, second_, msec);
}

// Content errors return false with LastError set, while missing lines and malformed numbers throw.
bool TCfgFile::LoadFromFile(const QStringList& List, bool Extended, int FirstLine) {
    Tolerated.clear();
    if (Extended) return LoadExtended(List, FirstLine);
    this->Extended = false;
    // Station line.
    QString rest = Line(List, 0);
    // The first line is "rec_dev_id" alone, "station,rec_dev_id" with revision year 0, or
    // "station,rec_dev_id,1999"; any other year fails.
    if (!StrContains(rest, Comma)) {
        station_name.clear();
        rec_dev_id = rest;
        rev_year = 0;
    } else {
        station_name = NextField(rest);
        if (StrContains(rest, Comma)) {
            rec_dev_id = NextField(rest);
            rev_year = StrToUnsigned<std::uint16_t>(rest);
            if (rev_year != 1999) {
                LastError = QStringLiteral("Потдерживается только стандарт COMTRADE 1999");
                return false;
            }
        } else {
            rec_dev_id = rest;
            rev_year = 0;
        }
    }

    // Channel counts.
    rest = Line(List, 1);
    // The count line reads like "12,8A,4D": 12 channels, 8 analog and 4 digital. The suffix
    // letters are required and the parts must add up to the total.
    TT = StrToUnsigned<std::uint32_t>(NextField(rest));
    const QString analogField = NextField(rest);
    if (!StrContains(analogField, QLatin1Char('A'))) {
        LastError = QStringLiteral("Не указано количество аналоговых каналов");
        return false;
    }
    a = StrToUnsigned<std::uint16_t>(TextBefore(analogField, QLatin1Char('A')));
    if (!StrContains(rest, QLatin1Char('D'))) {
        LastError = QStringLiteral("Не указано количество дискретных каналов");
        return false;
    }
    D = StrToUnsigned<std::uint16_t>(TextBefore(rest, QLatin1Char('D')));
    // Adding in 32 bits keeps the sum of two 16-bit counts from wrapping: 65535A plus 1D is
    // compared as 65536.
    if (static_cast<std::uint32_t>(a) + D != TT) {
        LastError = QStringLiteral("Количество каналов не совпадает с суммой аналоговых и дискретных");
        return false;
    }

    // A count beyond the lines the file has fails below on the first missing line; size the arrays no
    // larger than the file can fill.
    const qsizetype available = std::max<qsizetype>(0, List.size() - 2);
    AnalogChenel.clear();
    AnalogChenel.reserve(static_cast<size_t>(std::min<qsizetype>(a, available)));
    for (int i = 0; i < a; ++i) {
        rest = Line(List, 2 + i);
        TAnalog ch;
        ch.An = StrToUnsigned<std::uint32_t>(NextField(rest));
        ch.ch_id = NextField(rest);
        ch.ph = NextField(rest);
        ch.ccbm = NextField(rest);
        ch.uu = NextField(rest);
        ch.ReservChanel = IsReserveName(ch.ch_id);
        if (ch.uu.isEmpty()) {
            LastError = QStringLiteral("Не указаны еденицы измерения для аналогового канала");
            return false;
        }
        ch.a = StrToFloat(NextField(rest));
        ch.b = StrToFloat(NextField(rest));
        const QString skew = NextField(rest);
        ch.skew = skew.isEmpty() ? 0.0 : StrToFloat(skew);
        ch.min = StrToInt(NextField(rest));
        // Without the primary and secondary fields, the channel is taken as primary with a 1:1
        // ratio.
        if (StrContains(rest, Comma)) {
            ch.max = StrToInt(NextField(rest));
            ch.primary = StrToFloat(NextField(rest));
            ch.secondory = StrToFloat(NextField(rest));
            const QString ps = rest.toLower();
            // 'p' is tested before 's', so a flag text holding both letters counts as primary.
            if (ps.contains(QLatin1Char('p'))) {
                ch.PS = TPS::P;
            } else if (ps.contains(QLatin1Char('s'))) {
                ch.PS = TPS::S;
            } else {
                LastError = QStringLiteral(
                    "Не указано какие значения (первичные/вторичные) приведены в аналоговом канале");
                return false;
            }
        } else {
            ch.max = StrToInt(rest);
            ch.primary = 1.0;
            ch.secondory = 1.0;
            ch.PS = TPS::P;
        }
        AnalogChenel.push_back(std::move(ch));
    }

    DigitalChanal.clear();
    DigitalChanal.reserve(static_cast<size_t>(std::min<qsizetype>(D, std::max<qsizetype>(0, available - a))));
    for (int i = 0; i < D; ++i) {
        rest = Line(List, 2 + a + i);
        TDigital ch;
        ch.Dn = StrToUnsigned<std::uint32_t>(NextField(rest));
        ch.ch_id = NextField(rest);
        ch.ph = NextField(rest);
        ch.ccbm = NextField(rest);
        ch.ReservChanel = IsReserveName(ch.ch_id);
        const QString y = rest.trimmed();
        if (y.isEmpty()) {
            LastError = QStringLiteral("Не указано состояние дискретного входа по умолчанию");
            return false;
        }
        ch.y = StrToInt(y) != 0;
        DigitalChanal.push_back(std::move(ch));
    }

    // L is the first line after the channels. With 8 analog and 4 digital channels, the frequency
    // is at index 14, the rate count at 15, "samp,endsamp" at 16, the first-sample and trigger
    // timestamps at 17 and 18, and the file type at 19.
    const qsizetype L = 2 + a + D;
    const QString freqLine = Line(List, L);
    freq = freqLine.isEmpty() ? 50.0 : StrToFloat(freqLine);
    const QString nratesLine = Line(List, L + 1);
    nrates = nratesLine.isEmpty() ? 0 : StrToUnsigned<std::uint16_t>(nratesLine);

    rest = Line(List, L + 2);
    const QString sampField = NextField(rest);
    // An empty sample rate is stored as -1, but endsamp after the comma must be present.
    samp = sampField.isEmpty() ? -1.0 : StrToFloat(sampField);
    if (rest.isEmpty()) throw Exception(QStringLiteral("endsamp не задано"));
    endsamp = StrToUnsigned<std::uint32_t>(rest);

    dt_First = ReadDateTimeLine(Line(List, L + 3));
    dt_Trigger = ReadDateTimeLine(Line(List, L + 4));

    // The type is compared upper-cased, so "ascii" is accepted.
    ft = Line(List, L + 5).toUpper();
    if (ft != QLatin1String("ASCII")) {
        LastError = QStringLiteral("Потдерживается только файл данных в стандарте ASCII");
        return false;
    }
    // A present but empty multiplier line counts as absent: writers leave it blank meaning "no scaling".
    timemult = List.size() > L + 6 && !List[L + 6].trimmed().isEmpty() ? StrToFloat(List[L + 6]) : 1.0;
    return true;
}
