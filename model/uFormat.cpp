/*
 * Parses numbers from text fields and builds the display text of numbers and dates. TryParseInt
 * and TryParseReal check a byte range strictly; StrToInt and StrToFloat wrap them and throw
 * Exception with the quoted text. Date values are handled as doubles: whole days counted from
 * 1899-12-30, with the time of day as the fraction, computed by its own calendar arithmetic.
 * FloatToStr, RoundedFloatToStr and FormatFloat all turn the value into decimal digits first, then
 * place them; the ReadingToStr functions choose between them through one process-wide flag set by
 * SetRoundReadings.
 */
#include "uFormat.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal exponent of the leading significant digit, to tell an overflow from an underflow.
long LeadingExponent(const char* b, const char* e) {
    long intDigits = 0, leadingFracZeros = 0;
    bool seenNonZero = false, inFraction = false;
    long exponent = 0;
    const char* p = b;
    // Counts the integer digits after any leading zeros or, when the integer part is zero, the
    // zeros right after the point; only the sign of the result is used. "0.001e-400" gives -2 -
    // 400 = -402, an underflow; "12.5e400" gives 2 + 400 = 402, an overflow.
    for (; p < e && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            inFraction = true;
        } else if (IsDigit(*p)) {
            if (!inFraction) {
                if (seenNonZero || *p != '0') ++intDigits;
            } else if (!seenNonZero && *p == '0' && intDigits == 0) {
                ++leadingFracZeros;
            }
            if (*p != '0') seenNonZero = true;
        }
    }
    if (p < e) {
        ++p;
        bool negative = false;
        if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
        // Accumulation stops at 100000, so an exponent with any number of digits cannot overflow
        // the long.
        for (; p < e && exponent < 100000; ++p) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    return (intDigits > 0 ? intDigits : -leadingFracZeros) + exponent;
}

QString QuotedValue(const QString& Text) {
    return QLatin1Char('\'') + Text + QLatin1Char('\'');
}

QChar LocaleSeparator(const QString& Format, QChar Fallback) {
    // Returns the first character that is not a letter, quote or space: a "dd.MM.yyyy" format
    // gives '.'.
    for (QChar c : Format)
        if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace()) return c;
    return Fallback;
}

constexpr std::int64_t MSecsPerDay = 86400000;

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts 29 February at the year's end, so the day of year needs no
    // leap test. For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // The inverse of DaysFromCivil: the shift makes z count from 0000-03-01, as the March-based
    // years above.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year, since the computed year starts in
    // March.
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// DaysFromCivil(1899, 12, 30) is -25569, so date value 0 is that day.
const std::int64_t EpochShift = DaysFromCivil(1899, 12, 30); // 1899-12-30 relative to 1970-01-01

int DaysInMonth(int y, int m) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year, 2000 is. Month must be 1 to 12, as it indexes the
    // table.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[static_cast<size_t>(m - 1)];
}

// The first Count significant decimal digits of |Value| (correctly rounded) and the decimal exponent of the
// first one.
std::string SignificantDigits(double Value, int Count, int& Exponent) {
    char buf[64];
    // %.*e rounds to Count digits; buf[0] is the first digit and buf + 2 skips the point. Count 3
    // with 1234.5 prints "1.23e+03", giving "123" and exponent 3.
    std::snprintf(buf, sizeof buf, "%.*e", Count - 1, std::fabs(Value)); // d.ddd…e±XX
    std::string digits;
    digits.push_back(buf[0]);
    digits.append(buf + 2, static_cast<std::size_t>(Count - 1));
    Exponent = std::atoi(std::strchr(buf, 'e') + 1);
    return digits;
}

// The shortest decimal digits that read back as |Value| (non-zero, finite) and the decimal exponent of the
// first one: the number as the user reads it everywhere.
std::string ShortestDigits(double Value, int& Exponent) {
    char buf[64];
    // to_chars without a precision gives the shortest digits that read back exactly: 0.1 prints
    // "1e-01", giving "1" and exponent -1.
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific);
    (void)ec; // 64 characters hold every double
    const char* e = std::find(buf, end, 'e');
    std::string digits;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits.push_back(*p);
    // The '+' of the exponent is skipped because from_chars for integers accepts a '-' but no '+'.
    const char* x = e + 1 < end && e[1] == '+' ? e + 2 : e + 1;
    std::from_chars(x, end, Exponent);
    return digits;
}

