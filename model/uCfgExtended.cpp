// Extended reading of configuration files: the revisions 1991, 1999 and 2013 as recorders write them, with
// the departures from the standard that real files carry. Every departure that changes how a field is
// read is noted in the record's reading report.

#include "uFormat.h"
#include "uGlobal.h"
#include "uRecordReport.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const QChar Comma = QLatin1Char(',');
const QChar Sub = QChar(0x1A);

// The longest a trigger may lie from the first sample before its date is taken for a placeholder.
constexpr std::int64_t MaxTriggerOffsetUs = 35LL * 60 * 1000000;

QString At(const QStringList& Fields, qsizetype Index) {
    return Index < Fields.size() ? Fields[Index] : QString();
}

bool LooksNumeric(const QString& Text) {
    const QChar c = Text.isEmpty() ? QChar() : Text.front();
    return c.isDigit() || c == u'-' || c == u'+' || c == u'.' || IsUnicodeMinus(c);
}

// The lines of one configuration file with what reading them tolerated.
class TCfgReader {
public:
    TCfgReader(const QStringList& List, int FirstLine) : fList(List), fFirstLine(FirstLine) {}

    TToleranceReport Report;

    QString Line(qsizetype Index) {
        if (Index < 0 || Index >= fList.size())
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
        fCurrent = Index;
        return fList[Index];
    }
    // The fields of a line with blanks trimmed; empty fields after the last written one are dropped, so
    // "…,P," reads as "…,P". More than Expected fields (0: any number) are an extra empty field.
    QStringList Fields(qsizetype Index, qsizetype Expected = 0) {
        QStringList fields = Line(Index).split(Comma);
        bool blanks = false;
        for (QString& f : fields) {
            const QString t = f.trimmed();
            // Leading blanks are allowed before numbers; the standard reading refuses them after one.
            if (LooksNumeric(t) && !f.isEmpty() && f.back().isSpace()) blanks = true;
            f = t;
        }
        const qsizetype written = fields.size();
        while (fields.size() > 1 && fields.last().isEmpty()) fields.removeLast();
        if (blanks) Note(QStringLiteral("пробелы после чисел"));
        if (Expected > 0 && written > Expected && fields.size() <= Expected)
            Note(QStringLiteral("лишнее пустое поле в конце строки"));
        return fields;
    }
    // A departure on the line read last, or on the line with index Index.
    void Note(const QString& Text) { Note(Text, fCurrent); }
    void Note(const QString& Text, qsizetype Index) {
        Report.Add(Text, static_cast<std::uint64_t>(fFirstLine + Index));
    }

    std::int32_t Int(const QString& Text) { return StrToInt(Number(Text)); }
    double Real(const QString& Text) { return StrToFloat(Number(Text)); }
    template <typename T> T Unsigned(const QString& Text) {
        const QString number = Number(Text);
        const std::int32_t v = StrToInt(number);
        if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
            throw Exception(QLatin1Char('\'') + number + QStringLiteral("' is not a valid integer value"));
        return static_cast<T>(v);
    }
    // A real without raising: the tests that tell two layouts of a line apart.
    static bool IsReal(const QString& Text) {
        const QByteArray bytes = MinusToAscii(Text).toLatin1();
        double v;
        return TryParseReal(bytes.constData(), bytes.constData() + bytes.size(), '.', v);
    }

private:
    static QString MinusToAscii(QString Text) {
        for (QChar& c : Text)
            if (IsUnicodeMinus(c)) c = QLatin1Char('-');
        return Text;
    }
    // A number typed from a document may carry a unicode minus sign.
    QString Number(const QString& Text) {
        if (!std::any_of(Text.begin(), Text.end(), IsUnicodeMinus)) return Text;
        Note(QStringLiteral("знак минус записан символом «%1»")
                 .arg(*std::find_if(Text.begin(), Text.end(), IsUnicodeMinus)));
        return MinusToAscii(Text);
    }

    const QStringList& fList;
    int fFirstLine;
    qsizetype fCurrent = 0;
};

