// Reading records: the configuration parser, the data reader, the time base and the shared formats.

#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uTimeBase.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "uTestFiles.h"
#include "uTestRegistry.h"

#include <functional>

namespace {

// The complete configuration every loadFromFile row starts from, which loads without error.
// CfgWith indexes its lines from 0: 0 station, 1 channel counts, 2 and 3 analog channels, 4
// digital channel, 5 frequency, 6 nrates, 7 rate, 8 first sample, 9 trigger, 10 data file type, 11
// timemult. It describes three rows at 1000 samples per second, with the trigger 100 ms after the
// first sample.
const QString BaseCfg = QStringLiteral("Station,Device,1999\n"
                                       "3,2A,1D\n"
                                       "1,IA,A,Line,A,0.5,1,0,-100,100,1,1,P\n"
                                       "2,UA,A,Line,kV,2,0,,-100,100,1,1,P\n"
                                       "1,Trip,,,0\n"
                                       "50\n"
                                       "1\n"
                                       "1000,3\n"
                                       "15/03/2024,10:22:31.400000\n"
                                       "15/03/2024,10:22:31.500000\n"
                                       "ASCII\n"
                                       "1\n");

// BaseCfg with line Index replaced (or removed when Text is null), as a list of lines.
QStringList CfgWith(std::initializer_list<std::pair<int, QString>> Changes) {
    // The text ends with a line break, so split leaves an empty last element. Removing it leaves
    // exactly the twelve real lines, which keeps the indices above valid.
    QStringList lines = BaseCfg.split(QLatin1Char('\n'));
    lines.removeLast();
    // Changes are applied from the last pair to the first. When the pairs are listed in ascending
    // index order, a removal can only shift lines above it, never an index that a pair applied
    // after it still names.
    for (auto it = std::rbegin(Changes); it != std::rend(Changes); ++it) {
        // Only a null QString removes the line. A non-null empty string such as "" replaces the
        // line with an empty one, which rows like "empty frequency" depend on.
        if (it->second.isNull())
            lines.removeAt(it->first);
        else
            lines[it->first] = it->second;
    }
    return lines;
}

// Maps a check key to the text of the matching parsed member, so test rows can be written as
// key=value strings. a0 is fetched with at(0) before any key is tested, so every call needs at
// least one analog channel. An unknown key returns "?" plus the key, which never equals an
// expected value, so a misspelt key fails the check rather than passing.
QString Field(const TCfgFile& c, const QString& Key) {
    const TAnalog& a0 = c.AnalogChenel.at(0);
    if (Key == u"station_name") return c.station_name;
    if (Key == u"rec_dev_id") return c.rec_dev_id;
    if (Key == u"rev_year") return QString::number(c.rev_year);
    if (Key == u"TT") return QString::number(c.TT);
    if (Key == u"a") return QString::number(c.a);
    if (Key == u"D") return QString::number(c.D);
    if (Key == u"freq") return QString::number(c.freq);
    if (Key == u"nrates") return QString::number(c.nrates);
    if (Key == u"samp") return QString::number(c.samp);
    if (Key == u"endsamp") return QString::number(c.endsamp);
    if (Key == u"timemult") return QString::number(c.timemult);
    // Both date-times are shown to the millisecond with '-' and ':' separators, e.g. 2024-03-15
    // 10:22:31.400 for BaseCfg's first sample.
    if (Key == u"first")
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), c.dt_First, u'-', u':');
    if (Key == u"trigger")
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), c.dt_Trigger, u'-', u':');
    if (Key == u"a0.ch_id") return a0.ch_id;
    // Every value other than TPS::P is shown as S.
    if (Key == u"a0.PS") return a0.PS == TPS::P ? QStringLiteral("P") : QStringLiteral("S");
    if (Key == u"a0.primary") return QString::number(a0.primary);
    if (Key == u"a0.secondory") return QString::number(a0.secondory);
    if (Key == u"a0.max") return QString::number(a0.max);
    if (Key == u"a0.reserve") return a0.ReservChanel ? QStringLiteral("1") : QStringLiteral("0");
    if (Key == u"a1.skew") return QString::number(c.AnalogChenel.at(1).skew);
    if (Key == u"d0.ch_id") return c.DigitalChanal.at(0).ch_id;
    if (Key == u"d0.ph") return c.DigitalChanal.at(0).ph;
    if (Key == u"d0.y") return c.DigitalChanal.at(0).y ? QStringLiteral("1") : QStringLiteral("0");
    return QStringLiteral("?") + Key;
}

// QVERIFY returns only from this helper, so a failed open is recorded as a failure while the
// caller carries on. The QFile closes when it leaves scope, so the bytes are on disk before the
// caller reads the file.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Builds a configuration directly, without parsing. Every analog channel maps raw x to 0.5·x + 1
// with the range -100..100, so raw 10 reads 6 and raw -5 reads -1.5. The rate is 1000 samples per
// second, endsamp is Rows, and the trigger is 100 ms after the first sample. This is why row 1
// lands at -100000 µs and row 2 at -99000 µs in dataRows.
TCfgFile SmallCfg(int Rows, int A = 2, int D = 1) {
    TCfgFile c;
    c.a = static_cast<std::uint16_t>(A);
    c.D = static_cast<std::uint16_t>(D);
    for (int i = 0; i < A; ++i) {
        TAnalog ch;
        ch.a = 0.5;
        ch.b = 1.0;
        ch.min = -100;
        ch.max = 100;
        c.AnalogChenel.push_back(ch);
    }
    // Digital channels are default-constructed; only their count matters to the reader tests.
    c.DigitalChanal.resize(static_cast<size_t>(D));
    c.nrates = 1;
    c.samp = 1000;
    c.endsamp = static_cast<std::uint32_t>(Rows);
    c.dt_First = EncodeDateTime(2024, 3, 15, 10, 22, 31, 400);
    c.dt_Trigger = EncodeDateTime(2024, 3, 15, 10, 22, 31, 500);
    return c;
}

// Returns a fresh time line built from the configuration's rate fields, as ReadDataFile needs it
// alongside the configuration.
TRateTime TimeBaseOf(const TCfgFile& c) {
    TRateTime t;
    t.CreateTimeLine(c.nrates, c.samp, c.timemult, c.dt_First, c.dt_Trigger);
    return t;
}

} // namespace