QString Pad(int Value, int Width) {
    // Pad(7, 2) is "07"; a wider value is kept whole.
    return QStringLiteral("%1").arg(Value, Width, 10, QLatin1Char('0'));
}

} // namespace

bool TryParseInt(const char* Begin, const char* End, std::int32_t& Value) {
    // Only leading spaces are skipped, and digits must follow the optional sign at once; on
    // failure Value is left unchanged.
    const char* p = Begin;
    while (p < End && *p == ' ') ++p;
    bool negative = false;
    if (p < End && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == End) return false;
    std::int64_t v = 0;
    for (; p < End; ++p) {
        if (!IsDigit(*p)) return false;
        v = v * 10 + (*p - '0');
        // The cap lets "-2147483648" through and stops long digit strings before they overflow; a
        // positive 2147483648 is refused after the sign is applied.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    Value = static_cast<std::int32_t>(v);
    return true;
}

// With ',' as DecimalSeparator, "  -1,5e3 " gives the text "1.5e3" and Value -1500. ".5" and "5."
// both pass, as there is at least one digit.
bool TryParseReal(const char* Begin, const char* End, char DecimalSeparator, double& Value) {
    const char* b = Begin;
    const char* e = End;
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) negative = *b++ == '-';
    // Validate the shape first: from_chars alone would accept "inf", "nan" and hexadecimal forms.
    std::string text;
    text.reserve(static_cast<size_t>(e - b));
    const char* p = b;
    int digits = 0;
    while (p < e && IsDigit(*p)) text.push_back(*p++), ++digits;
    if (p < e && *p == DecimalSeparator) {
        text.push_back('.');
        ++p;
        while (p < e && IsDigit(*p)) text.push_back(*p++), ++digits;
    }
    if (digits == 0) return false;
    if (p < e && (*p == 'e' || *p == 'E')) {
        text.push_back('e');
        ++p;
        if (p < e && (*p == '+' || *p == '-')) text.push_back(*p++);
        int expDigits = 0;
        while (p < e && IsDigit(*p)) text.push_back(*p++), ++expDigits;
        if (expDigits == 0) return false;
    }
    if (p != e) return false;
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ptr != text.data() + text.size()) return false;
    // from_chars leaves v unchanged when out of range, so the value is set here: "1e-400" reads as
    // 0, "1e400" fails.
    if (ec == std::errc::result_out_of_range) {
        if (LeadingExponent(text.data(), text.data() + text.size()) > 0) return false;
        v = 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    Value = negative ? -v : v;
    return true;
}

std::int32_t StrToInt(const QString& Text) {
    // Any non-ASCII character becomes bytes that fail as non-digits.
    const QByteArray bytes = Text.toUtf8();
    std::int32_t v = 0;
    if (!TryParseInt(bytes.constData(), bytes.constData() + bytes.size(), v))
        throw Exception(QuotedValue(Text) + QStringLiteral(" is not a valid integer value"));
    return v;
}

double StrToFloat(const QString& Text, QChar DecimalSeparator) {
    const QByteArray bytes = Text.toUtf8();
    double v = 0.0;
    // A separator outside ASCII cannot match a byte, so '.' is used.
    const char sep = DecimalSeparator.unicode() < 128 ? static_cast<char>(DecimalSeparator.unicode()) : '.';
    if (!TryParseReal(bytes.constData(), bytes.constData() + bytes.size(), sep, v))
        throw Exception(QuotedValue(Text) + QStringLiteral(" is not a valid floating point value"));
    return v;
}

