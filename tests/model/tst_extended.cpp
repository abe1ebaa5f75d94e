// Extended reading: every form of record that wavelook-gen writes read back exactly, the real records the
// standard reading refuses, and every refusal of the standard reading left as it was.

#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uFormat.h"
#include "uMeasure.h"
#include "uRecord.h"
#include "uTimeBase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include "uTestFiles.h"
#include "uTestGen.h"
#include "uTestRegistry.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Reads a record with the Windows code page: by the standard reading when Extended is false, by
// extended reading when it is true. No progress callback is passed, and Options carries the piece
// and thread settings.
void Read(const QString& Path, bool Extended, TCfgFile& Cfg, TSampleStore& Store, TReadOptions Options = {}) {
    ReadRecord(Path, TLoadOptions(TEncoding::Windows, Extended), true, Cfg, Store, {}, Options);
}

// The generator's values (see wavelook-gen --help): raw value of analog channel c at row r.
double VariantRaw(const QString& Type, long long r, int c) {
    // The base value runs from -1000 to 999 because r and c are never negative. For r = 2, c = 1
    // it is 14 + 13 - 1000 = -973, which binary32 writes as -973000 and float32 as -243.25.
    const long long base = (7 * r + 13 * c) % 2000 - 1000;
    if (Type == u"binary32") return double(base * 1000);
    if (Type == u"float32") return double(base) / 4;
    return double(base);
}

double VariantLimit(const QString& Type) {
    // Raw values beyond ±limit are out of the channel's range and so are gaps. The limits scale
    // with the values (900, 900·1000 for binary32, 900/4 for float32), so the same cells fall
    // outside in every type.
    return Type == u"binary32" ? 900000 : Type == u"float32" ? 225 : 900;
}

double MissingRaw(const QString& Type) {
    // The raw value a missing sample keeps: the smallest 16-bit or 32-bit integer in the binary
    // types, NaN in the others.
    if (Type == u"binary") return -32768;
    if (Type == u"binary32") return -2147483648.0;
    return std::numeric_limits<double>::quiet_NaN();
}

bool Same(double a, double b) {
    // Two NaNs count as equal here, which == alone never allows, so missing values can be
    // compared.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Row times from row 0 for rate lines samp:endsamp with whole-microsecond periods: row r follows row r - 1
// by the period of the first line whose endsamp exceeds r, or of the last line past the end.
std::vector<std::int64_t> RateTimes(const QString& Rates, int Rows) {
    // Items are samp:endsamp in the order written; the first item whose endsamp exceeds the row
    // decides its period.
    std::vector<std::pair<int, int>> lines;
    for (const QString& item : Rates.split(u','))
        lines.push_back({item.section(u':', 0, 0).toInt(), item.section(u':', 1, 1).toInt()});
    std::vector<std::int64_t> t(static_cast<std::size_t>(Rows), 0);
    for (int r = 1; r < Rows; ++r) {
        // Rows past every endsamp keep the last line's rate: with "1000:10,4000:20" and 35 rows,
        // rows 20 to 34 still step 250 µs.
        int samp = lines.back().first;
        // For "1000:10,2000:10,4000:30", rows 1 to 9 take the first line. The second line ends at
        // the same 10, so it is never chosen, and rows from 10 on step 250 µs.
        for (const auto& [s, end] : lines)
            if (end > r) {
                samp = s;
                break;
            }
        // Integer division keeps the periods whole: 1000000 / 4000 = 250 µs, 1000000 / 1000 = 1000
        // µs.
        t[std::size_t(r)] = t[std::size_t(r) - 1] + 1000000 / samp;
    }
    return t;
}

// Checks every row of a generated record against the generator's values (see wavelook-gen --help):
// times from the trigger, analog values with their gaps and missing values, digital states.
void VerifyVariantRows(const TSampleStore& store, const QString& type, int rows, int A, int D, bool missing,
                       const std::vector<std::int64_t>& expectedUs) {
    QCOMPARE(store.Rows(), std::size_t(rows));
    for (const TAnalogColumn& column : store.Analog) {
        // The bulk read gives what reading one by one gives, whatever the column keeps.
        std::vector<double> bulk(std::size_t(rows) + 1);
        column.Values(1, std::size_t(rows), bulk.data());
        for (std::size_t i = 1; i < std::size_t(rows); ++i) QVERIFY(Same(bulk[i - 1], column.Value(i)));
    }
    for (int r = 0; r < rows; ++r) {
        const auto i = std::size_t(r);
        // Times are compared as 32-bit microseconds from the trigger, which the caller has already
        // subtracted from expectedUs.
        QCOMPARE(store.Time[i], std::int32_t(expectedUs[i]));
        for (int c = 0; c < A; ++c) {
            // With missing values on, cells where (r + c) % 11 == 3 are missing: row 3 of channel
            // 0, row 2 of channel 1, row 1 of channel 2, then every 11 rows after.
            const bool isMissing = missing && (r + c) % 11 == 3;
            const double raw = isMissing ? MissingRaw(type) : VariantRaw(type, r, c);
            const double limit = VariantLimit(type);
            // A cell is a gap when it is missing or its raw value lies outside ±limit.
            const bool gap = isMissing || raw < -limit || raw > limit;
            const TAnalogColumn& column = store.Analog[std::size_t(c)];
            QVERIFY2(column.IsGap(i) == gap, qPrintable(QString("row %1 channel %2").arg(r).arg(c)));
            // A missing value has none; its raw value stays as the file marks it.
            const double value = isMissing ? std::numeric_limits<double>::quiet_NaN()
                                 : gap     ? raw
                                           : raw * (c + 0.5) + (c - 1);
            QVERIFY2(Same(column.Value(i), value),
                     qPrintable(QString("row %1 channel %2: %3").arg(r).arg(c).arg(column.Value(i))));
            QVERIFY(Same(column.Raw(i), raw));
            // Only the binary types flag a missing value as such, since they have a marker value
            // for it. In ASCII and FLOAT32 the raw value is NaN and only IsGap shows it.
            QCOMPARE(column.IsMissing(i), isMissing && (type == u"binary" || type == u"binary32"));
        }
        for (int d = 0; d < D; ++d)
            QCOMPARE(store.Digital[std::size_t(d)].Value(i), bool(((r / (d + 3)) % 2) ^ (d % 2)));
    }
}

// Where both readings open a record they time its rows alike; extended reading only places the trigger to
// the microsecond, where the standard one takes whole milliseconds.
void VerifySameTimes(const TCfgFile& PlainCfg, const TSampleStore& Plain, const TCfgFile& Cfg,
                     const TSampleStore& Store) {
    TRateTime plainTime;
    CreateTimeBase(plainTime, PlainCfg);
    // The difference between plainTime.Befo() and the extended trigger offset is the shift every
    // row must show. It must stay under 1000 µs.
    const std::int64_t trigger = plainTime.Befo() - Cfg.TriggerOffsetUs;
    QVERIFY(std::abs(trigger) < 1000);
    for (std::size_t r = 0; r < Store.Rows(); ++r)
        QVERIFY2(Store.Time[r] - Plain.Time[r] == trigger, qPrintable(QStringLiteral("row %1").arg(r)));
}

// One piece and one thread, then many small pieces on two: both must read the same.
const TReadOptions ReadModes[] = {TReadOptions{1, '.', 40, 1 << 30}, TReadOptions{2, '.', 1, 97}};

// BaseCfg of three rows at 1000 Hz with one line replaced (or removed when Text is null).
const QStringList BaseCfg = {"Station,Device,1999",
                             "3,2A,1D",
                             "1,IA,A,Line,A,0.5,1,0,-100,100,1,1,P",
                             "2,UA,A,Line,kV,2,0,,-100,100,1,1,P",
                             "1,Trip,,,0",
                             "50",
                             "1",
                             "1000,3",
                             "15/03/2024,10:22:31.400000",
                             "15/03/2024,10:22:31.500000",
                             "ASCII",
                             "1"};
// Three rows of sample number, time in µs, two analog values and one status value. The trigger is
// 100 ms after the start, so a stamp of 2000 reads 2000 - 100000 µs.
const QByteArray BaseRows = "1,0,10,-5,1\n2,1000,12,6,0\n3,2000,14,7,1\n";

} // namespace