// Qt Test runs these private slots in declaration order. Each slot ending in _data fills a table,
// and the slot of the same name without the suffix then runs once per row, reading the columns
// through QFETCH.
class TestModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale to US English, so formatting that takes no locale argument gives
    // '.' decimals on any machine. FloatToStr(ms) in timeReadings depends on this.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // When the separator is missing, TextBefore gives an empty string and TextAfter gives the
    // whole text. CutFirstToken follows the same rule: it clears the token and leaves the text
    // alone. With a leading separator the token is empty and only the separator is cut off.
    void stringFunctions() {
        QCOMPARE(TextBefore(QStringLiteral("a,b,c"), u','), QStringLiteral("a"));
        QCOMPARE(TextAfter(QStringLiteral("a,b,c"), u','), QStringLiteral("b,c"));
        QCOMPARE(TextBefore(QStringLiteral("abc"), u','), QString());
        QCOMPARE(TextAfter(QStringLiteral("abc"), u','), QStringLiteral("abc"));
        QString text = QStringLiteral("abc");
        QString token = QStringLiteral("x");
        CutFirstToken(text, u',', token);
        QCOMPARE(token, QString());
        QCOMPARE(text, QStringLiteral("abc"));
        text = QStringLiteral(",x");
        CutFirstToken(text, u',', token);
        QCOMPARE(token, QString());
        QCOMPARE(text, QStringLiteral("x"));
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isInt");
        QTest::addColumn<bool>("intOk");
        QTest::addColumn<bool>("realOk");
        QTest::addColumn<double>("value");
        // Integer parsing allows leading blanks and a plus sign but rejects a trailing blank,
        // which real parsing accepts. -2147483648 fits an int while 2147483648 does not, yet it is
        // still a valid real.
        QTest::newRow("plain") << "42" << true << true << true << 42.0;
        QTest::newRow("leading blanks") << "   -7" << true << true << true << -7.0;
        QTest::newRow("plus") << "+5" << true << true << true << 5.0;
        QTest::newRow("trailing blank") << "5 " << true << false << true << 5.0;
        QTest::newRow("int min") << "-2147483648" << true << true << true << -2147483648.0;
        QTest::newRow("int overflow") << "2147483648" << true << false << true << 2147483648.0;
        // Empty text, a bare sign, hex, inf, nan, a comma decimal and a bare exponent are rejected
        // by both conversions. 1e400 overflows and is rejected, while 1e-400 underflows to 0 and
        // is accepted.
        QTest::newRow("empty") << "" << true << false << false << 0.0;
        QTest::newRow("sign only") << "-" << true << false << false << 0.0;
        QTest::newRow("hex") << "0x10" << true << false << false << 0.0;
        QTest::newRow("fraction") << "1.5" << false << false << true << 1.5;
        QTest::newRow("exponent") << "4.08154E-5" << false << false << true << 4.08154e-5;
        QTest::newRow("point only") << "." << false << false << false << 0.0;
        QTest::newRow("leading point") << ".5" << false << false << true << 0.5;
        QTest::newRow("trailing point") << "5." << false << false << true << 5.0;
        QTest::newRow("comma") << "1,5" << false << false << false << 0.0;
        QTest::newRow("bare exponent") << "1e" << false << false << false << 0.0;
        QTest::newRow("inf") << "inf" << false << false << false << 0.0;
        QTest::newRow("nan") << "nan" << false << false << false << 0.0;
        QTest::newRow("overflow") << "1e400" << false << false << false << 0.0;
        QTest::newRow("underflow") << "1e-400" << false << false << true << 0.0;
        QTest::newRow("blanks around") << "  -0.25  " << false << false << true << -0.25;
    }
    // ErrorOf runs the lambda and yields the message of whatever it raised, or an empty string
    // when nothing was raised. When a conversion raises, the QCOMPARE inside the lambda never
    // runs, so the value column is checked only for rows that parse. The integer expectation is
    // the value truncated, e.g. -7.0 gives -7.
    void numbers() {
        QFETCH(QString, text);
        QFETCH(bool, intOk);
        QFETCH(bool, realOk);
        QFETCH(double, value);
        const QString intError = ErrorOf([&] { QCOMPARE(StrToInt(text), static_cast<int>(value)); });
        QCOMPARE(intError, intOk ? QString() : QStringLiteral("'%1' is not a valid integer value").arg(text));
        const QString realError = ErrorOf([&] { QCOMPARE(StrToFloat(text), value); });
        QCOMPARE(realError,
                 realOk ? QString() : QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }

    void dateTimeLine_data() {
        QTest::addColumn<QString>("line");
        // A leading "!" separates an expected error message from an expected formatted date-time,
        // since both are compared as one string.
        QTest::addColumn<QString>("expected"); // date-time text, or "!" + error message
        // 05/03 is read day first as 5 March. In the next row 25 cannot be a month, so 03/25 is
        // taken as month first.
        QTest::newRow("day first") << "05/03/2019,10:11:12.123456"
                                   << "2019-03-05 10:11:12.123";
        QTest::newRow("month first") << "03/25/2019,10:11:12.123456"
                                     << "2019-03-25 10:11:12.123";
        QTest::newRow("two-digit year") << "05/03/19,10:11:12.123456"
                                        << "2019-03-05 10:11:12.123";
        // A short fraction counts as milliseconds exactly as written: ".5" is 5 ms, not 500. A
        // six-digit fraction keeps its first three digits, .123456 giving .123.
        QTest::newRow("fraction as ms") << "05/03/2019,10:11:12.5"
                                        << "2019-03-05 10:11:12.005";
        QTest::newRow("fraction 050") << "05/03/2019,10:11:12.050"
                                      << "2019-03-05 10:11:12.050";
        // A colon in place of the point before the fraction is accepted.
        QTest::newRow("colon fraction") << "05/03/2019,10:11:12:500"
                                        << "2019-03-05 10:11:12.500";
        // Without a fraction the line is refused, and the message names the seconds field "12".
        QTest::newRow("no fraction") << "05/03/2019,10:11:12"
                                     << "!Неверный формат даты времени:12";
        QTest::newRow("month 13") << "13/13/2019,10:11:12.000"
                                  << "!Недопустимая дата или время: 13.13.2019 10:11:12.000";
        QTest::newRow("day 31 of April") << "31/04/2019,10:11:12.000"
                                         << "!Недопустимая дата или время: 31.04.2019 10:11:12.000";
        QTest::newRow("hour 24") << "01/04/2019,24:00:00.000"
                                 << "!Недопустимая дата или время: 01.04.2019 24:00:00.000";
        // Rejected like 13/13 or 24:00: a four-digit fraction of 1000 counts as an invalid
        // date-time, not as a carry into the next second.
        QTest::newRow("1000 ms") << "01/04/2019,10:00:00.1000"
                                 << "!Недопустимая дата или время: 01.04.2019 10:00:00.1000";
        // A non-numeric day raises the integer conversion's own message, not a date-format
        // message.
        QTest::newRow("bad day") << "x/04/2019,10:00:00.000"
                                 << "!'x' is not a valid integer value";
    }
    // ParseCfgDateTime raises on bad input. When it does, the assignment to text never happens and
    // only the message is compared.
    void dateTimeLine() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QString text;
        const QString error = ErrorOf([&] {
            text =
                FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), ParseCfgDateTime(line), u'-', u':');
        });
        QCOMPARE(error.isEmpty() ? text : QLatin1Char('!') + error, expected);
    }

    // The worked numbers: 1900-01-01 12:00 is 2 days after the epoch plus half a day, giving 2.5.
    // For 1899-12-29 06:00 the quarter day is added away from zero, giving -1.25, yet
    // DateTimeToMSecs(-1.25) returns the true instant, -86400000 + 21600000 ms. The leap-day round
    // trip at 999 ms shows conversion to milliseconds and back loses nothing.
    void dateTimeValue() {
        // Days since 1899-12-30, time of day as the fraction.
        QCOMPARE(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
        QCOMPARE(EncodeDateTime(1900, 1, 1, 12, 0, 0, 0), 2.5);
        QCOMPARE(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
        QCOMPARE(DateTimeToMSecs(-1.25), -86400000LL + 6 * 3600000LL);
        const TDateTime t = EncodeDateTime(2024, 2, 29, 23, 59, 59, 999);
        QCOMPARE(MSecsToDateTime(DateTimeToMSecs(t)), t);
        // In the pattern "nn" stands for minutes and "zzz" for milliseconds, and each '/' becomes
        // the date separator argument, here '.'.
        QCOMPARE(FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss zzz"), t, u'.', u':'),
                 QStringLiteral("2024.02.29 23:59:59 999"));
    }

    void formats_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("ru");
        QTest::newRow("0.00") << "0.00" << 3.14159 << "3.14"
                              << "3,14";
        // 0.125 rounds to 0.13, a half rounded up. In the next rows -2.5 keeps its sign, while
        // -0.001 rounds to zero and is printed without a minus.
        QTest::newRow("0.00 half up") << "0.00" << 0.125 << "0.13"
                                      << "0,13";
        QTest::newRow("0.00 negative") << "0.00" << -2.5 << "-2.50"
                                       << "-2,50";
        QTest::newRow("0.00 negative zero") << "0.00" << -0.001 << "0.00"
                                            << "0,00";
        // '#' marks optional digits and ',' turns on grouping. The Russian locale groups with a
        // non-breaking space and uses a comma decimal, while the pattern itself is always written
        // with '.' and ','.
        QTest::newRow("grouping") << "#,##0.##" << 1234567.891 << "1,234,567.89"
                                  << QString::fromUtf8("1\u00a0234\u00a0567,89");
        QTest::newRow("grouping integer") << "#,##0.##" << 5.0 << "5"
                                          << "5";
        QTest::newRow("optional decimals") << "######0.0##" << 12.5 << "12.5"
                                           << "12,5";
        QTest::newRow("optional decimals round") << "######0.0##" << 0.12345 << "0.123"
                                                 << "0,123";
        // 9.96 to one decimal carries into a new integer digit, giving 10.0.
        QTest::newRow("carry") << "0.0" << 9.96 << "10.0"
                               << "10,0";
        // Sections split by ';' give the positive, negative and zero forms. The negative section
        // prints the absolute value inside its own parentheses, so -1.25 becomes (1.3), rounded
        // half away from zero.
        QTest::newRow("sections") << "0.0;(0.0);zero" << -1.25 << "(1.3)"
                                  << "(1,3)";
        QTest::newRow("zero section") << "0.0;(0.0);zero" << 0.0 << "zero"
                                      << "zero";
        QTest::newRow("literal") << "0.0 ms" << 1.0 << "1.0 ms"
                                 << "1,0 ms";
        // The number as the user reads it is what gets rounded, halves away from zero.
        QTest::newRow("0.105") << "0.00" << 0.105 << "0.11"
                               << "0,11";
        // These rows pin rounding of the decimal text: 1.005, 2.675 and -1.005 round away from
        // zero even though the stored doubles lie just below the half. 1.0049999999 is below the
        // half and stays 1.00.
        QTest::newRow("1.005") << "0.00" << 1.005 << "1.01"
                               << "1,01";
        QTest::newRow("2.675") << "0.00" << 2.675 << "2.68"
                               << "2,68";
        QTest::newRow("-1.005") << "0.00" << -1.005 << "-1.01"
                                << "-1,01";
        QTest::newRow("1.45 to one decimal") << "0.0" << 1.45 << "1.5"
                                             << "1,5";
        QTest::newRow("just below a half") << "0.00" << 1.0049999999 << "1.00"
                                           << "1,00";
        // 9999.995 rounds up to 10000.00, and grouping is applied to the new five-digit integer
        // part.
        QTest::newRow("9.995 carries")
            << "#,##0.00" << 9999.995 << "10,000.00" << QString::fromUtf8("10\u00a0000,00");
        QTest::newRow("tiny") << "0.00" << 1e-300 << "0.00"
                              << "0,00";
        // 123456789012345678 is not a double. The nearest one is exactly 123456789012345680, which
        // is what gets printed.
        QTest::newRow("18 integer digits") << "0" << 123456789012345678.0 << "123456789012345680"
                                           << "123456789012345680";
        // Values too large for a fixed layout switch to E notation with no plus sign or exponent
        // padding. The negative row still uses the locale's decimal comma.
        QTest::newRow("huge axis label") << "#,##0.##" << 1e300 << "1E300"
                                         << "1E300";
        QTest::newRow("huge negative") << "#,##0.##" << -2.5e19 << "-2.5E19"
                                       << "-2,5E19";
    }
    // The same pattern and value are formatted under two explicit locales, so the default locale
    // set in initTestCase plays no part here.
    void formats() {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, en);
        QFETCH(QString, ru);
        QCOMPARE(FormatFloat(pattern, value, QLocale(QLocale::English, QLocale::UnitedStates)), en);
        QCOMPARE(FormatFloat(pattern, value, QLocale(QLocale::Russian, QLocale::Russia)), ru);
    }

    void generalFormat_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // FloatToStr gives the shortest general form. 0.1 + 0.2 prints 0.3 because the trailing
        // noise lies beyond 15 significant digits. 0.0001 stays fixed, while 1.5e-7 and 1e20
        // switch to E notation.
        QTest::newRow("integer") << 24.0 << "24";
        QTest::newRow("negative fraction") << -100.5 << "-100.5";
        QTest::newRow("15 digits") << 0.1 + 0.2 << "0.3";
        QTest::newRow("small fixed") << 0.0001 << "0.0001";
        QTest::newRow("small scientific") << 1.5e-7 << "1.5E-7";
        QTest::newRow("large scientific") << 1e20 << "1E20";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void generalFormat() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatToStr(value, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    // "Округлять показания": six significant digits of what the user reads, the float noise of a·x + b
    // gone; with the option off the original formats exactly.
    void readings_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("rounded");
        QTest::addColumn<QString>("plain");
        // The plain column is computed with FloatToStr in the row's own locale, so the option-off
        // expectation is whatever the general format gives for that value.
        auto row = [](const char* Name, double Value, double Scale, const char* Locale, const char* Rounded) {
            QTest::newRow(Name) << Value << Scale << QString(Locale) << QString(Rounded)
                                << FloatToStr(Value, QLocale(QString(Locale)));
        };
        // Without a scale, six significant digits are kept. -0.0002007479999998807 becomes
        // -0.000200748 and 49.99999999999986 becomes 50.
        row("noise below", -0.0002007479999998807, 0, "en_US", "-0.000200748");
        row("noise above", 49.99999999999986, 0, "en_US", "50");
        row("small exponent", 2.55859999997998e-6, 0, "en_US", "2.5586E-6");
        // 1234567890 keeps six digits in E form, 1.23457E9. 123456.4 fits six digits and stays
        // fixed. 999999.7 rounds to 1000000, which needs a seventh digit, so it comes out as 1E6.
        row("large exponent", 1234567890.0, 0, "en_US", "1.23457E9");
        row("six digits stay fixed", 123456.4, 0, "en_US", "123456");
        row("carry into a new digit", 999999.7, 0, "en_US", "1E6");
        row("carry below one", 0.09999996, 0, "en_US", "0.1");
        row("halves away from zero", -2.000005, 0, "en_US", "-2.00001");
        row("negative zero", -0.0, 0, "en_US", "0");
        row("comma separator", -1234.5678, 0, "ru_RU", "-1234,57");
        // With a larger reading as the scale, digits are counted from that reading. 70.7 has two
        // integer digits, so six significant digits leave four decimals: 0.0123456 becomes 0.0123,
        // -0.00006 becomes -0.0001, and 3.1e-15 becomes 0.
        row("beside a larger reading: noise is 0", 3.1e-15, 70.71067811865, "en_US", "0");
        row("beside a larger reading: digits count from it", 0.0123456, 70.71067811865, "en_US", "0.0123");
        row("beside a larger reading: rounds up to its last digit", -0.00006, 70.7, "en_US", "-0.0001");
        // A scale smaller than the value itself is ignored, and the value's own magnitude sets the
        // digits.
        row("scale below the value is the value's own", 70.71067811865, 0.5, "en_US", "70.7107");
    }
    // Checks one value through several paths: RoundedFloatToStr called directly, then ReadingToStr
    // with the global option on. The QVERIFY confirms the option starts out on for each row. The
    // overload without a scale is compared only when scale is 0. With rounding on, the "0.00"
    // pattern is ignored. With it off, that overload formats exactly like FormatFloat with the
    // pattern.
    void readings() {
        QFETCH(double, value);
        QFETCH(double, scale);
        QFETCH(QString, locale);
        QFETCH(QString, rounded);
        QFETCH(QString, plain);
        const QLocale l(locale);
        QCOMPARE(RoundedFloatToStr(value, ReadingDigits, l, scale), rounded);
        QVERIFY(RoundReadings());
        if (scale == 0) QCOMPARE(ReadingToStr(value, l), rounded);
        QCOMPARE(ReadingToStr(value, QStringLiteral("0.00"), l, scale), rounded);
        SetRoundReadings(false);
        QCOMPARE(ReadingToStr(value, l), plain);
        QCOMPARE(ReadingToStr(value, QStringLiteral("0.00"), l, scale),
                 FormatFloat(QStringLiteral("0.00"), value, l));
        // Turns the option back on, so the next data row and later tests start with rounding
        // enabled.
        SetRoundReadings(true);
    }

    // Times keep every microsecond the rows have, whatever their size; only what lies below is noise.
    void timeReadings_data() {
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("rounded");
        // 100.1 - 100.0 is 0.09999999999999432 as a double, and it prints as 0.1. Digits below a
        // microsecond are dropped however large the integer part, so 1234.567 keeps all three
        // decimals.
        QTest::newRow("difference of two sample times") << 100.1 - 100.0 << "0.1";
        QTest::newRow("seconds keep their microseconds") << 1234.567 << "1234.567";
        QTest::newRow("negative") << -147.0000000001 << "-147";
        QTest::newRow("negative zero") << -0.0 << "0";
    }
    // With rounding off, the result must equal FloatToStr(ms) in the default locale, which
    // initTestCase set to US English.
    void timeReadings() {
        QFETCH(double, ms);
        QFETCH(QString, rounded);
        QCOMPARE(TimeReadingToStr(ms, QLocale(QLocale::English, QLocale::UnitedStates)), rounded);
        SetRoundReadings(false);
        QCOMPARE(TimeReadingToStr(ms, QLocale(QLocale::English, QLocale::UnitedStates)), FloatToStr(ms));
        SetRoundReadings(true);
    }

    // The result is dereferenced and also tested for emptiness, so RoundHalfEven can report
    // failure; infinity gives no value. Exact halves go to the even integer (0.5 to 0, 2.5 to 2,
    // -2.5 to -2), while 2.5000001 is above the half and gives 3.
    void roundHalfEven() {
        QCOMPARE(*RoundHalfEven(0.5), 0);
        QCOMPARE(*RoundHalfEven(1.5), 2);
        QCOMPARE(*RoundHalfEven(2.5), 2);
        QCOMPARE(*RoundHalfEven(-2.5), -2);
        QCOMPARE(*RoundHalfEven(2.5000001), 3);
        QVERIFY(!RoundHalfEven(std::numeric_limits<double>::infinity()));
    }

    void loadFromFile_data() {
        QTest::addColumn<QStringList>("lines");
        // There are three outcomes. An empty error means LoadFromFile returned true. A plain
        // message means it returned false and left that message in LastError. A message starting
        // with "!" means the parser raised it.
        QTest::addColumn<QString>("error");      // LastError of a refusal, or "!" + raised message
        QTest::addColumn<QStringList>("checks"); // key=value pairs of a successful parse
        const QString rev = QStringLiteral("Потдерживается только стандарт COMTRADE 1999");
        // The complete file with every header field checked, including a1.skew and the digital
        // channel's default state 0.
        QTest::newRow("complete") << CfgWith({}) << QString()
                                  << QStringList{"station_name=Station",
                                                 "rec_dev_id=Device",
                                                 "rev_year=1999",
                                                 "TT=3",
                                                 "a=2",
                                                 "D=1",
                                                 "freq=50",
                                                 "nrates=1",
                                                 "samp=1000",
                                                 "endsamp=3",
                                                 "first=2024-03-15 10:22:31.400",
                                                 "trigger=2024-03-15 10:22:31.500",
                                                 "timemult=1",
                                                 "a1.skew=0",
                                                 "d0.ch_id=Trip",
                                                 "d0.y=0"};
        // With two fields the revision is 0 and is accepted. With no comma at all, the whole line
        // becomes rec_dev_id and station_name stays empty.
        QTest::newRow("two-field station line")
            << CfgWith({{0, "St,Dev"}}) << QString()
            << QStringList{"station_name=St", "rec_dev_id=Dev", "rev_year=0"};
        QTest::newRow("station line without comma")
            << CfgWith({{0, "Dev only"}}) << QString() << QStringList{"station_name=", "rec_dev_id=Dev only"};
        // Any revision other than 1999 or 0 is refused with the message held in rev. A non-numeric
        // revision is raised rather than refused.
        QTest::newRow("revision 1991") << CfgWith({{0, "St,Dev,1991"}}) << rev << QStringList{};
        QTest::newRow("revision not a number")
            << CfgWith({{0, "St,Dev,x"}}) << "!'x' is not a valid integer value" << QStringList{};
        // The A and D suffixes on the count line must be upper case and present. TT must equal
        // their sum, here 2 + 1, so 4 is refused.
        QTest::newRow("lower-case A")
            << CfgWith({{1, "3,2a,1D"}}) << "Не указано количество аналоговых каналов" << QStringList{};
        QTest::newRow("missing D") << CfgWith({{1, "3,2A,1"}}) << "Не указано количество дискретных каналов"
                                   << QStringList{};
        QTest::newRow("sum") << CfgWith({{1, "4,2A,1D"}})
                             << "Количество каналов не совпадает с суммой аналоговых и дискретных"
                             << QStringList{};
        // A negative count is raised as an invalid integer, although StrToInt accepts "-7" in
        // numbers.
        QTest::newRow("negative count")
            << CfgWith({{1, "3,-1A,4D"}}) << "!'-1' is not a valid integer value" << QStringList{};
        // A ten-field analog line is accepted, with primary and secondary both 1 and values taken
        // as primary.
        QTest::newRow("ten-field analog")
            << CfgWith({{2, "1,IA,A,Line,A,0.5,1,0,-100,100"}}) << QString()
            << QStringList{"a0.primary=1", "a0.secondory=1", "a0.PS=P", "a0.max=100"};
        // The P/S flag is case-insensitive, and any other letter is refused. Empty units are also
        // refused.
        QTest::newRow("secondary S") << CfgWith({{2, "1,IA,A,Line,A,0.5,1,0,-100,100,600,5,S"}}) << QString()
                                     << QStringList{"a0.PS=S", "a0.primary=600", "a0.secondory=5"};
        QTest::newRow("secondary s") << CfgWith({{2, "1,IA,A,Line,A,0.5,1,0,-100,100,600,5,s"}}) << QString()
                                     << QStringList{"a0.PS=S"};
        QTest::newRow("PS x")
            << CfgWith({{2, "1,IA,A,Line,A,0.5,1,0,-100,100,600,5,x"}})
            << "Не указано какие значения (первичные/вторичные) приведены в аналоговом канале"
            << QStringList{};
        QTest::newRow("no units") << CfgWith({{2, "1,IA,A,Line,,0.5,1,0,-100,100,1,1,P"}})
                                  << "Не указаны еденицы измерения для аналогового канала" << QStringList{};
        // Only an id whose whole text is enclosed in brackets marks a reserve channel. "Reserve
        // [1]" is an ordinary channel.
        QTest::newRow("reserve") << CfgWith({{2, "1,[Reserve 1],A,Line,A,0.5,1,0,-100,100,1,1,P"}})
                                 << QString() << QStringList{"a0.ch_id=[Reserve 1]", "a0.reserve=1"};
        QTest::newRow("not reserve") << CfgWith({{2, "1,Reserve [1],A,Line,A,0.5,1,0,-100,100,1,1,P"}})
                                     << QString() << QStringList{"a0.reserve=0"};
        // Analog multipliers go through the real conversion, so its message is raised unchanged.
        QTest::newRow("bad multiplier") << CfgWith({{2, "1,IA,A,Line,A,0;5,1,0,-100,100,1,1,P"}})
                                        << "!'0;5' is not a valid floating point value" << QStringList{};
        // A three-field digital line is accepted: the phase is left empty and the blanks around
        // the state are trimmed, giving 1. A line whose state is blank is refused.
        QTest::newRow("three-field digital")
            << CfgWith({{4, "1,Trip, 1 "}}) << QString() << QStringList{"d0.ch_id=Trip", "d0.ph=", "d0.y=1"};
        QTest::newRow("digital without state")
            << CfgWith({{4, "1,Trip,,, "}}) << "Не указано состояние дискретного входа по умолчанию"
            << QStringList{};
        // An empty frequency line still yields 50, while an empty nrates line yields 0.
        QTest::newRow("empty frequency") << CfgWith({{5, ""}}) << QString() << QStringList{"freq=50"};
        QTest::newRow("empty nrates") << CfgWith({{6, ""}}) << QString() << QStringList{"nrates=0"};
        // A rate line without a sample rate, either empty before the comma or with no comma at
        // all, gives samp -1 and takes the number as endsamp. A missing endsamp is raised.
        QTest::newRow("rate without samp")
            << CfgWith({{7, ",1000"}}) << QString() << QStringList{"samp=-1", "endsamp=1000"};
        QTest::newRow("rate line without comma")
            << CfgWith({{7, "1000"}}) << QString() << QStringList{"samp=-1", "endsamp=1000"};
        QTest::newRow("rate without endsamp")
            << CfgWith({{7, "1000,"}}) << "!endsamp не задано" << QStringList{};
        // A dotted date is accepted like a slashed one. Digits with no separators are raised.
        QTest::newRow("dotted date") << CfgWith({{8, "15.03.2024,10:22:31.400000"}}) << QString()
                                     << QStringList{"first=2024-03-15 10:22:31.400"};
        QTest::newRow("date without separators")
            << CfgWith({{8, "15032024,10:22:31.400000"}}) << "!Неверный формат даты времени" << QStringList{};
        // The data file type is compared case-insensitively but without trimming, so "ASCII " with
        // a trailing blank is refused just as BINARY is.
        QTest::newRow("ascii lower-case") << CfgWith({{10, "ascii"}}) << QString() << QStringList{};
        QTest::newRow("binary") << CfgWith({{10, "BINARY"}})
                                << "Потдерживается только файл данных в стандарте ASCII" << QStringList{};
        QTest::newRow("ascii with blank")
            << CfgWith({{10, "ASCII "}}) << "Потдерживается только файл данных в стандарте ASCII"
            << QStringList{};
        // A missing or blank last line leaves timemult at 1.
        QTest::newRow("no timemult line")
            << CfgWith({{11, QString()}}) << QString() << QStringList{"timemult=1"};
        QTest::newRow("blank timemult line")
            << CfgWith({{11, " "}}) << QString() << QStringList{"timemult=1"};
        QTest::newRow("timemult") << CfgWith({{11, "0.5"}}) << QString() << QStringList{"timemult=0.5"};
        // Running out of lines raises an index error naming the missing line. Three lines end at
        // index 3, and an empty list fails at index 0.
        QTest::newRow("cut after counts")
            << QStringList{"St,Dev,1999", "3,2A,1D", "1,IA,A,Line,A,0.5,1,0,-100,100,1,1,P"}
            << "!List index out of bounds (3)" << QStringList{};
        QTest::newRow("empty file") << QStringList{} << "!List index out of bounds (0)" << QStringList{};
        // Counts far beyond the lines present raise a conversion error on an empty field, not an
        // index error.
        QTest::newRow("huge counts, short file")
            << CfgWith({{1, "65535,2A,65533D"}}) << "!'' is not a valid integer value" << QStringList{};
    }
    // Raised errors must leave LastError empty, so only refusals write it. Each check is rebuilt
    // as key=Field(key) and compared with the whole check string, so a mismatch shows both the key
    // and the two values.
    void loadFromFile() {
        QFETCH(QStringList, lines);
        QFETCH(QString, error);
        QFETCH(QStringList, checks);
        TCfgFile cfg;
        bool ok = false;
        const QString raised = ErrorOf([&] { ok = cfg.LoadFromFile(lines); });
        if (error.startsWith(u'!')) {
            QCOMPARE(raised, error.mid(1));
            QVERIFY(cfg.LastError.isEmpty());
            return;
        }
        QCOMPARE(raised, QString());
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(cfg.LastError, error);
        for (const QString& check : checks)
            QCOMPARE(check.section(u'=', 0, 0) + u'=' + Field(cfg, check.section(u'=', 0, 0)), check);
    }

    void cfgText() {
        // NUL characters between the characters of a two-byte text are dropped; every line break style ends a
        // line.
        QByteArray bytes("S\0t\0,\0D\0\r\nline2\rline3\n\nlast\r\n", 30);
        QCOMPARE(SplitCfgText(bytes, TEncoding::Windows),
                 (QStringList{"St,D", "line2", "line3", "", "last"}));
        // The same byte is a different letter in the two code pages.
        const QByteArray cyr("\x8f\xe3\xe1\xaa", 4);
        // The same word is reached from different byte sequences under the CP866 and Windows code
        // pages.
        QCOMPARE(SplitCfgText(cyr, TEncoding::CP866).value(0), QStringLiteral("Пуск"));
        QCOMPARE(SplitCfgText(QByteArray("\xcf\xf3\xf1\xea"), TEncoding::Windows).value(0),
                 QStringLiteral("Пуск"));
        // Encoding names are matched case-insensitively ("cp866"), and names outside the supported
        // set, such as "utf8", are rejected.
        TEncoding e;
        QVERIFY(EncodingFromText(QStringLiteral("cp866"), e) && e == TEncoding::CP866);
        QVERIFY(!EncodingFromText(QStringLiteral("utf8"), e));
    }

    // Builds a directory with a lone data file, mixed-case extensions and a dotted base name.
    // ChekFile fills in the base path even when it returns false for the lone data file, raises
    // for a file that does not exist, and cuts only the last extension, keeping "a.b".
    // FindRecordFile returns the name as it is on disk, rec.Dat.
    void recordFiles() {
        QTemporaryDir dir;
        const QString d = dir.path();
        WriteFile(d + "/only.dat", "x");
        WriteFile(d + "/rec.CFG", BaseCfg.toLatin1());
        WriteFile(d + "/rec.Dat", "1,0,1,1,0\n");
        WriteFile(d + "/a.b.cfg", BaseCfg.toLatin1());
        WriteFile(d + "/a.b.dat", "");
        QString base;
        QVERIFY(!ChekFile(d + "/only.dat", base));
        QCOMPARE(base, d + "/only");
        QCOMPARE(ErrorOf([&] { ChekFile(d + "/missing.cfg", base); }),
                 QStringLiteral("Такого файла не существует: ") + d + "/missing.cfg");
        QVERIFY(ChekFile(d + "/rec.Dat", base));
        QCOMPARE(base, d + "/rec");
        QCOMPARE(FindRecordFile(base, QStringLiteral("dat")), d + "/rec.Dat");
        QVERIFY(ChekFile(d + "/a.b.cfg", base));
        QCOMPARE(base, d + "/a.b");
        TCfgFile cfg;
        // Loading through the lower-case name rec.cfg succeeds although the file was written as
        // rec.CFG.
        LoadCfgFile(d + "/rec.cfg", TEncoding::Windows, cfg);
        QCOMPARE(cfg.station_name, QStringLiteral("Station"));
        QCOMPARE(ErrorOf([&] { LoadCfgFile(d + "/none.cfg", TEncoding::Windows, cfg); }),
                 QStringLiteral("Такого файла не существует: ") + d + "/none.cfg");
        // LoadCfgFile wraps parser messages. A refusal gets two prefixes, the second marking a
        // parse failure. A raised error, like the index error of a one-line file, gets only the
        // first prefix.
        WriteFile(d + "/bad.cfg", "St,Dev,1991\n");
        QCOMPARE(ErrorOf([&] { LoadCfgFile(d + "/bad.cfg", TEncoding::Windows, cfg); }),
                 QStringLiteral("Ошибка загрузки данных из файла конфигурации. Ошибка разбора данных. "
                                "Потдерживается только стандарт COMTRADE 1999"));
        WriteFile(d + "/cut.cfg", "St,Dev,1999\n");
        QCOMPARE(
            ErrorOf([&] { LoadCfgFile(d + "/cut.cfg", TEncoding::Windows, cfg); }),
            QStringLiteral("Ошибка загрузки данных из файла конфигурации. List index out of bounds (1)"));
    }

    void rateTime_data() {
        QTest::addColumn<int>("nrates");
        QTest::addColumn<double>("samp");
        QTest::addColumn<double>("timemult");
        QTest::addColumn<int>("firstMs"); // first sample, ms after a fixed instant
        QTest::addColumn<int>("triggerMs");
        QTest::addColumn<int>("timestamp");
        QTest::addColumn<int>("n");
        // The expected result is the sample time in microseconds relative to the trigger, or "!"
        // plus the raised message.
        QTest::addColumn<QString>("expected"); // microseconds or "!" + error
        // At 1000 samples per second rows are 1000 µs apart. With the trigger 100 ms after the
        // first sample, row 1 is at -100000 µs and row 101 at 0. If the trigger comes first, the
        // sign flips.
        QTest::newRow("row 1 at -100 ms") << 1 << 1000.0 << 1.0 << 0 << 100 << 0 << 1 << "-100000";
        QTest::newRow("row 101 at 0") << 1 << 1000.0 << 1.0 << 0 << 100 << 0 << 101 << "0";
        QTest::newRow("trigger at first") << 1 << 1000.0 << 1.0 << 0 << 0 << 0 << 1 << "0";
        QTest::newRow("trigger before first") << 1 << 1000.0 << 1.0 << 100 << 0 << 0 << 1 << "-100000";
        QTest::newRow("half to even") << 1 << 4000000.0 << 1.0 << 0 << 0 << 0 << 2 << "0";
        QTest::newRow("half to even up") << 1 << 4000000.0 << 1.0 << 0 << 0 << 0 << 4 << "1";
        // With samp 0 the time stamp is used instead: 2500 µs minus the 10 ms to the trigger gives
        // -7500. With samp -1 and timemult 0.5, the stamp 3 gives 1.5 µs, reported as 2.
        QTest::newRow("time stamps") << 1 << 0.0 << 1.0 << 0 << 10 << 2500 << 99 << "-7500";
        QTest::newRow("time stamps with multiplier") << 1 << -1.0 << 0.5 << 0 << 0 << 3 << 1 << "2";
        // A negative time stamp, and any nrates other than 1, are raised rather than silently
        // ignored.
        QTest::newRow("negative time stamp")
            << 1 << 0.0 << 1.0 << 0 << 0 << -1 << 1 << "!samp, nrates и timestamp не заданы";
        QTest::newRow("nrates 0") << 0 << 1000.0 << 1.0 << 0 << 0 << 0 << 1 << "!nrates не равен одному";
        QTest::newRow("nrates 2") << 2 << 1000.0 << 1.0 << 0 << 0 << 0 << 1 << "!nrates не равен одному";
        // One sample per second puts row 3000 about 3·10^9 µs from the trigger. That exceeds the
        // signed 32-bit limit of 2147483647, so it is raised.
        QTest::newRow("beyond 32 bits")
            << 1 << 1.0 << 1.0 << 0 << 0 << 0 << 3000 << "!Время отсчёта вне допустимого диапазона";
    }
    // First sample and trigger are given as millisecond offsets from a fixed instant.
    // CreateTimeLine runs inside the lambda so its nrates errors are captured too, and result is
    // written only when no error was raised.
    void rateTime() {
        QFETCH(int, nrates);
        QFETCH(double, samp);
        QFETCH(double, timemult);
        QFETCH(int, firstMs);
        QFETCH(int, triggerMs);
        QFETCH(int, timestamp);
        QFETCH(int, n);
        QFETCH(QString, expected);
        const std::int64_t base = DateTimeToMSecs(EncodeDateTime(2024, 3, 15, 10, 22, 31, 0));
        TRateTime t;
        QString result;
        const QString error = ErrorOf([&] {
            t.CreateTimeLine(nrates, samp, timemult, MSecsToDateTime(base + firstMs),
                             MSecsToDateTime(base + triggerMs));
            result = QString::number(t.GetRateTime(timestamp, n));
        });
        QCOMPARE(error.isEmpty() ? result : QLatin1Char('!') + error, expected);
    }

    void triggerDistanceIsExact() {
        // Date-times whose double difference, truncated, would lose a millisecond.
        int lost = 0;
        // Every trigger is built from whole milliseconds rather than by adding a fraction of a
        // day, so each distance is exactly ms. The day difference is still a double, and
        // truncating it loses a millisecond for some of them.
        for (int ms = 0; ms < 2000; ++ms) {
            const TDateTime first = EncodeDateTime(2015, 11, 18, 5, 33, 3, 765);
            const TDateTime trigger = MSecsToDateTime(DateTimeToMSecs(first) + ms);
            if (static_cast<std::int64_t>((trigger - first) * 86400000.0) != ms) ++lost;
            TRateTime t;
            t.CreateTimeLine(1, 1000, 1, first, trigger);
            // Befo must equal the exact distance in microseconds for every one of the 2000 cases,
            // including those where truncation gives one millisecond less.
            QCOMPARE(t.Befo(), std::int64_t{ms} * 1000);
        }
        // Proves the loop really contains distances that truncation gets wrong, so the check above
        // is exercised.
        QVERIFY2(lost > 0, "the table should contain distances that plain truncation gets wrong");
    }

    void nearestPoint_data() {
        // Sample times are in microseconds, while x and the window limits are in milliseconds. An
        // index of -1 means no sample lies inside the window.
        QTest::addColumn<QList<int>>("times"); // µs
        QTest::addColumn<double>("x");         // ms
        QTest::addColumn<double>("minX");
        QTest::addColumn<double>("maxX");
        QTest::addColumn<int>("index");
        const double inf = std::numeric_limits<double>::infinity();
        const QList<int> even{0, 1000, 2000, 3000};
        // 1.5 ms is equally far from rows 1 and 2, and the lower index wins. The unsorted tie also
        // picks index 0 (2000 µs) over index 2 (1000 µs), so ties go to the lower index, not the
        // earlier time.
        QTest::newRow("exact") << even << 2.0 << -inf << inf << 2;
        QTest::newRow("halfway takes the earlier") << even << 1.5 << -inf << inf << 1;
        QTest::newRow("before all") << even << -7.0 << -inf << inf << 0;
        QTest::newRow("after all") << even << 70.0 << -inf << inf << 3;
        // Only samples inside [minX, maxX] count: x = 0 with the window 1..2 gives index 1, and a
        // window containing no sample gives -1.
        QTest::newRow("outside the window") << even << 0.0 << 1.0 << 2.0 << 1;
        QTest::newRow("empty window") << even << 0.0 << 1.2 << 1.8 << -1;
        QTest::newRow("equal times take the first")
            << QList<int>{0, 1000, 1000, 2000} << 1.2 << -inf << inf << 1;
        QTest::newRow("unsorted") << QList<int>{3000, 0, 2000, 1000} << 1.1 << -inf << inf << 3;
        QTest::newRow("unsorted tie") << QList<int>{2000, 0, 1000} << 1.5 << -inf << inf << 0;
        QTest::newRow("no rows") << QList<int>{} << 1.0 << -inf << inf << -1;
    }
    // Whether the faster sorted search may be used is decided from the data itself. The second
    // call forces the scan, and both must return the same index.
    void nearestPoint() {
        QFETCH(QList<int>, times);
        QFETCH(double, x);
        QFETCH(double, minX);
        QFETCH(double, maxX);
        QFETCH(int, index);
        const std::vector<std::int32_t> t(times.begin(), times.end());
        const bool sorted = std::is_sorted(t.begin(), t.end());
        QCOMPARE(int(NearestPoint(t.data(), t.size(), sorted, x, minX, maxX)), index);
        // A scan gives the same answer as the search.
        QCOMPARE(int(NearestPoint(t.data(), t.size(), false, x, minX, maxX)), index);
    }

    void dataRows_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("endsamp");
        QTest::addColumn<QString>("error");
        // Each row reads time;a0;a1;d0, rows are joined by '|', and an analog value prefixed with
        // "g" was out of range and is kept raw.
        QTest::addColumn<QString>("expected"); // per row: time;a0;a1;d0 with "g" marking a gap
        QTest::newRow("values") << QByteArray("1,0,10,-5,1\n") << 1 << QString() << "-100000;6;-1.5;1";
        // A field count other than two plus the channel count is refused. The message ends with
        // the row's first field as written, so " 7" keeps its blank. When the file runs out before
        // endsamp rows, nothing follows the label.
        QTest::newRow("too few fields")
            << QByteArray("1,0,10,-5\n") << 1
            << "Длина строки данных не соответствует кол-ву каналов. Номер строки: 1"
            << "";
        QTest::newRow("too many fields")
            << QByteArray("1,0,10,-5,1,\n") << 1
            << "Длина строки данных не соответствует кол-ву каналов. Номер строки: 1"
            << "";
        QTest::newRow("bad value") << QByteArray("1,0,10,x,1\n") << 1 << "Ошибка разбора строки данных: 1"
                                   << "";
        QTest::newRow("empty value") << QByteArray("1,0,10,,1\n") << 1 << "Ошибка разбора строки данных: 1"
                                     << "";
        // Digital states must be exactly 0 or 1 in value: "1.0" is accepted as 1, while 2 and 0.5
        // are refused. Empty analog values and empty time stamps are refused as well.
        QTest::newRow("digital 2") << QByteArray("1,0,10,5,2\n") << 1 << "Ошибка разбора строки данных: 1"
                                   << "";
        QTest::newRow("digital 0.5") << QByteArray(" 7,0,10,5,0.5\n") << 1
                                     << "Ошибка разбора строки данных:  7"
                                     << "";
        QTest::newRow("digital 1.0") << QByteArray("1,0,10,5,1.0\n") << 1 << QString() << "-100000;6;3.5;1";
        QTest::newRow("empty time stamp")
            << QByteArray("1,,10,5,1\n") << 1 << "Ошибка разбора строки данных: 1"
            << "";
        QTest::newRow("fewer rows than endsamp")
            << QByteArray("1,0,10,5,1\n") << 2
            << "Длина строки данных не соответствует кол-ву каналов. Номер строки: "
            << "";
        // An empty line counts as a row and fails the field-count check.
        QTest::newRow("empty line") << QByteArray("1,0,10,5,1\n\n3,0,1,1,1\n") << 3
                                    << "Длина строки данных не соответствует кол-ву каналов. Номер строки: "
                                    << "";
        // The message names the first bad row, row 2, even though row 3 is also wrong.
        QTest::newRow("first bad row wins")
            << QByteArray("1,0,1,1,1\n2,0,x,1,1\n3,0,1\n") << 3 << "Ошибка разбора строки данных: 2"
            << "";
        // Rows after endsamp are never parsed, so trailing garbage passes. With endsamp 0, nothing
        // at all is read.
        QTest::newRow("more rows than endsamp") << QByteArray("1,0,10,5,1\n2,0,12,6,0\ngarbage\n") << 2
                                                << QString() << "-100000;6;3.5;1|-99000;7;4;0";
        // 100 is inside -100..100 and reads 0.5·100 + 1 = 51. 101 is outside, so it is stored raw
        // and marked as a gap.
        QTest::newRow("gaps keep raw values") << QByteArray("1,0,100,101,0\n2,0,-101,-100,1\n") << 2
                                              << QString() << "-100000;51;g101;0|-99000;g-101;-49;1";
        // Real values and exponents are accepted: 2e1 is 20, which reads 11, and -0.5 reads 0.75.
        QTest::newRow("fractional values") << QByteArray("1,0,1.5,2e1,0\n2,0,3,-0.5,0\n") << 2 << QString()
                                           << "-100000;1.75;11;0|-99000;2.5;0.75;0";
        // Blanks around fields, CRLF and lone CR line ends, and a missing final line break are all
        // accepted.
        QTest::newRow("blanks and CRLF")
            << QByteArray("  1,  0,  4, 2.0 ,1\r\n") << 1 << QString() << "-100000;3;2;1";
        QTest::newRow("CR line ends")
            << QByteArray("1,0,4,2,1\r2,0,6,2,0") << 2 << QString() << "-100000;3;2;1|-99000;4;2;0";
        QTest::newRow("no final line break") << QByteArray("1,0,4,2,1") << 1 << QString() << "-100000;3;2;1";
        QTest::newRow("no rows wanted") << QByteArray("garbage") << 0 << QString() << "";
        QTest::newRow("empty file") << QByteArray() << 1
                                    << "Длина строки данных не соответствует кол-ву каналов. Номер строки: "
                                    << "";
        // Binary input with no line break is read as one row. The message then carries those bytes
        // as text, including a NUL character.
        QTest::newRow("binary")
            << QByteArray("\x01\x00\x00\x00\xff\xfe", 6) << 1
            << QString::fromUtf8("Длина строки данных не соответствует кол-ву каналов. Номер строки: \x01") +
                   QChar(0) + QString::fromUtf8("\x00\x00\u044f\u044e", 6)
            << "";
    }
    // Each test file gets its own temporary directory. Value returns the scaled reading, or the
    // raw value for a gap, which is why the "g" rows show 101 and not 0.5·101 + 1.
    void dataRows() {
        QFETCH(QByteArray, data);
        QFETCH(int, endsamp);
        QFETCH(QString, error);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        WriteFile(dir.path() + "/r.dat", data);
        const TCfgFile cfg = SmallCfg(endsamp);
        TSampleStore store;
        QCOMPARE(ErrorOf([&] { ReadDataFile(dir.path() + "/r.dat", cfg, TimeBaseOf(cfg), store); }), error);
        if (!error.isEmpty()) return;
        QStringList rows;
        for (std::size_t r = 0; r < store.Rows(); ++r) {
            QStringList row{QString::number(store.Time[r])};
            for (const TAnalogColumn& c : store.Analog)
                row << (c.IsGap(r) ? QStringLiteral("g") : QString()) + QString::number(c.Value(r));
            row << QString::number(store.Digital[0].Value(r));
            rows << row.join(u';');
        }
        QCOMPARE(rows.join(u'|'), expected);
    }

    void chunksAgree() {
        // Many small pieces must give exactly what one piece gives: rows, gaps, switches to fractional
        // values in some pieces only, and digital changes across piece boundaries.
        QRandomGenerator rng(7);
        // The seed of 7 makes the data the same on every run. Values in -120..119 fall outside
        // -100..100 often enough to give gaps in all three columns. From row 2001, every seventh
        // row gets a fractional value in column 2 only. Digital 0 runs in blocks of 250 rows of
        // 1s, digital 1 is mostly 0, and both get random 1s. Line ends alternate between LF and
        // CRLF.
        const int rows = 3000;
        QByteArray data;
        for (int r = 1; r <= rows; ++r) {
            data += QByteArray::number(r) + ",0";
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(rng.bounded(240)) - 120;
                if (c == 2 && r > 2000 && r % 7 == 0)
                    data += "," + QByteArray::number(v + 0.25);
                else
                    data += "," + QByteArray::number(v);
            }
            for (int d = 0; d < 2; ++d)
                data += rng.bounded(20) == 0 ? ",1" : (d == 0 && r % 500 < 250 ? ",1" : ",0");
            data += r % 3 ? "\n" : "\r\n";
        }
        QTemporaryDir dir;
        WriteFile(dir.path() + "/r.dat", data);
        const TCfgFile cfg = SmallCfg(rows, 3, 2);
        TSampleStore one, many;
        // The two reads use option sets that differ in every field but the '.'. The progress
        // callback records the last count it is given and returns true so the read continues.
        ReadDataFile(dir.path() + "/r.dat", cfg, TimeBaseOf(cfg), one, {}, TReadOptions{1, '.', 40, 1 << 30});
        std::uint32_t lastProgress = 0;
        ReadDataFile(
            dir.path() + "/r.dat", cfg, TimeBaseOf(cfg), many,
            [&](std::uint32_t n) { return lastProgress = n, true; }, TReadOptions{2, '.', 1, 97});
        // The last progress report must equal the full row count.
        QCOMPARE(lastProgress, std::uint32_t(rows));
        QCOMPARE(many.Rows(), std::size_t(rows));
        // Column 2 must have become non-integer because of its late fractions, while column 0
        // stays integer. The piecewise read must reproduce every value, every gap flag, and each
        // digital column's first state and change list exactly.
        QVERIFY(!one.Analog[2].IsInteger());
        QVERIFY(one.Analog[0].IsInteger());
        for (std::size_t c = 0; c < 3; ++c) {
            QCOMPARE(many.Analog[c].GapCount(), one.Analog[c].GapCount());
            QVERIFY(one.Analog[c].GapCount() > 0);
            for (std::size_t r = 0; r < std::size_t(rows); ++r) {
                QCOMPARE(many.Analog[c].Value(r), one.Analog[c].Value(r));
                QCOMPARE(many.Analog[c].IsGap(r), one.Analog[c].IsGap(r));
            }
        }
        for (std::size_t d = 0; d < 2; ++d) {
            QCOMPARE(many.Digital[d].First, one.Digital[d].First);
            QCOMPARE(many.Digital[d].Changes, one.Digital[d].Changes);
            QVERIFY(!one.Digital[d].Changes.empty());
        }
        for (std::size_t r = 0; r < std::size_t(rows); ++r) QCOMPARE(many.Time[r], one.Time[r]);
    }

    // The callback returns false on its first call (++calls < 0), which cancels the read. The
    // cancel must surface as an EAbort with an empty message, and QFAIL catches a read that
    // finishes instead.
    void cancel() {
        QByteArray data;
        for (int r = 1; r <= 20000; ++r) data += QByteArray::number(r) + ",0,1,2,0\n";
        QTemporaryDir dir;
        WriteFile(dir.path() + "/r.dat", data);
        const TCfgFile cfg = SmallCfg(20000);
        TSampleStore store;
        int calls = 0;
        try {
            ReadDataFile(
                dir.path() + "/r.dat", cfg, TimeBaseOf(cfg), store,
                [&](std::uint32_t) { return ++calls < 0; }, TReadOptions{1, '.', 0, 64});
            QFAIL("a cancelled load must not succeed");
        } catch (const EAbort& e) {
            QVERIFY(e.Message().isEmpty());
        }
    }

    void overlongLine() {
        // A "line" far longer than any row, as in a binary file without line breaks.
        QTemporaryDir dir;
        // Row 2 is followed by 3 MiB of digits with no line break, three times MaxLineBytes. It is
        // reported as a wrong field count for row 2 rather than being read in full.
        WriteFile(dir.path() + "/r.dat", "1,0,1,1,0\n2,0,1,1," + QByteArray(3 << 20, '7'));
        const TCfgFile cfg = SmallCfg(2);
        TSampleStore store;
        TReadOptions options;
        options.MaxLineBytes = 1 << 20;
        QCOMPARE(
            ErrorOf([&] { ReadDataFile(dir.path() + "/r.dat", cfg, TimeBaseOf(cfg), store, {}, options); }),
            QStringLiteral("Длина строки данных не соответствует кол-ву каналов. Номер строки: 2"));
    }

    void digitalColumn() {
        // Values 0, 1, 1, 0 at rows 0..3.
        TDigitalColumn c;
        c.First = false;
        // Changes lists the rows at which the value flips, starting from First. Ones(n) counts
        // true values among the first n rows: 0, 1, 1, 0 gives 2, and First true with no changes
        // gives all 5.
        c.Changes = {1, 3};
        QCOMPARE(c.Value(0), false);
        QCOMPARE(c.Value(2), true);
        QCOMPARE(c.Value(3), false);
        QCOMPARE(c.Ones(4), std::size_t(2));
        c.First = true;
        c.Changes.clear();
        QCOMPARE(c.Ones(5), std::size_t(5));
    }

    // Each row names a record relative to the shared data directory, its code page, the expected
    // message (empty for success), the expected channel and row counts, and an optional analog
    // check.
    void realRecords_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("analog");
        QTest::addColumn<int>("digital");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>(
            "check"); // "channel name|row|raw value" of the first analog channel, or empty
        // Relay record in code page 866; sample numbers from 0, so the first row lies one period before
        // the record start.
        QTest::newRow("cp866 relay") << "Nazir__COMTRADE/test.cfg"
                                     << "CP866" << QString() << 4 << 32 << 6000 << "Ia|0|51";
        QTest::newRow("binary 2001")
            << "Nazir__COMTRADE/test_binary.cfg"
            << "Windows"
            << "Ошибка загрузки данных из файла конфигурации. Ошибка разбора данных. "
               "Потдерживается только стандарт COMTRADE 1999"
            << 0 << 0 << 0 << "";
        QTest::newRow("simulator, empty units")
            << "n-kam__nti-comtrade-parser-backend/Number start = 690 Test = 4.1.2.1.1 Time = 07_19_2022 "
               "13_50_13.811 RTDS.cfg"
            << "Windows"
            << "Ошибка загрузки данных из файла конфигурации. Ошибка разбора данных. Не указаны еденицы "
               "измерения "
               "для аналогового канала"
            << 0 << 0 << 0 << "";
        // A 1991 record with 616 channels loads. The revision-2013 and binary records are refused
        // with the same messages as in the loadFromFile rows, now behind LoadCfgFile's prefixes.
        QTest::newRow("616 channels") << "tshort__COMTRADE.jl/1991-ascii-sel.cfg"
                                      << "Windows" << QString() << 24 << 592 << 480 << "IA|0|156550";
        QTest::newRow("claims more rows than it has")
            << "diamondrod__q_comtrade/test_ascii.cfg"
            << "Windows"
            << "Длина строки данных не соответствует кол-ву каналов. "
               "Номер строки: "
            << 6 << 6 << 0 << "";
        QTest::newRow("upper-case extensions, empty time stamps")
            << "ijlyttle__ieeecomtrade/keating_1999.CFG"
            << "Windows"
            << "Ошибка разбора строки данных: 1" << 8 << 0 << 0 << "";
        QTest::newRow("impossible date")
            << "JuanSarS__ComtradeReaderCalc/resultadosHCS.cfg"
            << "Windows"
            << "Ошибка загрузки данных из файла конфигурации. Недопустимая дата или "
               "время: 44.09.2025 15:44:15.167"
            << 0 << 0 << 0 << "";
        QTest::newRow("revision 2013")
            << "dparrini__python-comtrade/sample_ascii.cfg"
            << "Windows"
            << "Ошибка загрузки данных из файла конфигурации. Ошибка разбора данных. "
               "Потдерживается только стандарт COMTRADE 1999"
            << 0 << 0 << 0 << "";
        QTest::newRow("binary 1999")
            << "dparrini__python-comtrade/sample_bin.cfg"
            << "Windows"
            << "Ошибка загрузки данных из файла конфигурации. Ошибка разбора данных. "
               "Потдерживается только файл данных в стандарте ASCII"
            << 0 << 0 << 0 << "";
    }
    // The test is skipped when the shared records are absent. It follows the same chain a caller
    // would: ChekFile for the base name, LoadCfgFile on base + ".cfg", then ReadDataFile on
    // whichever data file FindRecordFile finds. An error at any step ends the lambda and becomes
    // the compared message.
    void realRecords() {
        QFETCH(QString, file);
        QFETCH(QString, encoding);
        QFETCH(QString, error);
        QFETCH(int, analog);
        QFETCH(int, digital);
        QFETCH(int, rows);
        QFETCH(QString, check);
        const QString path = QStringLiteral(WAVELOOK_SHARED_DATA) + u'/' + file;
        if (!QFileInfo::exists(path)) QSKIP("the shared records are not here (WAVELOOK_SHARED_DATA)");
        TEncoding enc;
        QVERIFY(EncodingFromText(encoding, enc));
        TCfgFile cfg;
        TSampleStore store;
        const QString raised = ErrorOf([&] {
            QString base;
            QVERIFY(ChekFile(path, base));
            LoadCfgFile(base + ".cfg", enc, cfg);
            ReadDataFile(FindRecordFile(base, "dat"), cfg, TimeBaseOf(cfg), store);
        });
        QCOMPARE(raised, error);
        if (!error.isEmpty()) return;
        {
            QCOMPARE(int(cfg.AnalogChenel.size()), analog);
            QCOMPARE(int(cfg.DigitalChanal.size()), digital);
        }
        QCOMPARE(int(store.Rows()), rows);
        // The check gives channel name, row and raw value. The stored raw value must match, and
        // the reading must equal raw·a + b, with a and b taken from the parsed channel.
        if (!check.isEmpty()) {
            const QStringList parts = check.split(u'|');
            QCOMPARE(cfg.AnalogChenel[0].ch_id, parts[0]);
            const std::size_t row = parts[1].toUInt();
            const double raw = parts[2].toDouble();
            QCOMPARE(store.Analog[0].Raw(row), raw);
            QCOMPARE(store.Analog[0].Value(row), raw * cfg.AnalogChenel[0].a + cfg.AnalogChenel[0].b);
        }
    }
};

// Hands TestModel to the registration macro from uTestRegistry.h. The moc include below supplies
// the Q_OBJECT code for a class defined in a .cpp file.
WAVELOOK_REGISTER_TEST(TestModel)

#include "tst_model.moc"