std::optional<std::int64_t> RoundHalfEven(double Value) {
    // The bound stays below the int64 maximum (about 9.22e18), so the cast is defined; NaN and
    // infinity give nothing. 2.5 rounds to 2, 3.5 to 4.
    if (!std::isfinite(Value) || std::fabs(Value) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(
        std::nearbyint(Value)); // default rounding mode: to nearest, ties to even
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec,
                       TDateTime& Value) {
    // Years 1 to 9999; the day is checked against the month's real length.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        return false;
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MSec < 0 ||
        MSec > 999)
        return false;
    const std::int64_t days =
        DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - EpochShift;
    // The largest product, 86399999, fits in an int.
    const double time = static_cast<double>(((Hour * 60 + Minute) * 60 + Second) * 1000 + MSec) /
                        static_cast<double>(MSecsPerDay);
    // Before 1899-12-30 the fraction is subtracted, so the whole part stays the day and the
    // fraction's size stays the time: 1899-12-29 12:00 gives -1 - 0.5 = -1.5.
    Value = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    return true;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec) {
    TDateTime v = 0.0;
    if (!TryEncodeDateTime(Year, Month, Day, Hour, Minute, Second, MSec, v))
        throw Exception(QStringLiteral("Недопустимая дата или время: %1.%2.%3 %4:%5:%6.%7")
                            .arg(Pad(Day, 2), Pad(Month, 2), Pad(Year, 4), Pad(Hour, 2), Pad(Minute, 2),
                                 Pad(Second, 2), Pad(MSec, 3)));
    return v;
}

std::int64_t DateTimeToMSecs(TDateTime Value) {
    // Gives milliseconds on a linear scale from 1899-12-30 00:00, rounded to the nearest one: -1.5
    // gives -86400000 + 43200000 = -43200000, half a day before.
    const double days = std::trunc(Value);
    const double fraction = std::fabs(Value - days);
    return static_cast<std::int64_t>(days) * MSecsPerDay +
           static_cast<std::int64_t>(std::nearbyint(fraction * static_cast<double>(MSecsPerDay)));
}

TDateTime MSecsToDateTime(std::int64_t MSecs) {
    std::int64_t days = MSecs / MSecsPerDay;
    std::int64_t time = MSecs % MSecsPerDay;
    // Floor division, so -43200000 becomes day -1 with 43200000 ms into it, and the result is -1.5
    // again.
    if (time < 0) time += MSecsPerDay, --days;
    const double fraction = static_cast<double>(time) / static_cast<double>(MSecsPerDay);
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second,
                    int& MSec) {
    const std::int64_t ms = DateTimeToMSecs(Value);
    std::int64_t days = ms / MSecsPerDay;
    std::int64_t time = ms % MSecsPerDay;
    // The same floor split as MSecsToDateTime, so the calendar day and the time of day are both
    // right for values before the epoch.
    if (time < 0) time += MSecsPerDay, --days;
    CivilFromDays(days + EpochShift, Year, Month, Day);
    MSec = static_cast<int>(time % 1000);
    Second = static_cast<int>(time / 1000 % 60);
    Minute = static_cast<int>(time / 60000 % 60);
    Hour = static_cast<int>(time / 3600000);
}

QString FormatDateTime(const QString& Pattern, TDateTime Value, QChar DateSeparator, QChar TimeSeparator) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(Value, y, mo, d, h, mi, s, ms);
    QString out;
    // Tokens match case-insensitively, longest first, so "yyyy" wins over "yy"; "mm" is always the
    // month and "nn" the minutes. A lone 'y' or 'm' is copied as it is, '/' and ':' become the
    // separators, and every other character is copied.
    for (qsizetype i = 0; i < Pattern.size();) {
        const QStringView rest = QStringView(Pattern).mid(i);
        auto take = [&](const char* token) {
            if (!rest.startsWith(QLatin1String(token), Qt::CaseInsensitive)) return false;
            i += static_cast<qsizetype>(qstrlen(token));
            return true;
        };
        if (take("yyyy"))
            out += Pad(y, 4);
        else if (take("yy"))
            out += Pad(y % 100, 2);
        else if (take("mm"))
            out += Pad(mo, 2);
        else if (take("dd"))
            out += Pad(d, 2);
        else if (take("hh"))
            out += Pad(h, 2);
        else if (take("nn"))
            out += Pad(mi, 2);
        else if (take("ss"))
            out += Pad(s, 2);
        else if (take("zzz"))
            out += Pad(ms, 3);
        else {
            const QChar c = Pattern[i++];
            out += c == QLatin1Char('/') ? DateSeparator : c == QLatin1Char(':') ? TimeSeparator : c;
        }
    }
    return out;
}