// Compares the standard and extended readings on generated records, on edited copies of one small
// record and on shared real records.
class TestExtended : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // US English is set once for the whole class, since no slot changes it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void variants_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("ft"); // as written; empty: the type in upper case
        QTest::addColumn<int>("rev");
        QTest::addColumn<QString>("rates");  // samp:endsamp,…; empty: time stamps
        QTest::addColumn<QString>("stamps"); // N:MULT with nrates 0
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("standard"); // the standard reading opens it too
        // Only the strict ASCII 1999 and 1991 layouts with rows matching endsamp are opened by the
        // standard reading; it must refuse every other row.
        QTest::newRow("ASCII 1999") << "ascii"
                                    << "" << 1999 << "1000:50"
                                    << "" << 50 << "" << true;
        QTest::newRow("ASCII lenient, missing values, scrambled numbers")
            << "ascii"
            << "" << 1999 << "1000:40"
            << "" << 40 << "lenient missing scramble" << false;
        QTest::newRow("1991 layout") << "ascii"
                                     << "" << 1991 << "2000:30"
                                     << "" << 30 << "" << true;
        // A file type written in lower case must come back in cfg.ft as written.
        QTest::newRow("2013, nanosecond dates") << "ascii"
                                                << "ascii" << 2013 << "1000:30"
                                                << "" << 30 << "" << false;
        QTest::newRow("year 2001") << "ascii"
                                   << "" << 2001 << "1000:20"
                                   << "" << 20 << "" << false;
        QTest::newRow("BINARY, missing values") << "binary"
                                                << "" << 1999 << "1000:60"
                                                << "" << 60 << "missing" << false;
        QTest::newRow("BINARY written binary") << "binary"
                                               << "binary" << 2013 << "1000:20"
                                               << "" << 20 << "" << false;
        QTest::newRow("BINARY32 lenient, missing values") << "binary32"
                                                          << "" << 2013 << "1000:45"
                                                          << "" << 45 << "missing lenient" << false;
        QTest::newRow("FLOAT32, missing values") << "float32"
                                                 << "Float32" << 2013 << "1000:45"
                                                 << "" << 45 << "missing scramble" << false;
        // The 2000 Hz line ends where the 1000 Hz one does, so it covers no rows.
        QTest::newRow("three rates, one of zero length") << "ascii"
                                                         << "" << 1999 << "1000:10,2000:10,4000:30"
                                                         << "" << 30 << "" << false;
        // 35 rows against a last endsamp of 20; the rows past it keep 4000 Hz.
        QTest::newRow("BINARY, rows past the last rate") << "binary"
                                                         << "" << 1999 << "1000:10,4000:20"
                                                         << "" << 35 << "" << false;
        // 12 rows against endsamp 50 are read as they are, and the shortfall is reported.
        QTest::newRow("fewer rows than endsamp") << "ascii"
                                                 << "" << 1999 << "1000:50"
                                                 << "" << 12 << "" << false;
        QTest::newRow("BINARY, fewer rows") << "binary"
                                            << "" << 1999 << "1000:50"
                                            << "" << 12 << "" << false;
        // Time stamps with no rate: 250000 · 0.001 = 250 µs per row.
        QTest::newRow("nanosecond time stamps") << "ascii"
                                                << "" << 2013 << ""
                                                << "250000:0.001" << 30 << "" << false;
        // Each row adds 3 · 0.5 = 1.5 µs, rounded to nearest with halves to even, so rows 1, 3 and
        // 5 read 2, 4 and 8 µs.
        QTest::newRow("fractional multiplier, halves to even") << "binary"
                                                               << "" << 1999 << ""
                                                               << "3:0.5" << 30 << "" << false;
        // The data rows carry no time stamps, so row times come from the rate alone.
        QTest::newRow("empty time stamps, known rate") << "ascii"
                                                       << "" << 1999 << "1000:25"
                                                       << "" << 25 << "no-stamps" << false;
        QTest::newRow("BINARY without time stamps") << "binary"
                                                    << "" << 1999 << "2000:25"
                                                    << "" << 25 << "no-stamps" << false;
        // The .cff rows put configuration and data into one file, which is the one opened.
        QTest::newRow(".cff ASCII lenient") << "ascii"
                                            << "" << 2013 << "1000:30"
                                            << "" << 30 << "cff lenient" << false;
        QTest::newRow(".cff BINARY") << "binary"
                                     << "" << 2013 << "1000:30"
                                     << "" << 30 << "cff missing" << false;
        QTest::newRow(".cff BINARY32") << "binary32"
                                       << "" << 2013 << "1000:30"
                                       << "" << 30 << "cff" << false;
        QTest::newRow(".cff FLOAT32, two rates") << "float32"
                                                 << "" << 2013 << "1000:10,4000:30"
                                                 << "" << 30 << "cff missing" << false;
    }
    void variants() {
        QFETCH(QString, type);
        QFETCH(QString, ft);
        QFETCH(int, rev);
        QFETCH(QString, rates);
        QFETCH(QString, stamps);
        QFETCH(int, rows);
        QFETCH(QString, flags);
        QFETCH(bool, standard);
        // Channel counts of every generated record: 3 analog and 20 digital.
        constexpr int A = 3, D = 20;
        constexpr std::int64_t TriggerUs = 100250; // a quarter of a millisecond past whole ones
        QTemporaryDir dir;
        // Arguments for the generator: the folder first, then the record's name, layout, sizes and
        // trigger time.
        QStringList args = {dir.path(),
                            "--name",
                            "v",
                            "--type",
                            type,
                            "--rev",
                            QString::number(rev),
                            "--rows",
                            QString::number(rows),
                            "--analog",
                            QString::number(A),
                            "--digital",
                            QString::number(D),
                            "--trigger-us",
                            QString::number(TriggerUs)};
        if (!ft.isEmpty()) args << "--ft" << ft;
        if (!rates.isEmpty()) args << "--rates" << rates;
        if (!stamps.isEmpty()) args << "--stamps" << stamps;
        // Each word of flags becomes an option: "missing scramble" adds --missing and --scramble.
        for (const QString& f : flags.split(u' ', Qt::SkipEmptyParts)) args << "--" + f;
        QVERIFY(Generate(args));
        // The flags are also read back as substrings; cff picks the .cff file to open.
        const bool cff = flags.contains("cff"), missing = flags.contains("missing"),
                   lenient = flags.contains("lenient");
        const QString path = dir.filePath(cff ? "v.cff" : "v.cfg");

        TCfgFile plain;
        TSampleStore plainStore;
        // Only whether the standard reading opens the record is checked here, not its message.
        QCOMPARE(ErrorOf([&] { Read(path, false, plain, plainStore); }).isEmpty(), standard);

        std::vector<std::int64_t> expectedUs(static_cast<std::size_t>(rows));
        if (rates.isEmpty()) {
            // In stamps mode row r is at r·step·mult µs, rounded by std::nearbyint in the default
            // rounding mode, which takes halves to even.
            const long long step = stamps.section(u':', 0, 0).toLongLong();
            const double mult = stamps.section(u':', 1, 1).toDouble();
            for (int r = 0; r < rows; ++r)
                expectedUs[std::size_t(r)] =
                    static_cast<std::int64_t>(std::nearbyint(double(r * step) * mult));
        } else {
            expectedUs = RateTimes(rates, rows);
        }

        // Times count from the trigger, so row 0 of a rate record is at -100250 µs.
        for (std::int64_t& t : expectedUs) t -= TriggerUs;
        // Only the departures from the standard are reported: here the lenient form, a revision year the
        // standard does not have and rows other than endsamp counts.
        const int endsamp = rates.isEmpty() ? rows : rates.section(u':', -1).toInt();
        // An empty report is expected only for a strict record with a standard revision year and
        // as many rows as endsamp.
        const bool asWritten = !lenient && (rev == 1991 || rev == 1999 || rev == 2013) && rows == endsamp;

        for (const TReadOptions& options : ReadModes) {
            TCfgFile cfg;
            TSampleStore store;
            // Extended reading must open every variant, in both modes, with no message.
            QCOMPARE(ErrorOf([&] { Read(path, true, cfg, store, options); }), QString());
            QVERIFY(cfg.Extended);
            // The 1991 layout has no revision year and reads as 0.
            QCOMPARE(int(cfg.rev_year), rev == 1991 ? 0 : rev);
            // cfg.ft keeps the type as written in the file, or the generator's upper-case default.
            QCOMPARE(cfg.ft, ft.isEmpty() ? type.toUpper() : ft);
            QCOMPARE(int(cfg.a), A);
            QCOMPARE(int(cfg.D), D);
            // The lenient form leaves channel 1's unit empty.
            QCOMPARE(cfg.AnalogChenel[1].uu, lenient ? QString() : QStringLiteral("A"));
            QCOMPARE(cfg.AnalogChenel[2].ch_id, QStringLiteral("A3"));
            QCOMPARE(cfg.DigitalChanal[19].ch_id, QStringLiteral("D20"));
            // In the lenient form digital channels are numbered after the analog ones, so the
            // first is A + 1 = 4.
            QCOMPARE(cfg.DigitalChanal[0].Dn, std::uint32_t(lenient ? A + 1 : 1));
            QCOMPARE(cfg.TriggerOffsetUs, TriggerUs);
            // nrates counts the rate items, one more than the commas, and is 0 for stamp records.
            QCOMPARE(cfg.nrates, std::uint16_t(rates.isEmpty() ? 0 : rates.count(u',') + 1));
            if (rev == 2013) QCOMPARE(cfg.tmq_code, QStringLiteral("B"));
            QCOMPARE(cfg.Tolerated.isEmpty(), asWritten);
            VerifyVariantRows(store, type, rows, A, D, missing, expectedUs);
            // A failed check inside VerifyVariantRows returns only from that function, so the test
            // stops here instead of going on to the other mode.
            if (QTest::currentTestFailed()) return;
        }
    }

    // The forms that depart from the standard: each read back exactly, with a report of what was tolerated,
    // and refused by the standard reading with its own message where it refuses them.
    void forms_data() {
        QTest::addColumn<QString>("args");          // of wavelook-gen variant, besides the common ones
        QTest::addColumn<QString>("file");          // opened, in the generator's folder
        QTest::addColumn<QString>("encoding");      // of extended reading
        QTest::addColumn<QString>("standard");      // the standard reading's message; empty when it opens
        QTest::addColumn<QString>("extended");      // extended reading's message; empty when it opens
        QTest::addColumn<QStringList>("tolerated"); // the report; a line ending in * matches its start
        QTest::addColumn<int>("firstUs");           // time of the first row
        // Parts of the readings' messages that several rows share.
        const QString cfgError = QStringLiteral("Ошибка загрузки данных из файла конфигурации. ");
        const QString refusal = cfgError + QStringLiteral("Ошибка разбора данных. ");
        const QString fieldCount =
            QStringLiteral("Длина строки данных не соответствует кол-ву каналов. Номер строки: ");
        const QString notReal = QStringLiteral("' is not a valid floating point value");
        const QString notInt = QStringLiteral("' is not a valid integer value");
        const QString noRecord = QStringLiteral(
            "Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не существует.");
        const QString minusRows =
            QStringLiteral("Знак минус записан символом Юникода в файле данных (90 значений)");
        // The standard reading decodes with windows-1251, so a non-ASCII minus sign appears in its
        // message as these bytes decoded that way.
        auto windows = [](const char* Bytes) -> QString {
            QStringDecoder decoder("windows-1251");
            return decoder.decode(QByteArray(Bytes));
        };
        // Short for QTest::newRow, so each row stays compact.
        auto row = [](const char* Name) -> QTestData& { return QTest::newRow(Name); };

        // Blank lines break the standard reading's field count; extended reading skips them and
        // reports how many.
        row("blank line after every row")
            << "--blank-lines"
            << "v.cfg"
            << "windows" << fieldCount << "" << QStringList{"Пропущено 29 пустых строк в файле данных"}
            << -100250;
        // A SUB byte after the last row is padding. Extended reading drops it with a report; the
        // standard reading opens the record too.
        row("SUB at the end of the data")
            << "--padding sub"
            << "v.cfg"
            << "windows"
            << ""
            << ""
            << QStringList{"В конце файла данных пропущено заполнение символами SUB "
                           "или NUL (1 байт)"}
            << -100250;
        // Only the start of the report is compared here; the byte count is not.
        row("NUL padding") << "--padding nul"
                           << "v.cfg"
                           << "windows"
                           << ""
                           << ""
                           << QStringList{"В конце файла данных пропущено заполнение символами SUB или NUL*"}
                           << -100250;
        // SUB and blanks after the multiplier make its value unreadable to the standard reading;
        // extended reading drops them and reports it.
        row("SUB and blanks after the multiplier")
            << "--cfg-padding"
            << "v.cfg"
            << "windows" << cfgError + "'1  \x1a\x1a   \x1a" + notReal << ""
            << QStringList{"Символы SUB в конце файла конфигурации пропущены"} << -100250;
        row("no multiplier line") << "--no-timemult"
                                  << "v.cfg"
                                  << "windows"
                                  << ""
                                  << "" << QStringList{} << -100250;
        // Without the multiplier line the padding follows the file type, so the standard reading
        // no longer sees ASCII there.
        row("no multiplier, padding after the file type")
            << "--no-timemult --cfg-padding"
            << "v.cfg"
            << "windows" << refusal + "Потдерживается только файл данных в стандарте ASCII"
            << "" << QStringList{"Символы SUB в конце файла конфигурации пропущены"} << -100250;
        // Extended reading takes 0 for each missing normal state. The 20 digital lines follow the
        // station line, the counts line and three analog lines, hence the range 6–25.
        row("status lines without the normal state")
            << "--status no-y"
            << "v.cfg"
            << "windows" << cfgError + "'L1" + notInt << ""
            << QStringList{"Строки 6–25: не указано нормальное состояние дискретного канала; принято 0"}
            << -100250;
        row("a text as the normal state") << "--status text-y"
                                          << "v.cfg"
                                          << "windows" << cfgError + "'open" + notInt << ""
                                          << QStringList{"Строки 6–25: нормальное состояние дискретного "
                                                         "канала записано как «open»; принято 0"}
                                          << -100250;
        // The extra empty field puts the unit out of place, so the standard reading finds none;
        // extended reading drops the field.
        row("an extra empty field after ccbm")
            << "--analog-shift"
            << "v.cfg"
            << "windows" << refusal + "Не указаны еденицы измерения для аналогового канала"
            << "" << QStringList{"Строки 3–5: лишнее пустое поле после ccbm"} << -100250;
        // The standard reading fails on the total with a letter; extended reading reads its number
        // and reports the form.
        row("the total with a letter")
            << "--total-letter"
            << "v.cfg"
            << "windows" << cfgError + "'23A" + notInt << ""
            << QStringList{"Строка 2: количество каналов записано как «23A»"} << -100250;
        // The record is read as UTF-8 by extended reading; the standard one meets the minus sign
        // in front of a number.
        row("U+2212 and U+2013 in UTF-8")
            << "--minus utf8"
            << "v.cfg"
            << "utf8" << cfgError + "'" + windows("\xE2\x88\x92") + "1" + notReal << ""
            << QStringList{"Строки 3–5: знак минус записан символом «−»", minusRows} << -100250;
        row("en dash in windows-1251")
            << "--minus windows"
            << "v.cfg"
            << "windows" << cfgError + "'–1" + notReal << ""
            << QStringList{"Строки 3–5: знак минус записан символом «–»", minusRows} << -100250;
        // Same as above in GBK; the standard message shows the GBK bytes decoded as windows-1251.
        row("en dash and fullwidth minus in GBK")
            << "--minus gbk"
            << "v.cfg"
            << "gbk" << cfgError + "'" + windows("\xA8\x43") + "1" + notReal << ""
            << QStringList{"Строки 3–5: знак минус записан символом «–»", minusRows} << -100250;
        // With millisecond fractions the start is at .400 and the trigger at .500, 100000 µs
        // apart, so the first row is at -100000 rather than -100250.
        row("milliseconds in the dates")
            << "--fraction 3"
            << "v.cfg"
            << "windows"
            << ""
            << ""
            << QStringList{"Строка 29: дробная часть секунды «400» (в стандарте 6 цифр)",
                           "Строка 30: дробная часть секунды «500» (в стандарте 6 цифр)"}
            << -100000;
        // Seven digits are still read exactly: .5002500 s keeps the trigger 100250 µs after the
        // start.
        row("seven fraction digits")
            << "--fraction 7"
            << "v.cfg"
            << "windows" << cfgError + "Недопустимая дата или время: 15.03.2024 10:22:31.4000000"
            << ""
            << QStringList{"Строка 29: дробная часть секунды «4000000» (в стандарте 6 цифр)",
                           "Строка 30: дробная часть секунды «5002500» (в стандарте 6 цифр)"}
            << -100250;
        // The time is read with the point restored after the two digits of seconds.
        row("seconds run together with their fraction")
            << "--run-together"
            << "v.cfg"
            << "windows" << cfgError + "Недопустимая дата или время: 15.03.2024 10:22:31400000.000"
            << ""
            << QStringList{"Строка 29: время «10:22:31400000.000» записано без точки; прочитано как "
                           "10:22:31.400000000",
                           "Строка 30: время «10:22:31500250.000» записано без точки; прочитано как "
                           "10:22:31.500250000"}
            << -100250;
        // Two-digit years are read in this century: 24 becomes 2024.
        row("two-digit years") << "--two-digit-year"
                               << "v.cfg"
                               << "windows"
                               << ""
                               << ""
                               << QStringList{"Строки 29–30: год записан двумя цифрами («24»), принят 2024"}
                               << -100250;
        row("month first") << "--month-first"
                           << "v.cfg"
                           << "windows"
                           << ""
                           << ""
                           << QStringList{"Строки 29–30: дата прочитана как месяц/день/год («03/15/2024»)"}
                           << -100250;
        // An unusable trigger date is replaced by the start time, so the first row is at 0.
        row("trigger on 1970-01-01") << "--trigger-date 1970"
                                     << "v.cfg"
                                     << "windows"
                                     << "Ошибка разбора строки данных: 1"
                                     << ""
                                     << QStringList{"Метка пуска 01.01.1970 заменена временем начала записи"}
                                     << 0;
        row("trigger date of zeros") << "--trigger-date zero"
                                     << "v.cfg"
                                     << "windows"
                                     << cfgError + "Недопустимая дата или время: 00.00.0000 00:00:00.000"
                                     << ""
                                     << QStringList{"Метка пуска 00.00.0000 заменена временем начала записи"}
                                     << 0;
        // A trigger two hours from the start is beyond the 35 minutes allowed and is replaced the
        // same way.
        row("trigger two hours away")
            << "--trigger-date far"
            << "v.cfg"
            << "windows"
            << "Ошибка разбора строки данных: 1"
            << ""
            << QStringList{"Метка пуска 15/03/2024,12:22:31.400000 отстоит от начала "
                           "записи больше чем на 35 минут; заменена временем начала "
                           "записи"}
            << 0;
        // Extended reading takes all 30 rows although endsamp says 20.
        row("more rows than endsamp") << "--rates 1000:20"
                                      << "v.cfg"
                                      << "windows"
                                      << ""
                                      << ""
                                      << QStringList{"В файле данных больше отсчётов, чем указано в "
                                                     "конфигурации: прочитано 30 вместо 20"}
                                      << -100250;
        // The standard reading's message here ends with no row number.
        row("fewer rows than endsamp")
            << "--rates 1000:50"
            << "v.cfg"
            << "windows" << fieldCount + ""
            << "" << QStringList{"Прочитано 30 из 50 отсчётов, указанных в конфигурации"} << -100250;
        // The five bytes past the last whole BINARY row are dropped.
        row("BINARY with a partial last row")
            << "--type binary --trailing-bytes 5"
            << "v.cfg"
            << "windows" << refusal + "Потдерживается только файл данных в стандарте ASCII"
            << "" << QStringList{"В конце файла данных 5 байт не составляют целой строки и пропущены"}
            << -100250;
        // A record with status channels only; forms() sets A to 0 whenever --analog is among the
        // options.
        row("status channels only") << "--analog 0"
                                    << "v.cfg"
                                    << "windows"
                                    << ""
                                    << "" << QStringList{} << -100250;
        row("phases written as _") << "--ph-underscore"
                                   << "v.cfg"
                                   << "windows"
                                   << ""
                                   << "" << QStringList{} << -100250;
        // Times follow the sample numbers at 1000 Hz. Numbering from 0 puts the first row one
        // period before sample 1, at -100000 - 1000 = -101000 µs.
        row("sample numbers from 0")
            << "--first-number 0 --trigger-us 100000"
            << "v.cfg"
            << "windows"
            << ""
            << "" << QStringList{"Номера отсчётов начинаются с 0, а не с 1; время строк отсчитано по ним"}
            << -101000;
        // Numbering from 5 puts the first row four periods after sample 1: -100000 + 4000 = -96000
        // µs.
        row("sample numbers from 5")
            << "--first-number 5 --trigger-us 100000"
            << "v.cfg"
            << "windows"
            << ""
            << "" << QStringList{"Номера отсчётов начинаются с 5, а не с 1; время строк отсчитано по ним"}
            << -96000;
        // A first number too large to count from makes times run from the first data row, at
        // -100000 µs.
        row("sample numbers out of reach") << "--first-number 3000000 --trigger-us 100000"
                                           << "v.cfg"
                                           << "windows"
                                           << "Ошибка разбора строки данных: 3000000"
                                           << ""
                                           << QStringList{"Номера отсчётов начинаются с 3000000; время "
                                                          "отсчитывается от первой строки данных"}
                                           << -100000;
        row("revision 2001") << "--rev 2001"
                             << "v.cfg"
                             << "windows" << refusal + "Потдерживается только стандарт COMTRADE 1999"
                             << "" << QStringList{"Строка 1: год редакции «2001» прочитан как 1999"}
                             << -100250;
        row("revision 1997") << "--rev 1997"
                             << "v.cfg"
                             << "windows" << refusal + "Потдерживается только стандарт COMTRADE 1999"
                             << "" << QStringList{"Строка 1: год редакции «1997» прочитан как 1999"}
                             << -100250;
        // The generator writes the data file alone; both readings refuse it, each with its own
        // message.
        row("a data file alone") << "--no-cfg"
                                 << "v.dat"
                                 << "windows" << noRecord
                                 << "Ошибка открытия файла. Для файла данных «v.dat» нет файла конфигурации "
                                    "«v.cfg» (или «v.cff»)."
                                 << QStringList{} << 0;
        row(".cff beside the pair, .cfg opened")
            << "--both"
            << "v.cfg"
            << "windows"
            << ""
            << "" << QStringList{"Рядом есть и файл v.cff; прочитаны v.cfg и .dat"} << -100250;
        row(".cff beside the pair, .cff opened")
            << "--both"
            << "v.cff"
            << "windows"
            << ""
            << "" << QStringList{"Рядом есть и файлы v.cfg и .dat; прочитан v.cff"} << -100250;
        row("upper-case extensions") << "--ext-case upper"
                                     << "v.CFG"
                                     << "windows"
                                     << ""
                                     << "" << QStringList{} << -100250;
        row("mixed-case extensions") << "--ext-case mixed"
                                     << "v.Dat"
                                     << "windows"
                                     << ""
                                     << "" << QStringList{} << -100250;
        // The standard reading finds no .cfg and .dat for a .cff and refuses with noRecord;
        // extended reading accepts the loose headers and reports each one.
        row(".cff section headers with two dashes or no colon")
            << "--cff --loose-cff-headers --type binary"
            << "v.cff"
            << "windows" << noRecord << ""
            << QStringList{"Строка 1: заголовок раздела записан как «--- file type CFG ---»",
                           "Строка 34: заголовок раздела записан как «-- file type: INF --»",
                           "Строка 37: заголовок раздела записан как «--file type HDR--»",
                           "Строка 39: заголовок раздела записан как «-- file type DAT BINARY 540 --»"}
            << -100250;
        row(".cff with blank lines between rows")
            << "--cff --blank-lines"
            << "v.cff"
            << "windows" << noRecord << "" << QStringList{"Пропущено 29 пустых строк в файле данных"}
            << -100250;
    }
    void forms() {
        QFETCH(QString, args);
        QFETCH(QString, file);
        QFETCH(QString, encoding);
        QFETCH(QString, standard);
        QFETCH(QString, extended);
        QFETCH(QStringList, tolerated);
        QFETCH(int, firstUs);
        const QStringList extra = args.split(u' ', Qt::SkipEmptyParts);
        // Every forms record has 30 rows and 20 digital channels; it has 3 analog ones unless
        // --analog is given, which the rows do only with 0.
        const int A = extra.contains("--analog") ? 0 : 3, D = 20, rows = 30;
        // The type is the word after --type, and ASCII otherwise.
        const QString type = extra.contains("--type") ? extra[extra.indexOf("--type") + 1] : "ascii";
        QTemporaryDir dir;
        QVERIFY(Generate(QStringList{dir.path(), "--name", "v", "--rows", QString::number(rows),
                                     "--trigger-us", "100250"} +
                         extra));
        const QString path = dir.filePath(file);

        TCfgFile plain;
        TSampleStore plainStore;
        QCOMPARE(ErrorOf([&] { Read(path, false, plain, plainStore); }), standard);
        TEncoding e;
        // The third argument admits the code pages only extended reading knows, such as utf8 and
        // gbk.
        QVERIFY(EncodingFromText(encoding, e, true));
        for (const TReadOptions& options : ReadModes) {
            TCfgFile cfg;
            TSampleStore store;
            QCOMPARE(ErrorOf([&] { ReadRecord(path, TLoadOptions(e, true), true, cfg, store, {}, options); }),
                     extended);
            // A refusal ends the row, since there is nothing read to check.
            if (!extended.isEmpty()) return;
            QCOMPARE(cfg.Tolerated.size(), tolerated.size());
            // An expected line ending in * is compared only by its start.
            for (qsizetype i = 0; i < tolerated.size(); ++i)
                if (tolerated[i].endsWith(u'*'))
                    QVERIFY2(cfg.Tolerated[i].startsWith(tolerated[i].chopped(1)),
                             qPrintable(cfg.Tolerated[i]));
                else
                    QCOMPARE(cfg.Tolerated[i], tolerated[i]);
            QCOMPARE(int(cfg.AnalogChenel.size()), A);
            for (const TAnalog& ch : cfg.AnalogChenel) QCOMPARE(ch.uu, QStringLiteral("A"));
            // Channel 0's offset is c - 1 = -1, as VerifyVariantRows assumes.
            if (A > 0) QCOMPARE(cfg.AnalogChenel[0].b, -1.0);
            QCOMPARE(cfg.DigitalChanal[19].ch_id, QStringLiteral("D20"));
            std::vector<std::int64_t> expectedUs(rows);
            // Rows are at 1000 Hz: one millisecond apart from firstUs.
            for (int r = 0; r < rows; ++r) expectedUs[std::size_t(r)] = firstUs + 1000 * r;
            VerifyVariantRows(store, type, rows, A, D, false, expectedUs);
            if (QTest::currentTestFailed()) return;
            // Times are compared only where the standard reading opened the same rows.
            if (standard.isEmpty() && plainStore.Rows() == store.Rows())
                VerifySameTimes(plain, plainStore, cfg, store);
        }
    }

    // Row messages name the row's line in the file, also among blank lines and across the pieces that
    // are read side by side.
    void rowMessagesNameTheLine() {
        QStringList lines = BaseCfg;
        // endsamp of 200 rows at 1000 Hz.
        lines[7] = "1000,200";
        QByteArray rows;
        for (int r = 0; r < 200; ++r)
            rows += QByteArray::number(r + 1) + "," + QByteArray::number(r * 1000) +
                    (r == 150 ? ",x" : ",10") + ",-5,1\r\n\r\n";
        QTemporaryDir dir;
        QVERIFY(WriteAll(dir.filePath("r.cfg"), lines.join(u'\n').toUtf8()));
        QVERIFY(WriteAll(dir.filePath("r.dat"), rows));
        for (const TReadOptions& options : ReadModes) {
            TCfgFile cfg;
            TSampleStore store;
            QCOMPARE(ErrorOf([&] { Read(dir.filePath("r.cfg"), true, cfg, store, options); }),
                     QStringLiteral("Ошибка разбора строки данных: 151 (строка файла 301)"));
        }
        // In a .cff the lines of the sections before count too.
        QByteArray cff =
            "--- file type: CFG ---\n" + lines.join(u'\n').toUtf8() + "\n--- file type: DAT ASCII ---\n";
        QVERIFY(WriteAll(dir.filePath("c.cff"), cff + rows));
        TCfgFile cfg;
        TSampleStore store;
        // In the .cff, two section headers and the configuration lines come before the data: 301 +
        // 2 + 12 = 315.
        QCOMPARE(ErrorOf([&] { Read(dir.filePath("c.cff"), true, cfg, store); }),
                 QStringLiteral("Ошибка разбора строки данных: 151 (строка файла %1)")
                     .arg(301 + 2 + lines.size()));
    }

    // The shared records that both readings open.
    void readingModesAgree() {
        const QDir shared(QStringLiteral(WAVELOOK_SHARED_DATA));
        if (!shared.exists()) QSKIP("the shared records are not here (WAVELOOK_SHARED_DATA)");
        // At least one record must be compared, or the test would pass with nothing read.
        int compared = 0;
        QDirIterator it(shared.path(), {"*.cfg", "*.CFG"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Each record is tried with both code pages.
            for (TEncoding e : {TEncoding::Windows, TEncoding::CP866}) {
                TCfgFile plain, cfg;
                TSampleStore plainStore, store;
                // Records the standard reading refuses are not compared.
                if (!ErrorOf([&] {
                         ReadRecord(path, TLoadOptions(e, false), true, plain, plainStore);
                     }).isEmpty())
                    continue;
                QCOMPARE(ErrorOf([&] { ReadRecord(path, TLoadOptions(e, true), true, cfg, store); }),
                         QString());
                QCOMPARE(store.Rows(), plainStore.Rows());
                VerifySameTimes(plain, plainStore, cfg, store);
                // A failed check in VerifySameTimes returns only from it, so the record at fault
                // is named here.
                if (QTest::currentTestFailed()) qWarning("%s", qPrintable(path));
                ++compared;
            }
        }
        QVERIFY(compared > 0);
    }

    void realRecords_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("refusal"); // of the standard reading
        QTest::addColumn<int>("analog");
        QTest::addColumn<int>("digital");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("firstUs");
        QTest::addColumn<int>("lastUs");
        QTest::addColumn<QString>("check"); // row|channel|raw, "gap" for a missing value
        const QString cfgRefusal =
            QStringLiteral("Ошибка загрузки данных из файла конфигурации. Ошибка разбора данных. ");
        QTest::newRow("BINARY, revision 2001, missing stamps and a channel of missing values")
            << "Nazir__COMTRADE/test_binary.cfg"
            << cfgRefusal + "Потдерживается только стандарт COMTRADE 1999" << 4 << 12 << 1032 << -720000
            << 998333 << "500|2|631;0|3|gap";
        QTest::newRow("BINARY 1999, trigger 65 µs after the first sample")
            << "dparrini__python-comtrade/sample_bin.cfg"
            << cfgRefusal + "Потдерживается только файл данных в стандарте ASCII" << 4 << 16 << 5 << -65
            << 195 << "4|0|-22790;0|3|12313";
        QTest::newRow("revision 2013 with time code lines")
            << "dparrini__python-comtrade/sample_ascii.cfg"
            << cfgRefusal + "Потдерживается только стандарт COMTRADE 1999" << 4 << 4 << 40 << -3250 << 29250
            << "39|3|-110;0|0|-83";
        QTest::newRow("8 of 885 rows") << "diamondrod__q_comtrade/test_ascii.cfg"
                                       << "Длина строки данных не соответствует кол-ву каналов. Номер "
                                          "строки: "
                                       << 6 << 6 << 8 << -23800 << -22633 << "7|1|1275";
        QTest::newRow("empty time stamps")
            << "ijlyttle__ieeecomtrade/keating_1999.CFG"
            << "Ошибка разбора строки данных: 1" << 8 << 0 << 2048 << -24956 << 41706 << "2047|7|15;0|0|1571";
        QTest::newRow("nrates 0, impossible date")
            << "JuanSarS__ComtradeReaderCalc/resultadosHCS.cfg"
            << "Ошибка загрузки данных из файла конфигурации. Недопустимая дата или время: 44.09.2025 "
               "15:44:15.167"
            << 9 << 0 << 5001 << 0 << 500000 << "1|0|93763";
        QTest::newRow("empty units")
            << "n-kam__nti-comtrade-parser-backend/Number start = 690 Test = 4.1.2.1.1 Time = 07_19_2022 "
               "13_50_13.811 RTDS.cfg"
            << cfgRefusal + "Не указаны еденицы измерения для аналогового канала" << 18 << 30 << 14000
            << -147000 << 552950 << "13999|10|32768";
    }
    void realRecords() {
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        QFETCH(int, analog);
        QFETCH(int, digital);
        QFETCH(int, rows);
        QFETCH(int, firstUs);
        QFETCH(int, lastUs);
        QFETCH(QString, check);
        const QString path = QStringLiteral(WAVELOOK_SHARED_DATA) + u'/' + file;
        if (!QFileInfo::exists(path)) QSKIP("the shared records are not here (WAVELOOK_SHARED_DATA)");
        TCfgFile cfg;
        TSampleStore store;
        // The extended read reuses the objects the refused standard read was given.
        QCOMPARE(ErrorOf([&] { Read(path, false, cfg, store); }), refusal);
        QCOMPARE(ErrorOf([&] { Read(path, true, cfg, store); }), QString());
        QCOMPARE(int(cfg.AnalogChenel.size()), analog);
        QCOMPARE(int(cfg.DigitalChanal.size()), digital);
        QCOMPARE(int(store.Rows()), rows);
        // First and last row times in µs from the trigger.
        QCOMPARE(store.Time[0], firstUs);
        QCOMPARE(store.Time[store.Rows() - 1], lastUs);
        // The rows must come out in time order.
        QVERIFY(store.TimeSorted);
        for (const QString& item : check.split(u';')) {
            const QStringList parts = item.split(u'|');
            const std::size_t row = parts[0].toUInt(), c = parts[1].toUInt();
            const TAnalogColumn& column = store.Analog[c];
            // For a missing cell only the gap is checked.
            if (parts[2] == u"gap") {
                QVERIFY(column.IsGap(row));
                continue;
            }
            QCOMPARE(column.Raw(row), parts[2].toDouble());
            QVERIFY(!column.IsGap(row));
            // An in-range value is raw·a + b with the channel's own factors.
            QCOMPARE(column.Value(row), parts[2].toDouble() * cfg.AnalogChenel[c].a + cfg.AnalogChenel[c].b);
        }
    }

    void refusals_data() {
        QTest::addColumn<int>("line");     // of BaseCfg to replace, -1 none
        QTest::addColumn<QString>("text"); // the new line; null cuts the file before it
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("standard"); // the standard reading's message
        QTest::addColumn<QString>("extended"); // extended reading's: empty when it opens the record
        const QString cfgError = QStringLiteral("Ошибка загрузки данных из файла конфигурации. ");
        const QString refusal = cfgError + QStringLiteral("Ошибка разбора данных. ");
        const QString fieldCount =
            QStringLiteral("Длина строки данных не соответствует кол-ву каналов. Номер строки: ");
        // Revision years 1991 and 2013 are refused by the standard reading and opened by extended
        // reading.
        QTest::newRow("revision 1991") << 0 << "Station,Device,1991" << BaseRows
                                       << refusal + "Потдерживается только стандарт COMTRADE 1999"
                                       << "";
        QTest::newRow("revision 2013") << 0 << "Station,Device,2013" << BaseRows
                                       << refusal + "Потдерживается только стандарт COMTRADE 1999"
                                       << "";
        QTest::newRow("revision not a number")
            << 0 << "Station,Device,x" << BaseRows << cfgError + "'x' is not a valid integer value"
            << "";
        QTest::newRow("analog count in lower case")
            << 1 << "3,2a,1D" << BaseRows << refusal + "Не указано количество аналоговых каналов"
            << "";
        // Counts with no A or D suffix are refused by both readings.
        QTest::newRow("no analog count")
            << 1 << "3,2,1D" << BaseRows << refusal + "Не указано количество аналоговых каналов"
            << refusal + "Не указано количество аналоговых каналов";
        QTest::newRow("digital count in lower case")
            << 1 << "3,2A,1d" << BaseRows << refusal + "Не указано количество дискретных каналов"
            << "";
        QTest::newRow("no digital count")
            << 1 << "3,2A,1" << BaseRows << refusal + "Не указано количество дискретных каналов"
            << refusal + "Не указано количество дискретных каналов";
        QTest::newRow("counts with blanks")
            << 1 << "3 , 2A , 1D " << BaseRows << cfgError + "'3 ' is not a valid integer value"
            << "";
        // A total of 4 against 2 + 1 is refused by both readings.
        QTest::newRow("sum") << 1 << "4,2A,1D" << BaseRows
                             << refusal + "Количество каналов не совпадает с суммой аналоговых и дискретных"
                             << refusal + "Количество каналов не совпадает с суммой аналоговых и дискретных";
        QTest::newRow("empty units") << 2 << "1,IA,A,Line,,0.5,1,0,-100,100,1,1,P" << BaseRows
                                     << refusal + "Не указаны еденицы измерения для аналогового канала"
                                     << "";
        QTest::newRow("primary or secondary unknown")
            << 2 << "1,IA,A,Line,A,0.5,1,0,-100,100,1,1,x" << BaseRows
            << refusal + "Не указано какие значения (первичные/вторичные) приведены в аналоговом канале"
            << refusal + "Не указано какие значения (первичные/вторичные) приведены в аналоговом канале";
        QTest::newRow("real limits") << 2 << "1,IA,A,Line,A,0.5,1,0,-100.5,100.5,1,1,P" << BaseRows
                                     << cfgError + "'-100.5' is not a valid integer value"
                                     << "";
        QTest::newRow("blanks around fields")
            << 2 << " 1 , IA , A , Line , A , 0.5 , 1 , 0 , -100 , 100 , 1 , 1 , P " << BaseRows
            << cfgError + "' 1 ' is not a valid integer value"
            << "";
        QTest::newRow("extra empty field")
            << 4 << "1,Trip,,,0," << BaseRows << cfgError + "'0,' is not a valid integer value"
            << "";
        QTest::newRow("no normal state")
            << 4 << "1,Trip,,," << BaseRows << refusal + "Не указано состояние дискретного входа по умолчанию"
            << "";
        // Without endsamp after the rate, both readings refuse.
        QTest::newRow("endsamp missing")
            << 7 << "1000," << BaseRows << cfgError + "endsamp не задано" << cfgError + "endsamp не задано";
        QTest::newRow("no date") << 8 << "15-03-2024,10:22:31.400000" << BaseRows
                                 << cfgError + "Неверный формат даты времени"
                                 << cfgError + "Неверный формат даты времени";
        QTest::newRow("nanosecond date")
            << 9 << "15/03/2024,10:22:31.500000000" << BaseRows
            << cfgError + "Недопустимая дата или время: 15.03.2024 10:22:31.500000000"
            << "";
        QTest::newRow("impossible time") << 9 << "15/03/2024,24:22:31.500000" << BaseRows
                                         << cfgError + "Недопустимая дата или время: 15.03.2024 24:22:31.500"
                                         << cfgError + "Недопустимая дата или время: 15.03.2024 24:22:31.500";
        // Three zero rows of 14 bytes each: a 4-byte sample number, a 4-byte time, two 2-byte
        // analog values and a 2-byte status word.
        QTest::newRow("file type BINARY") << 10 << "BINARY" << QByteArray(3 * 14, '\0')
                                          << refusal + "Потдерживается только файл данных в стандарте ASCII"
                                          << "";
        QTest::newRow("unknown file type")
            << 10 << "XYZ" << BaseRows << refusal + "Потдерживается только файл данных в стандарте ASCII"
            << refusal + "Неизвестный тип файла данных: XYZ";
        // A null text cuts the configuration before index 10, so the file type line is missing and
        // both readings fail on the list index.
        QTest::newRow("missing line")
            << 10 << QString() << BaseRows << cfgError + "List index out of bounds (10)"
            << cfgError + "List index out of bounds (10)";
        // nrates 0 makes extended reading take the rows' own time stamps.
        QTest::newRow("nrates 0") << 6 << "0" << BaseRows
                                  << "Ошибка создания оси времени. nrates не равен одному"
                                  << "";
        QTest::newRow("negative time stamp")
            << 7 << "0,3" << QByteArray("1,-1,10,-5,1\n2,1000,12,6,0\n3,2,1,1,1\n")
            << "Ошибка разбора строки данных: 1"
            << "Ошибка разбора строки данных: 1 (строка файла 1)";
        QTest::newRow("empty time stamps") << -1 << "" << QByteArray("1,,10,-5,1\n2,,12,6,0\n3,,14,7,1\n")
                                           << "Ошибка разбора строки данных: 1"
                                           << "";
        QTest::newRow("empty value") << -1 << "" << QByteArray("1,0,10,-5,1\n2,1000,,6,0\n3,2000,14,7,1\n")
                                     << "Ошибка разбора строки данных: 2"
                                     << "";
        QTest::newRow("bad value") << -1 << "" << QByteArray("1,0,10,-5,1\n2,1000,x,6,0\n3,2000,14,7,1\n")
                                   << "Ошибка разбора строки данных: 2"
                                   << "Ошибка разбора строки данных: 2 (строка файла 2)";
        QTest::newRow("short row") << -1 << "" << QByteArray("1,0,10,-5,1\n2,1000,12\n3,2000,14,7,1\n")
                                   << fieldCount + "2" << fieldCount + "2 (строка файла 2)";
        // Two rows against endsamp 3: the standard reading refuses, and extended reading reads the
        // two.
        QTest::newRow("fewer rows") << -1 << "" << QByteArray("1,0,10,-5,1\n2,1000,12,6,0\n")
                                    << fieldCount + ""
                                    << "";
        // Both readings open this. Rows past endsamp are read until the first line that is not a
        // row, and what follows is left out.
        QTest::newRow("a footer after the rows")
            << -1 << "" << BaseRows + "4,3000,1,1,0\nend of record\n5,4000,1,1,0\n"
            << ""
            << "";
        // Its out-of-range value and its digital change come before the field that makes it no row.
        QTest::newRow("a footer that starts like a row")
            << -1 << "" << BaseRows + "4,3000,1,1,0\n5,4000,500,1,1,junk\n"
            << ""
            << "";
        // Within endsamp a line that is not a row is an error, not a footer.
        QTest::newRow("a bad row among the rows counted")
            << -1 << "" << QByteArray("1,0,10,-5,1\n2,1000,12,6,0\nend of record\n")
            << fieldCount + "end of record" << fieldCount + "end of record (строка файла 3)";
        QTest::newRow("blank line in the middle")
            << -1 << "" << QByteArray("1,0,10,-5,1\n\n3,2000,14,7,1\n") << fieldCount << "";
        // With an empty unit the extra empty field could sit in either place, so extended reading
        // refuses rather than pick one.
        QTest::newRow("an extra empty field that fits both ways")
            << 2 << "1,IA,A,Line,,1,2,3,4,5,6,7,,P" << BaseRows
            << refusal + "Не указаны еденицы измерения для аналогового канала"
            << refusal + "Строка 3: не удаётся определить, какое поле аналогового канала лишнее";
        QTest::newRow("a bad row after a blank line")
            << -1 << "" << QByteArray("1,0,10,-5,1\n\n2,1000,x,6,0\n3,2000,14,7,1\n") << fieldCount
            << "Ошибка разбора строки данных: 2 (строка файла 3)";
        // A rate of 0.0009 Hz gives a period of about 1111 s, so row 3 lies about 2222 s, over 37
        // minutes, from the start and beyond the 35 minutes allowed.
        QTest::newRow("times beyond 35 minutes")
            << 7 << "0.0009,3" << BaseRows << "Ошибка разбора строки данных: 3"
            << "Время отсчёта вне допустимого диапазона (не дальше 35 минут от момента пуска). Строка "
               "данных: 3 (строка файла 3)";
    }
    void refusals() {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(QByteArray, data);
        QFETCH(QString, standard);
        QFETCH(QString, extended);
        // BaseCfg by index: 0 is station, device and revision; 1 the counts; 2–4 the channels; 6
        // nrates; 7 samp,endsamp; 8 and 9 the start and trigger stamps; 10 the file type; 11 the
        // multiplier.
        QStringList lines = BaseCfg;
        // A null text cuts the configuration before that index; any other text replaces the line.
        if (line >= 0 && text.isNull())
            lines = lines.mid(0, line);
        else if (line >= 0)
            lines[line] = text;
        QTemporaryDir dir;
        QVERIFY(WriteAll(dir.filePath("r.cfg"), lines.join(u'\n').toUtf8() + '\n'));
        QVERIFY(WriteAll(dir.filePath("r.dat"), data));
        TCfgFile cfg;
        TSampleStore store;
        QCOMPARE(ErrorOf([&] { Read(dir.filePath("r.cfg"), false, cfg, store); }), standard);
        QCOMPARE(ErrorOf([&] { Read(dir.filePath("r.cfg"), true, cfg, store); }), extended);
        // A record that extended reading opens keeps at least two rows.
        if (extended.isEmpty()) QVERIFY(store.Rows() >= 2);
        // Rows past endsamp are read up to the first that is none.
        if (QString(QTest::currentDataTag()).startsWith(QLatin1String("a footer"))) {
            // Both footer rows keep the three base rows plus the one row before the footer.
            QCOMPARE(store.Rows(), std::size_t(4));
            QCOMPARE(store.Analog[0].Count(), std::size_t(4));
            // Row 4 is at 3000 µs, minus the 100000 µs to the trigger.
            QCOMPARE(store.Time[3], 3000 - 100000);
            // Nothing of the footer stays behind.
            QCOMPARE(store.Analog[0].GapCount(), std::size_t(0));
            // Status 1, 0, 1, 0 changes at rows 1, 2 and 3; the footer's status of 1 would have
            // added a change at row 4.
            QCOMPARE(store.Digital[0].Changes, (std::vector<std::uint32_t>{1, 2, 3}));
        }
    }

    void encodings() {
        TEncoding e;
        // utf8 is accepted only when the third argument admits the extended code pages.
        QVERIFY(!EncodingFromText("utf8", e));
        QVERIFY(EncodingFromText("utf8", e, true) && e == TEncoding::UTF8);
        QVERIFY(EncodingFromText("UTF-8", e, true) && e == TEncoding::UTF8);
        QVERIFY(EncodingFromText("gbk", e, true) && e == TEncoding::GBK);
        QVERIFY(EncodingFromText("latin1", e, true) && e == TEncoding::Latin1);
        QVERIFY(EncodingFromText("ISO-8859-1", e, true) && e == TEncoding::Latin1);
        QVERIFY(EncodingFromText("cp866", e, true) && e == TEncoding::CP866);
        // The 2013 revision's UTF-8 with its byte-order mark, GBK and ISO-8859-1 names.
        QCOMPARE(SplitCfgText("\xEF\xBB\xBF\xD0\x9F\xD0\xA1 1,\xC2\xB0"
                              "C",
                              TEncoding::UTF8),
                 QStringList{QStringLiteral("ПС 1,°C")});
        QCOMPARE(SplitCfgText("\xB1\xE4\xB5\xE7\xD5\xBE", TEncoding::GBK),
                 QStringList{QStringLiteral("变电站")});
        QCOMPARE(SplitCfgText("Z\xFCrich", TEncoding::Latin1), QStringList{QStringLiteral("Zürich")});
    }

    void binaryLimits() {
        // A binary file is as many rows as its size holds, whatever endsamp claims; a file cut while it is
        // read, and a cancelled read, leave nothing behind.
        QTemporaryDir dir;
        QStringList lines = BaseCfg;
        // endsamp of two billion against the 5000 rows the file holds.
        lines[7] = "1000,2000000000";
        lines[10] = "BINARY";
        QVERIFY(WriteAll(dir.filePath("r.cfg"), lines.join(u'\n').toUtf8()));
        QByteArray rows;
        for (int r = 0; r < 5000; ++r) {
            // Each row is 14 bytes: two 32-bit numbers, two 16-bit analog values and a 16-bit
            // status word, in host byte order.
            const std::uint32_t head[2] = {std::uint32_t(r + 1), 0};
            // -r % 100 truncates toward zero in C++, so the second channel runs from 0 to -99.
            const std::int16_t values[2] = {std::int16_t(r % 200 - 100), std::int16_t(-r % 100)};
            const std::uint16_t status = r % 2;
            rows.append(reinterpret_cast<const char*>(head), 8);
            rows.append(reinterpret_cast<const char*>(values), 4);
            rows.append(reinterpret_cast<const char*>(&status), 2);
        }
        // The 3 extra bytes are short of a 14-byte row and are dropped.
        QVERIFY(WriteAll(dir.filePath("r.dat"), rows + "xyz")); // and a cut last row
        TCfgFile cfg;
        TSampleStore store;
        QCOMPARE(ErrorOf([&] { Read(dir.filePath("r.cfg"), true, cfg, store); }), QString());
        QCOMPARE(store.Rows(), std::size_t(5000));
        QCOMPARE(store.Analog[0].Raw(4999), double(4999 % 200 - 100));
        // The status alternates every row, giving 4999 changes in 5000 rows.
        QCOMPARE(store.Digital[0].Changes.size(), std::size_t(4999));

        TReadProbe probe;
        // After the rows are counted the file is cut to 1000 rows, so the read runs out of data
        // and must leave the store empty.
        probe.AfterCount = [&] {
            QFile f(dir.filePath("r.dat"));
            f.resize(1000 * 14);
        };
        TReadOptions options;
        options.Probe = &probe;
        // Pieces of 1400 bytes hold 100 rows each.
        options.ChunkBytes = 14 * 100;
        QCOMPARE(ErrorOf([&] { Read(dir.filePath("r.cfg"), true, cfg, store, options); }),
                 QStringLiteral("Длина строки данных не соответствует кол-ву каналов. Номер строки: "));
        QCOMPARE(store.Rows(), std::size_t(0));

        QVERIFY(WriteAll(dir.filePath("r.dat"), rows));
        try {
            // The progress callback returns false, which cancels the read with EAbort; the store
            // must be left empty.
            ReadRecord(
                dir.filePath("r.cfg"), TLoadOptions(TEncoding::Windows, true), true, cfg, store,
                [](std::uint32_t) { return false; }, TReadOptions{1, '.', 0, 14 * 10});
            QFAIL("a cancelled load must not succeed");
        } catch (const EAbort&) {
        }
        QCOMPARE(store.Rows(), std::size_t(0));
    }

    void nonUniformMeasure() {
        // 1000 Hz, then 4000 Hz: the measurement takes the spacing at each sample, so a 50 Hz sine of
        // amplitude 100 reads 70.71 in both parts, and the nearest-sample search finds the 4 kHz rows.
        TCfgFile cfg;
        cfg.Extended = true;
        cfg.nrates = 2;
        // 1000 Hz up to sample 200, then 4000 Hz: rows 0–199 are 1000 µs apart and later ones 250
        // µs.
        cfg.rates = {{1000, 200}, {4000, 1000}};
        cfg.TriggerOffsetUs = 0;
        TRateTime time;
        time.CreateRateSegments(cfg);
        const std::size_t rows = 1000;
        TSampleStore store;
        store.Time = TColumnBuffer<std::int32_t>(rows);
        std::vector<double> values(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            store.Time[r] = *time.RowTime(r, 0);
            // A 50 Hz sine of amplitude 100 at each row's time in seconds.
            values[r] = 100 * std::sin(2 * M_PI * 50 * store.Time[r] / 1e6);
        }
        QCOMPARE(store.Time[199], 199000);
        // Row 200 follows row 199 by the 4000 Hz period: 199000 + 250.
        QCOMPARE(store.Time[200], 199250);
        store.Analog.emplace_back();
        store.Analog[0].AssignValues(values.data(), rows);
        const TCurrentCalc calc(store.Time.data(), store.Analog[0], 50);
        // Rows 100 and 150 lie in the 1000 Hz part, rows 600 and 900 in the 4000 Hz part.
        for (std::size_t p : {std::size_t(100), std::size_t(150), std::size_t(600), std::size_t(900)}) {
            double angle = 0;
            const std::optional<TCurrentValues> v = calc.CalcCurrentValues(p, angle);
            QVERIFY(v);
            // The RMS of amplitude 100 is 100/√2 ≈ 70.71, whatever the spacing.
            QVERIFY2(std::abs(v->Current1 - 100 / std::sqrt(2.0)) < 1e-6, qPrintable(QString::number(p)));
        }
        const double inf = std::numeric_limits<double>::infinity();
        // The search time is in milliseconds, as the results show: 199.3 ms is nearest row 200 at
        // 199250 µs, and 150.6 ms is nearest row 151 at 151000 µs.
        QCOMPARE(NearestPoint(store.Time.data(), rows, true, 199.3, -inf, inf), std::ptrdiff_t(200));
        QCOMPARE(NearestPoint(store.Time.data(), rows, true, 150.6, -inf, inf), std::ptrdiff_t(151));
    }
};

WAVELOOK_REGISTER_TEST(TestExtended)

#include "tst_extended.moc"