// A limit of the valid range: a whole number as it is, a real one kept as written and rounded inwards
// (up for the lower limit) for the comparison of whole raw values.
void ReadLimit(TCfgReader& R, const QString& Text, bool Lower, std::int32_t& Int, double& Real) {
    const QByteArray bytes = Text.toLatin1();
    std::int32_t v = 0;
    if (TryParseInt(bytes.constData(), bytes.constData() + bytes.size(), v)) {
        Int = v;
        Real = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    Real = R.Real(Text);
    if (Real != std::floor(Real) || !std::isfinite(Real))
        R.Note(QStringLiteral("пределы значений записаны дробными числами"));
    const double r = Lower ? std::ceil(Real) : std::floor(Real);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    Int = static_cast<std::int32_t>(std::clamp(r, lo, hi));
}

// Whether the analog line's fields from a (the multiplier) on fit the layout: numbers where numbers stand
// and a primary/secondary flag (or nothing) last. Tells an extra empty field after ccbm from none.
bool AnalogFieldsFit(const QStringList& F, qsizetype Shift) {
    auto real = [&](qsizetype i) { return TCfgReader::IsReal(At(F, i + Shift)); };
    auto realOrEmpty = [&](qsizetype i) { return At(F, i + Shift).isEmpty() || real(i); };
    const QString ps = At(F, 12 + Shift).toLower();
    return real(5) && real(6) && realOrEmpty(7) && real(8) && real(9) && realOrEmpty(10) && realOrEmpty(11) &&
           (ps.isEmpty() || ps.contains(u'p') || ps.contains(u's'));
}

struct TCfgDate {
    int Year = 0, Month = 0, Day = 0;
    bool DateValid = false;
    std::int64_t TimeOfDayUs = 0;
    QString Text; // the line as written
    qsizetype Index = 0;
};

// A date that no calendar has is read without its date part; the report says so.
void NoteInvalidDate(TCfgReader& R, const TCfgDate& Date) {
    if (Date.DateValid) return;
    const QString written = TextBefore(Date.Text, Comma);
    if (Date.Year == 0 && Date.Month == 0 && Date.Day == 0)
        R.Note(QStringLiteral("дата не указана («%1»)").arg(written), Date.Index);
    else
        R.Note(QStringLiteral("невозможная дата «%1» не использована").arg(written), Date.Index);
}

int DateNumber(const QString& Text) {
    return StrToInt(Text.trimmed());
}

// Seconds run together with their fraction ("18581309" for 18.581309): when the seconds cannot be seconds,
// the first two digits are taken for them and the rest for the fraction.
bool SplitRunTogetherSeconds(QString& Seconds, QString& Fraction) {
    auto digits = [](const QString& Text) {
        return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (Seconds.size() < 3 || !digits(Seconds) || !digits(Fraction) || Seconds.left(2).toInt() >= 60 ||
        Seconds.toLongLong() < 60)
        return false;
    Fraction = Seconds.mid(2) + Fraction;
    Seconds.truncate(2);
    return true;
}

// "dd/mm/yyyy,hh:mm:ss.ffffff" with a fraction of any length (milli-, micro- or nanoseconds) read as a
// decimal fraction; month first when the second number exceeds 12. A date that no calendar has is
// remembered as such; a bad time of day raises the date conversion error. Dated: the layout has a
// revision year, so two-digit years and month-first dates depart from it. Nanoseconds: the revision
// writes nine fraction digits.
TCfgDate ReadDate(TCfgReader& R, qsizetype Index, bool Dated, bool Nanoseconds) {
    QString Text = R.Line(Index);
    TCfgDate d;
    d.Text = Text.trimmed();
    d.Index = Index;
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
    if (token.size() == 2) {
        year += year >= 70 ? 1900 : 2000;
        if (Dated) R.Note(QStringLiteral("год записан двумя цифрами («%1»), принят %2").arg(token).arg(year));
    }
    d.Day = second <= 12 ? first : second;
    d.Month = second <= 12 ? second : first;
    d.Year = year;
    TDateTime probe;
    d.DateValid = TryEncodeDateTime(d.Year, d.Month, d.Day, 0, 0, 0, 0, probe);
    if (d.DateValid && second > 12 && Dated)
        R.Note(QStringLiteral("дата прочитана как месяц/день/год («%1»)").arg(TextBefore(d.Text, Comma)));

    rest = rest.trimmed();
    const QString time = rest;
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
    seconds = seconds.trimmed();
    if (SplitRunTogetherSeconds(seconds, fraction))
        R.Note(QStringLiteral("время «%1» записано без точки; прочитано как %2:%3:%4.%5")
                   .arg(time)
                   .arg(hour, 2, 10, QLatin1Char('0'))
                   .arg(minute, 2, 10, QLatin1Char('0'))
                   .arg(seconds, fraction));
    else if (!fraction.isEmpty() && fraction.size() != 6 && !(Nanoseconds && fraction.size() == 9))
        R.Note(QStringLiteral("дробная часть секунды «%1» (в стандарте 6 цифр)").arg(fraction));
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

// Recorders without a clock write 1970-01-01 (time zero of their counter) or zeros for a date they lack.
bool IsPlaceholderDate(const TCfgDate& Date) {
    return !Date.DateValid || (Date.Year == 1970 && Date.Month == 1 && Date.Day == 1);
}

// A trigger time that cannot be the trigger's (a placeholder date, or farther from the first sample than
// a record is long) while the first sample's date is plausible: the record is timed from its first sample.
// Returns whether the trigger was replaced.
bool ReplaceImplausibleTrigger(TCfgReader& R, const TCfgDate& First, const TCfgDate& Trigger,
                               std::int64_t FirstUs, std::int64_t& TriggerUs) {
    if (IsPlaceholderDate(First)) return false;
    const QString date = QStringLiteral("%1.%2.%3")
                             .arg(Trigger.Day, 2, 10, QLatin1Char('0'))
                             .arg(Trigger.Month, 2, 10, QLatin1Char('0'))
                             .arg(Trigger.Year, 4, 10, QLatin1Char('0'));
    if (IsPlaceholderDate(Trigger))
        R.Report.Add(QStringLiteral("Метка пуска %1 заменена временем начала записи").arg(date));
    else if (std::llabs(TriggerUs - FirstUs) > MaxTriggerOffsetUs)
        R.Report.Add(QStringLiteral("Метка пуска %1 отстоит от начала записи больше чем на 35 минут; "
                                    "заменена временем начала записи")
                         .arg(Trigger.Text));
    else
        return false;
    TriggerUs = FirstUs;
    return true;
}

// The revision year as written: a year the standard has, any other year (read as the nearest revision),
// a year within other text ("C37.111-1999"), or nothing readable.
std::uint16_t ReadRevisionYear(TCfgReader& R, const QString& Text) {
    if (Text.isEmpty()) return 0;
    static const QRegularExpression year(QStringLiteral("(?<!\\d)(19|20)\\d\\d(?!\\d)"));
    bool number = false;
    const int value = Text.toInt(&number);
    const QRegularExpressionMatch m = year.match(Text);
    if (!number && !m.hasMatch()) {
        R.Note(QStringLiteral("год редакции «%1» не распознан").arg(Text));
        return 0;
    }
    const int y = number ? value : m.captured().toInt();
    if (y < 0 || y > std::numeric_limits<std::uint16_t>::max()) return R.Unsigned<std::uint16_t>(Text);
    if (number && (y == 1991 || y == 1999 || y == 2013)) return static_cast<std::uint16_t>(y);
    R.Note(QStringLiteral("год редакции «%1» прочитан как %2").arg(Text).arg(y < 2013 ? 1999 : 2013));
    return static_cast<std::uint16_t>(y);
}

// A channel count with a letter where the standard has none ("7A" for the total) or in lower case.
QString CountField(TCfgReader& R, const QString& Field, QChar Letter) {
    QString count = Field;
    if (Letter.isNull()) {
        // Only a number followed by a letter: anything else stays for the number's own message.
        if (count.size() > 1 && count.back().isLetter() && count[count.size() - 2].isDigit()) count.chop(1);
    } else if (count.endsWith(Letter, Qt::CaseInsensitive)) {
        count.chop(1);
    } else {
        return QString();
    }
    count = count.trimmed();
    if (Letter.isNull() ? Field != count : Field != count + Letter)
        R.Note(QStringLiteral("количество каналов записано как «%1»").arg(Field));
    return count;
}

} // namespace

bool TCfgFile::LoadExtended(QStringList List, int FirstLine) {
    Extended = true;
    TCfgReader R(List, FirstLine);
    // Trailing blank lines and SUB (end-of-file) bytes that DOS-era tools append.
    bool sub = false;
    while (!List.isEmpty()) {
        QString& last = List.last();
        while (!last.isEmpty() && (last.back() == Sub || last.back().isSpace())) {
            sub = sub || last.back() == Sub;
            last.chop(1);
        }
        if (!last.trimmed().isEmpty()) break;
        List.removeLast();
    }
    if (sub) R.Report.Add(QStringLiteral("Символы SUB в конце файла конфигурации пропущены"));

    // Station line: the revision year as written, any year.
    const QString line0 = R.Line(0);
    if (!StrContains(line0, Comma)) {
        station_name.clear();
        rec_dev_id = line0.trimmed();
        rev_year = 0;
    } else {
        const QStringList f = line0.split(Comma);
        station_name = f[0].trimmed();
        rec_dev_id = f[1].trimmed();
        rev_year = ReadRevisionYear(R, At(f, 2).trimmed());
    }
    const bool dated = rev_year != 0;

    // Channel counts, the letters in either case, a total written with a letter.
    const QStringList counts = R.Fields(1, 3);
    TT = R.Unsigned<std::uint32_t>(CountField(R, At(counts, 0), QChar()));
    const QString analogCount = CountField(R, At(counts, 1), QLatin1Char('A'));
    if (analogCount.isNull()) {
        LastError = QStringLiteral("Не указано количество аналоговых каналов");
        return false;
    }
    a = R.Unsigned<std::uint16_t>(analogCount);
    const QString digitalCount = CountField(R, At(counts, 2), QLatin1Char('D'));
    if (digitalCount.isNull()) {
        LastError = QStringLiteral("Не указано количество дискретных каналов");
        return false;
    }
    D = R.Unsigned<std::uint16_t>(digitalCount);
    if (static_cast<std::uint32_t>(a) + D != TT) {
        LastError = QStringLiteral("Количество каналов не совпадает с суммой аналоговых и дискретных");
        return false;
    }

    const qsizetype available = std::max<qsizetype>(0, List.size() - 2);
    AnalogChenel.clear();
    AnalogChenel.reserve(static_cast<size_t>(std::min<qsizetype>(a, available)));
    for (int i = 0; i < a; ++i) {
        QStringList f = R.Fields(2 + i, 13);
        // One extra empty field after ccbm shifts every later field by one; the numbers tell which reading
        // holds, and a line that fits both is refused rather than read the wrong way.
        if (f.size() == 14 && f[4].isEmpty()) {
            const bool plain = AnalogFieldsFit(f, 0), shifted = AnalogFieldsFit(f, 1);
            if (plain && shifted) {
                LastError = QStringLiteral("Строка %1: не удаётся определить, какое поле аналогового канала "
                                           "лишнее")
                                .arg(FirstLine + 2 + i);
                return false;
            }
            if (shifted) {
                f.removeAt(4);
                R.Note(QStringLiteral("лишнее пустое поле после ccbm"));
            }
        }
        TAnalog ch;
        ch.An = R.Unsigned<std::uint32_t>(At(f, 0));
        ch.ch_id = At(f, 1);
        ch.ph = At(f, 2);
        ch.ccbm = At(f, 3);
        ch.uu = At(f, 4);
        if (ch.uu.isEmpty()) R.Note(QStringLiteral("не указаны единицы измерения"));
        ch.ReservChanel = IsReserveName(ch.ch_id);
        ch.a = R.Real(At(f, 5));
        ch.b = R.Real(At(f, 6));
        ch.skew = At(f, 7).isEmpty() ? 0.0 : R.Real(At(f, 7));
        ReadLimit(R, At(f, 8), true, ch.min, ch.RealMin);
        ReadLimit(R, At(f, 9), false, ch.max, ch.RealMax);
        ch.primary = At(f, 10).isEmpty() ? 1.0 : R.Real(At(f, 10));
        ch.secondory = At(f, 11).isEmpty() ? 1.0 : R.Real(At(f, 11));
        const QString ps = At(f, 12).toLower();
        if (ps.isEmpty() || ps.contains(QLatin1Char('p'))) {
            ch.PS = TPS::P;
            // Ten fields are the 1991 layout, which has no flag; a longer line should give it.
            if (ps.isEmpty() && f.size() > 10)
                R.Note(QStringLiteral("не указано, первичные или вторичные значения; приняты первичные"));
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
        // Dn,ch_id,y (1991), Dn,ch_id,ph,y, or Dn,ch_id,ph,ccbm,y; recorders also leave y out or write a
        // text there, which reads as 0.
        const QStringList f = R.Fields(2 + a + i, 5);
        TDigital ch;
        ch.Dn = R.Unsigned<std::uint32_t>(At(f, 0));
        ch.ch_id = At(f, 1);
        QString y;
        if (f.size() >= 5) {
            ch.ph = f[2];
            ch.ccbm = f[3];
            y = f[4];
        } else if (f.size() == 4) {
            ch.ph = f[2];
            y = f[3];
            // Dn,ch_id,ph,ccbm without the state.
            if (!TCfgReader::IsReal(y)) {
                ch.ccbm = y;
                y.clear();
            }
        } else {
            y = At(f, 2);
        }
        ch.ReservChanel = IsReserveName(ch.ch_id);
        if (y.isEmpty()) {
            R.Note(QStringLiteral("не указано нормальное состояние дискретного канала; принято 0"));
        } else if (!TCfgReader::IsReal(y)) {
            R.Note(QStringLiteral("нормальное состояние дискретного канала записано как «%1»; принято 0")
                       .arg(y));
            y.clear();
        }
        ch.y = !y.isEmpty() && R.Real(y) != 0.0;
        DigitalChanal.push_back(std::move(ch));
    }

    const qsizetype L = 2 + a + D;
    const QString freqLine = At(R.Fields(L), 0);
    freq = freqLine.isEmpty() ? 50.0 : R.Real(freqLine);
    const QString nratesLine = At(R.Fields(L + 1), 0);
    nrates = nratesLine.isEmpty() ? 0 : R.Unsigned<std::uint16_t>(nratesLine);

    // One rate line per rate; with nrates 0 one line still follows (usually "0,endsamp").
    const int rateLines = std::max<int>(1, nrates);
    rates.clear();
    rates.reserve(
        static_cast<size_t>(std::min<qsizetype>(rateLines, std::max<qsizetype>(0, List.size() - L))));
    for (int k = 0; k < rateLines; ++k) {
        const QStringList f = R.Fields(L + 2 + k, 2);
        TRate rate;
        const QString sampField = f[0];
        rate.samp = sampField.isEmpty() ? 0.0 : R.Real(sampField);
        const QString end = At(f, 1);
        if (end.isEmpty()) throw Exception(QStringLiteral("endsamp не задано"));
        rate.endsamp = R.Unsigned<std::uint32_t>(end);
        rates.push_back(rate);
    }
    samp = rates.front().samp;
    endsamp = 0;
    for (const TRate& r : rates) endsamp = std::max(endsamp, r.endsamp);

    const qsizetype T = L + 2 + rateLines;
    const TCfgDate first = ReadDate(R, T, dated, rev_year >= 2013);
    const TCfgDate trigger = ReadDate(R, T + 1, dated, rev_year >= 2013);
    const std::int64_t firstUs = DateUs(first, trigger);
    std::int64_t triggerUs = DateUs(trigger, first);
    NoteInvalidDate(R, first);
    if (!ReplaceImplausibleTrigger(R, first, trigger, firstUs, triggerUs)) NoteInvalidDate(R, trigger);
    dt_First = DateTimeOfUs(firstUs);
    dt_Trigger = DateTimeOfUs(triggerUs);
    // As for the default reading, the first sample lies before the trigger whichever comes first.
    TriggerOffsetUs = triggerUs >= firstUs ? triggerUs - firstUs : firstUs - triggerUs;

    ft = R.Line(T + 2).trimmed();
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
    const QString multLine = List.size() > T + 3 ? R.Line(T + 3).trimmed() : QString();
    timemult = multLine.isEmpty() ? 1.0 : R.Real(multLine);
    // The 2013 revision's last lines; the views have no use for them.
    const QStringList codes = List.size() > T + 4 ? R.Fields(T + 4) : QStringList();
    time_code = At(codes, 0);
    local_code = At(codes, 1);
    const QStringList quality = List.size() > T + 5 ? R.Fields(T + 5) : QStringList();
    tmq_code = At(quality, 0);
    leapsec = At(quality, 1);
    R.Report.AppendTo(Tolerated);
    return true;
}