QString FormatDateTime(const QString& Pattern, TDateTime Value, const QLocale& Locale) {
    // Separators come from the locale's short formats, with '/' and ':' when a format has none.
    return FormatDateTime(Pattern, Value, LocaleSeparator(Locale.dateFormat(QLocale::ShortFormat), u'/'),
                          LocaleSeparator(Locale.timeFormat(QLocale::ShortFormat), u':'));
}

namespace {

// The general format of Digits (at most Precision significant digits of a finite, non-zero value, the
// first at 10^Exponent): fixed notation for exponents from -5 to Precision - 1, else scientific.
QString GeneralFormat(bool Negative, std::string Digits, int Exponent, int Precision, const QLocale& Locale) {
    while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
    // Trailing zeros were just dropped, so the digit count n can be smaller than Precision.
    const QString point = Locale.decimalPoint();
    QString out = Negative ? QStringLiteral("-") : QString();
    const int n = static_cast<int>(Digits.size());
    // Fixed notation from 10^-5 up to 10^(Precision-1). Digits "15" at exponent -3 give "0.0015";
    // "12" at 3 give "1200"; "1234" at 1 give "12.34"; "12" at 20 give "1.2E20", with no '+' on
    // the exponent.
    if (Exponent < Precision && Exponent >= -5) {
        if (Exponent < 0) {
            out += QLatin1Char('0') + point + QString(-Exponent - 1, QLatin1Char('0')) +
                   QString::fromLatin1(Digits.data(), n);
        } else if (n <= Exponent + 1) {
            out += QString::fromLatin1(Digits.data(), n) + QString(Exponent + 1 - n, QLatin1Char('0'));
        } else {
            out += QString::fromLatin1(Digits.data(), Exponent + 1) + point +
                   QString::fromLatin1(Digits.data() + Exponent + 1, n - Exponent - 1);
        }
    } else {
        out += QLatin1Char(Digits[0]);
        if (n > 1) out += point + QString::fromLatin1(Digits.data() + 1, n - 1);
        out += QLatin1Char('E') + QString::number(Exponent);
    }
    return out;
}

// One flag for the whole process; relaxed order is enough, as only its own value is read.
std::atomic<bool> gRoundReadings{true};

} // namespace

QString FloatToStr(double Value, const QLocale& Locale) {
    if (std::isnan(Value)) return QStringLiteral("NAN");
    if (std::isinf(Value)) return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (Value == 0.0) return QStringLiteral("0");
    int exponent;
    // Fifteen significant digits hide the binary noise: 0.1 + 0.2 shows as "0.3", and 1e20 shows
    // as "1E20".
    std::string digits = SignificantDigits(Value, 15, exponent);
    return GeneralFormat(Value < 0, std::move(digits), exponent, 15, Locale);
}

QString RoundedFloatToStr(double Value, int Digits, const QLocale& Locale, double Scale) {
    if (!std::isfinite(Value)) return FloatToStr(Value, Locale);
    // Negative zero, and the zero a sum of noise gives, read as a plain 0.
    if (Value == 0.0) return QStringLiteral("0");
    Digits = std::clamp(Digits, 1, 15);
    int exponent = 0;
    std::string digits = ShortestDigits(Value, exponent);
    // The last digit kept: the Digits-th of the value, or of Scale when that is larger.
    int last = exponent - Digits + 1;
    if (std::isfinite(Scale) && std::fabs(Scale) > std::fabs(Value)) {
        int scaleExponent = 0;
        ShortestDigits(Scale, scaleExponent);
        last = std::max(last, scaleExponent - Digits + 1);
    }
    const int keep = exponent - last + 1;
    // A negative keep means even the leading digit lies below the last kept one.
    if (keep < 0) return QStringLiteral("0");
    if (static_cast<int>(digits.size()) > keep) {
        // The decimal form the user would read, rounded at its last kept digit, halves away from zero.
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i)
                digits[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                // All nines rolled over: 9.96 with Digits 2 keeps "99", rounds up to "100", drops
                // one digit to "10" and raises the exponent, giving "10". With keep 0 nothing is
                // dropped: 0.6 kept to whole units becomes "1", 0.4 becomes "0".
                digits.insert(digits.begin(), '1');
                if (keep > 0) digits.pop_back();
                ++exponent;
            }
        }
        if (digits.empty() || digits.find_first_not_of('0') == std::string::npos) return QStringLiteral("0");
    }
    // Precision is Digits here, so a value past it turns scientific: 12345 with Digits 3 shows
    // "1.23E4".
    return GeneralFormat(Value < 0, std::move(digits), exponent, Digits, Locale);
}

