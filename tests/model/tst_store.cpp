// The column store as the loader fills it: the range index against a plain scan, and the row times of
// records far longer than the compact form reaches.

#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uFormat.h"
#include "uRecord.h"
#include "uTimeBase.h"

#include <QTemporaryDir>
#include <QTest>

#include "uTestFiles.h"
#include "uTestRegistry.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Two analog channels, valid from -100 to 100 (the second from -1000 to 1000, so it holds no gap), and a
// digital one, at 1 kHz; Type is ASCII or BINARY.
QByteArray StoreCfg(const char* Type, std::uint32_t Rows) {
    return QByteArray("Station,Device,1999\n3,2A,1D\n1,IA,A,Line,A,0.5,1,0,-100,100,1,1,P\n"
                      "2,UA,A,Line,kV,2,0,,-1000,1000,1,1,P\n1,Trip,,,0\n50\n1\n1000,") +
           QByteArray::number(Rows) + "\n15/03/2024,10:22:31.400000\n15/03/2024,10:22:31.500000\n" + Type +
           "\n1\n";
}

// Random values from -120 to 120 (gaps outside -100..100), a few of them missing in BINARY.
std::vector<std::int16_t> RandomValues(std::size_t Count, unsigned Seed) {
    std::mt19937 rng(Seed);
    std::uniform_int_distribution<int> value(-120, 120);
    std::vector<std::int16_t> v(Count);
    for (std::size_t i = 0; i < Count; ++i) v[i] = static_cast<std::int16_t>(value(rng));
    return v;
}

template <typename T> void Put(QByteArray& Bytes, T Value) {
    char b[sizeof(T)];
    std::memcpy(b, &Value, sizeof b);
    Bytes.append(b, sizeof b);
}