bool RoundReadings() {
    return gRoundReadings.load(std::memory_order_relaxed);
}

void SetRoundReadings(bool Value) {
    // Changes the output of every later ReadingToStr and TimeReadingToStr call, from any thread.
    gRoundReadings.store(Value, std::memory_order_relaxed);
}

QString ReadingToStr(double Value, const QLocale& Locale) {
    return RoundReadings() ? RoundedFloatToStr(Value, ReadingDigits, Locale) : FloatToStr(Value, Locale);
}

QString ReadingToStr(double Value, const QString& Pattern, const QLocale& Locale, double Scale) {
    // With rounding off, the caller's Pattern decides the form through FormatFloat.
    return RoundReadings() ? RoundedFloatToStr(Value, ReadingDigits, Locale, Scale)
                           : FormatFloat(Pattern, Value, Locale);
}

QString TimeReadingToStr(double Ms, const QLocale& Locale) {
    if (!RoundReadings() || !std::isfinite(Ms)) return FloatToStr(Ms, Locale);
    // Row times are whole microseconds: what lies below one is arithmetic noise, what lies above is not.
    const std::optional<std::int64_t> us = RoundHalfEven(Ms * 1000.0);
    if (!us) return FloatToStr(Ms, Locale);
    return FloatToStr(static_cast<double>(*us) / 1000.0, Locale);
}

namespace {

// One ';' section of a FormatFloat pattern, split into literal text around a single run of
// placeholders.
struct TFloatSection {
    QString Prefix, Suffix;
    int IntZeros = 0; // forced integer digits
    int MinDecimals = 0, MaxDecimals = 0;
    bool Grouping = false;
    bool HasPlaceholder = false;
};

TFloatSection ParseSection(const QString& s) {
    TFloatSection f;
    qsizetype first = -1, last = -1;
    // The run starts at the first '0' or '#', or at a '.' or ',' before it, and ends at the first
    // other character. "#,##0.00 kV" gives an empty prefix, suffix " kV", grouping, IntZeros 1,
    // and two decimals, all required.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'0' || c == u'#' || ((c == u'.' || c == u',') && first >= 0)) {
            if (first < 0) first = i;
            last = i;
        } else if ((c == u'.' || c == u',') && first < 0) {
            first = last = i;
        } else if (first >= 0) {
            break;
        }
    }
    // With no placeholder the whole section is literal text, and FormatFloat returns it as the
    // result.
    if (first < 0) {
        f.Prefix = s;
        return f;
    }
    f.HasPlaceholder = true;
    f.Prefix = s.left(first);
    f.Suffix = s.mid(last + 1);
    bool fraction = false;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = s[i];
        if (c == u'.')
            fraction = true;
        else if (c == u',')
            f.Grouping = f.Grouping || !fraction;
        else if (!fraction)
            f.IntZeros += c == u'0' ? 1 : 0;
        else {
            ++f.MaxDecimals;
            // MinDecimals is the position of the last '0', so "0.#0" requires two decimals.
            if (c == u'0') f.MinDecimals = f.MaxDecimals;
        }
    }
    return f;
}

} // namespace