void Read(const QString& Path, bool Extended, TCfgFile& Cfg, TSampleStore& Store, TReadOptions Options = {}) {
    ReadRecord(Path, TLoadOptions(TEncoding::Windows, Extended), true, Cfg, Store, {}, Options);
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Extremes of the non-gap values of a window, through the index the loader built, against a scan;
    // windows of every size at and across the edges of the index' blocks and levels, read whole and in
    // small pieces on two threads so blocks straddle the pieces.
    void rangeIndex_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::uint64_t>("chunk");
        QTest::newRow("ASCII, one piece") << "ASCII" << (std::uint64_t(1) << 30);
        QTest::newRow("ASCII, small pieces") << "ASCII" << std::uint64_t(997);
        QTest::newRow("BINARY, one piece") << "BINARY" << (std::uint64_t(1) << 30);
        QTest::newRow("BINARY, small pieces") << "BINARY" << std::uint64_t(3000);
    }
    void rangeIndex() {
        QFETCH(QString, type);
        QFETCH(std::uint64_t, chunk);
        const std::size_t rows = 64 * 8 * 8 * 3 + 37;
        const std::vector<std::int16_t> a = RandomValues(rows, 1), b = RandomValues(rows, 2);
        QByteArray data;
        for (std::size_t r = 0; r < rows; ++r) {
            // A run of gaps long enough to empty whole blocks, and missing values in BINARY.
            const std::int16_t va =
                r >= 5000 && r < 5300 ? 300 : (r % 97 == 5 && type == u"BINARY" ? -32768 : a[r]);
            if (type == u"BINARY") {
                Put(data, static_cast<std::uint32_t>(r + 1));
                Put(data, static_cast<std::uint32_t>(r * 1000));
                Put(data, va);
                Put(data, b[r]);
                Put(data, static_cast<std::uint16_t>(r % 3 == 0));
            } else {
                data += QByteArray::number(qulonglong(r + 1)) + ',' +
                        QByteArray::number(qulonglong(r * 1000)) + ',' + QByteArray::number(va) + ',' +
                        QByteArray::number(b[r]) + ',' + QByteArray::number(int(r % 3 == 0)) + '\n';
            }
        }
        QTemporaryDir dir;
        QVERIFY(WriteAll(dir.filePath("r.cfg"), StoreCfg(type.toLatin1().constData(), rows)));
        QVERIFY(WriteAll(dir.filePath("r.dat"), data));
        TCfgFile cfg;
        TSampleStore store;
        QCOMPARE(
            ErrorOf([&] {
                Read(dir.filePath("r.cfg"), type == u"BINARY", cfg, store, TReadOptions{2, '.', 40, chunk});
            }),
            QString());
        QCOMPARE(store.Rows(), rows);

        std::vector<std::pair<std::size_t, std::size_t>> windows = {{0, 1},
                                                                    {0, 64},
                                                                    {63, 65},
                                                                    {64, 128},
                                                                    {1, 4097},
                                                                    {4095, 4097 + 512},
                                                                    {0, rows},
                                                                    {rows - 70, rows},
                                                                    {rows - 1, rows},
                                                                    {5000, 5300},
                                                                    {5010, 5290},
                                                                    {4990, 5310},
                                                                    {64 * 64, 64 * 64 * 3},
                                                                    {17, 64 * 64 * 2 + 3}};
        std::mt19937 rng(7);
        for (int k = 0; k < 300; ++k) {
            const std::size_t from = rng() % rows, len = std::size_t(1) << (rng() % 14);
            windows.emplace_back(from, std::min(rows, from + 1 + rng() % len));
        }
        for (const TAnalogColumn& column : store.Analog) {
            QVERIFY(column.Indexed());
            // The extremes of the whole column, gaps included (a chart's value range), known without a scan.
            double lo = std::numeric_limits<double>::infinity(), hi = -lo, mn = 0, mx = 0;
            for (std::size_t i = 0; i < rows; ++i)
                if (!std::isnan(column.Value(i))) {
                    lo = std::min(lo, column.Value(i));
                    hi = std::max(hi, column.Value(i));
                }
            QVERIFY(column.Extremes(mn, mx));
            QCOMPARE(mn, lo);
            QCOMPARE(mx, hi);
            for (const auto& [from, to] : windows) {
                double lo = std::numeric_limits<double>::infinity(), hi = -lo;
                for (std::size_t i = from; i < to; ++i)
                    if (!column.IsGap(i)) {
                        lo = std::min(lo, column.Value(i));
                        hi = std::max(hi, column.Value(i));
                    }
                double mn = 0, mx = 0;
                const bool any = column.MinMax(from, to, mn, mx);
                const QByteArray where =
                    QByteArray::number(qulonglong(from)) + ".." + QByteArray::number(qulonglong(to));
                QVERIFY2(any == (lo <= hi), where.constData());
                if (any) {
                    QVERIFY2(mn == lo && mx == hi, where.constData());
                }
            }
        }
    }

    // Text values kept in 4 bytes while 32 bits hold them exactly, read back as the very doubles that
    // reading the text gives, with the same gaps; pieces of the file may meet more decimals than others.
    void decimals_data() {
        QTest::addColumn<QByteArrayList>("values");
        QTest::addColumn<int>("bytes");
        QTest::newRow("whole") << QByteArrayList{"5", "-7", "+12", " 3 "} << 4;
        QTest::newRow("fixed decimals") << QByteArrayList{"1.250", "-0.500", "99.999", "100.001"} << 4;
        QTest::newRow("more decimals later") << QByteArrayList{"1", "2.5", "-3.25", "4.125", "0.0625"} << 4;
        QTest::newRow("exponents") << QByteArrayList{"1.5e2", "-2.5E-3", "7e0", "1E+1"} << 4;
        QTest::newRow("nine decimals") << QByteArrayList{"0.000000001", "-1.999999999", "2"} << 4;
        QTest::newRow("too many digits") << QByteArrayList{"1.25", "0.1234567890123", "3"} << 8;
        QTest::newRow("too large once scaled") << QByteArrayList{"3000000", "0.001"} << 8;
    }
    void decimals() {
        QFETCH(QByteArrayList, values);
        QFETCH(int, bytes);
        const std::size_t rows = 1000;
        QByteArray data;
        for (std::size_t r = 0; r < rows; ++r) {
            // Later rows meet the later forms, so the first pieces hold fewer decimals.
            const QByteArray v =
                values[qsizetype(std::min(values.size() - 1, qsizetype(r * values.size() / rows)))];
            data += QByteArray::number(qulonglong(r + 1)) + ",0," + (r % 3 ? v : values[0]) + "," +
                    QByteArray::number(qulonglong(r % 7)) + "," + QByteArray::number(int(r % 2)) + "\n";
        }
        QTemporaryDir dir;
        QVERIFY(WriteAll(dir.filePath("r.cfg"), StoreCfg("ASCII", rows)));
        QVERIFY(WriteAll(dir.filePath("r.dat"), data));
        for (const std::uint64_t chunk : {std::uint64_t(1) << 30, std::uint64_t(333)}) {
            TCfgFile cfg;
            TSampleStore store;
            QCOMPARE(ErrorOf([&] {
                         Read(dir.filePath("r.cfg"), false, cfg, store, TReadOptions{2, '.', 40, chunk});
                     }),
                     QString());
            const TAnalogColumn& column = store.Analog[0];
            QCOMPARE(int(column.RawBytes()), bytes);
            const QList<QByteArray> lines = data.split('\n');
            for (std::size_t r = 0; r < rows; ++r) {
                const QByteArray field = lines[qsizetype(r)].split(',')[2];
                double raw = 0;
                QVERIFY(TryParseReal(field.constData(), field.constData() + field.size(), '.', raw));
                QCOMPARE(column.Raw(r), raw);
                QCOMPARE(column.IsGap(r), !column.InRange(raw));
                if (!column.IsGap(r)) QCOMPARE(column.Value(r), raw * 0.5 + 1);
            }
        }
    }

    // A digital channel in either form answers as its values do, and never takes more than a bit a row
    // (beside a small table).
    void digital_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("flipEvery"); // 0: random values
        QTest::addColumn<bool>("dense");
        QTest::newRow("rare changes") << 10000 << 1500 << false;
        QTest::newRow("a change every row") << 70000 << 1 << true;
        QTest::newRow("random") << 70001 << 0 << true;
        QTest::newRow("just over a change per 32 rows") << 99200 << 31 << true;
        QTest::newRow("a short record keeps its list") << 3000 << 2 << false;
        QTest::newRow("one row") << 1 << 0 << false;
    }
    void digital() {
        QFETCH(int, rows);
        QFETCH(int, flipEvery);
        QFETCH(bool, dense);
        std::mt19937 rng(3);
        std::vector<bool> v(static_cast<std::size_t>(rows));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = flipEvery ? (i / std::size_t(flipEvery)) % 2 == 1 : rng() % 2 == 1;
        TDigitalColumn column;
        column.First = v[0];
        std::vector<std::size_t> changes;
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i] != v[i - 1]) {
                column.Changes.push_back(std::uint32_t(i));
                changes.push_back(i);
            }
        column.Pack(v.size());
        QCOMPARE(column.Dense(), dense);
        QVERIFY(column.MemoryBytes() <= std::max<std::size_t>(v.size() / 8 + v.size() / 64 + 64, 2048 * 4));
        QCOMPARE(column.ChangeCount(), changes.size());
        std::size_t ones = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            QCOMPARE(column.Value(i), bool(v[i]));
            const std::size_t next =
                std::size_t(std::upper_bound(changes.begin(), changes.end(), i) - changes.begin());
            QCOMPARE(column.NextChange(i), next);
            QCOMPARE(column.Ones(i), ones);
            ones += v[i];
        }
        QCOMPARE(column.Ones(v.size()), ones);
        for (std::size_t k = 0; k < changes.size(); ++k) QCOMPARE(column.Change(k), changes[k]);
    }

    // Four hours at 1 kHz in BINARY (known to be long before a row is read) and 36 minutes in text (found
    // long on the way, read again): every row keeps its time, the nearest row to a time is found, and the
    // standard reading still refuses the row past its limit.
    void fourHours_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("BINARY") << "BINARY";
        QTest::newRow("ASCII") << "ASCII";
    }
    void fourHours() {
        QFETCH(QString, type);
        const std::uint32_t rows = type == u"BINARY" ? 4 * 3600 * 1000 : 36 * 60 * 1000;
        QTemporaryDir dir;
        QVERIFY(WriteAll(dir.filePath("r.cfg"), StoreCfg(type.toLatin1().constData(), rows)));
        if (type == u"BINARY") {
            // Rows of zeros: a sparse file, read as any other.
            QVERIFY(MakeFile(QStringLiteral("big"), dir.filePath("r.dat"), {}, qint64(rows) * 14));
        } else {
            QByteArray data;
            data.reserve(qsizetype(rows) * 12);
            for (std::uint32_t r = 0; r < rows; ++r)
                data += QByteArray::number(r + 1) + ",0," + QByteArray::number(r % 50) + ",0,0\n";
            QVERIFY(WriteAll(dir.filePath("r.dat"), data));
        }
        TCfgFile cfg;
        TSampleStore store;
        QCOMPARE(ErrorOf([&] { Read(dir.filePath("r.cfg"), true, cfg, store); }), QString());
        QCOMPARE(store.Rows(), std::size_t(rows));
        QVERIFY(store.Time.Wide());
        QVERIFY(store.TimeSorted);
        // The trigger lies 100 ms after the first row.
        QCOMPARE(store.Time.Ns(0), std::int64_t{-100000000});
        QCOMPARE(store.Time.Ns(rows - 1), std::int64_t(rows - 1) * 1000000 - 100000000);
        QCOMPARE(store.Time.Ms(rows - 1), double(rows - 1) - 100);
        QCOMPARE(store.Time.Us(rows - 1), std::int64_t(rows - 1) * 1000 - 100000);
        const double inf = std::numeric_limits<double>::infinity();
        const double late = double(rows) - 5000.4; // ms from the trigger
        QCOMPARE(NearestPoint(store.Time.data(), store.Rows(), true, late, -inf, inf),
                 std::ptrdiff_t(rows - 5000 + 100));
        // The standard reading keeps its limit of about 35 minutes.
        if (type == u"ASCII") {
            TSampleStore standard;
            QCOMPARE(ErrorOf([&] { Read(dir.filePath("r.cfg"), false, cfg, standard); }),
                     QStringLiteral("Ошибка разбора строки данных: 2147585"));
        }
    }
};

WAVELOOK_REGISTER_TEST(TestStore)
#include "tst_store.moc"