QString FormatFloat(const QString& Pattern, double Value, const QLocale& Locale) {
    // Sections are positive;negative;zero. An empty negative or zero section falls back to the
    // first.
    const QStringList sections = Pattern.split(QLatin1Char(';'));
    QString section = sections[0];
    bool negative = Value < 0;
    // The negative section drops the sign, so it must show its own: "0.0;(0.0)" shows -1.25 as
    // "(1.3)". A negative zero takes the zero section, as it is not below 0.
    if (negative && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        negative = false;
    } else if (Value == 0.0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const TFloatSection f = ParseSection(section);
    if (!f.HasPlaceholder) return f.Prefix;
    if (!std::isfinite(Value)) return FloatToStr(Value, Locale);

    // The shortest form that reads back as the value, then halves away from zero at the last shown
    // decimal: 1.005 is "1.01", as the user reads 1.005 everywhere else.
    int exponent = 0;
    // exponent stays 0 for zero, which places the single "0" as the integer part.
    const std::string digits = Value == 0.0 ? std::string("0") : ShortestDigits(Value, exponent);
    // More than 18 integer digits are not a number anyone reads digit by digit.
    if (exponent >= 18) return FloatToStr(Value, Locale);
    // Place the digits: integer part has exponent + 1 digits.
    std::string intPart, fracPart;
    if (exponent >= 0) {
        const size_t k = static_cast<size_t>(exponent) + 1;
        // Digits "9996" at exponent 1 give integer part "99" and fraction "96"; digits shorter
        // than the integer part are padded with zeros.
        intPart = k <= digits.size() ? digits.substr(0, k) : digits + std::string(k - digits.size(), '0');
        fracPart = k < digits.size() ? digits.substr(k) : std::string();
    } else {
        intPart = "0";
        // 0.0042 has digits "42" at exponent -3, so the fraction is "0042".
        fracPart = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    const size_t keep = static_cast<size_t>(f.MaxDecimals);
    if (fracPart.size() > keep) {
        const bool up = fracPart[keep] >= '5';
        fracPart.resize(keep);
        if (up) {
            std::string all = intPart + fracPart;
            int i = static_cast<int>(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[static_cast<size_t>(i)] == '9') {
                    all[static_cast<size_t>(i)] = '0';
                } else {
                    ++all[static_cast<size_t>(i)];
                    break;
                }
            }
            // A carry out of all nines adds a digit: 99.96 with "0.0" becomes "999", then "1000",
            // split into "100" and "0".
            if (i < 0) all.insert(all.begin(), '1');
            // keep may be 0, and the whole string is then the integer part.
            intPart = all.substr(0, all.size() - keep);
            fracPart = all.substr(all.size() - keep);
        }
    }
    // Trailing zeros go down to MinDecimals, and missing ones are added up to it.
    while (fracPart.size() > static_cast<size_t>(f.MinDecimals) && !fracPart.empty() &&
           fracPart.back() == '0')
        fracPart.pop_back();
    while (fracPart.size() < static_cast<size_t>(f.MinDecimals)) fracPart.push_back('0');
    size_t nz = intPart.find_first_not_of('0');
    // Leading zeros are stripped, then padded back to IntZeros: "000" shows 7 as "007", "#.##"
    // shows 0.5 as ".5".
    intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
    while (intPart.size() < static_cast<size_t>(f.IntZeros)) intPart.insert(intPart.begin(), '0');
    // A value that rounded to zero gets no minus sign: -0.04 with "0.0" shows "0.0".
    const bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                         fracPart.find_first_not_of('0') == std::string::npos;

    QString number;
    const QString group = Locale.groupSeparator();
    for (size_t i = 0; i < intPart.size(); ++i) {
        // Groups of three counted from the right: "1234567" becomes 1, 234 and 567 joined by the
        // locale's separator.
        if (f.Grouping && i > 0 && (intPart.size() - i) % 3 == 0) number += group;
        number += QLatin1Char(intPart[i]);
    }
    if (!fracPart.empty())
        number += Locale.decimalPoint() +
                  QString::fromLatin1(fracPart.data(), static_cast<qsizetype>(fracPart.size()));
    // Happens when nothing is left to show, as "#" with 0.2, which shows "0".
    if (number.isEmpty()) number = QStringLiteral("0");
    return (negative && !allZero ? QStringLiteral("-") : QString()) + f.Prefix + number + f.Suffix;
}
