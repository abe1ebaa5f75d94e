// wavelook-cli export as a user runs it: the exported record read back by info --data gives the record's
// rows, times and values; its options and what bad input ends in.

#include "uCliRun.h"
#include "uTestFiles.h"
#include "uTestRegistry.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");

// What info --data says of the rows: their count, first and last time and every channel's statistics.
QJsonObject Data(const QString& Record, const QStringList& Extra = {}) {
    // Extra is appended to the info command, so a record can be read back with options such as
    // --extended. A failed run is only warned about and still parsed, so the comparison that
    // follows reports the mismatch.
    const TRun r = Cli(QStringList{"info", Record, "--data"} + Extra);
    if (r.Code != 0) qWarning("%s", r.Err.constData());
    QJsonObject o = r.Json();
    QJsonObject data;
    // Only these four keys are copied, so comparing two results ignores every other field that
    // info reports.
    for (const char* key : {"rows", "time_us", "analog_stats", "digital_stats"})
        data.insert(key, o.value(key));
    return data;
}

} // namespace

class TestExportCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The whole record in either data file type: info --data reads the very same rows and values.
    void wholeRecord_data() {
        // args is appended to the export command, and readBack is appended to the info run that
        // reads the exported record.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("readBack");
        QTest::newRow("ASCII") << QStringList{} << QStringList{};
        // The BINARY row exports with --binary and reads the result back with --extended.
        QTest::newRow("BINARY") << QStringList{"--binary"} << QStringList{"--extended"};
    }
    void wholeRecord() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, readBack);
        QTemporaryDir dir;
        const QString out = dir.filePath("rec.cfg");
        const TRun r = Cli(QStringList{"export", Sample, "--out", out} + args);
        QVERIFY2(r.Code == 0, r.Err.constData());
        const QJsonObject o = r.Json();
        QCOMPARE(o.value("rows").toInt(), 900);
        QCOMPARE(o.value("channels").toInt(), 11);
        // The export is expected to report two written files and no warnings for the whole record.
        QCOMPARE(o.value("files").toArray().size(), 2);
        QCOMPARE(o.value("warnings").toArray().size(), 0);
        // The exported record must give the same row count, first and last time and channel
        // statistics as the sample itself.
        QCOMPARE(Data(out, readBack), Data(Sample));
    }

    // --from/--to and --channels choose the rows and the channels.
    void spanAndChannels() {
        QTemporaryDir dir;
        const QString out = dir.filePath("part.cfg");
        const TRun r =
            Cli({"export", Sample, "--out", out, "--channels", "IA,Trip", "--from", "-10", "--to", "20"});
        QVERIFY2(r.Code == 0, r.Err.constData());
        // At 2000 Hz a sample falls every 0.5 ms, so -10 ms to 20 ms spans 60 steps, and both ends
        // count: 61 rows.
        QCOMPARE(r.Json().value("rows").toInt(), 61); // 2000 Hz
        QCOMPARE(r.Json().value("channels").toInt(), 2);
        const QJsonObject info = Cli({"info", out, "--data"}).Json();
        QCOMPARE(info.value("a").toInt(), 1);
        QCOMPARE(info.value("D").toInt(), 1);
        QCOMPARE(info.value("AnalogChenel").toArray()[0].toObject().value("ch_id").toString(), QString("IA"));
        // Times are in microseconds, so -10 ms reads back as -10000 and 20 ms as 20000.
        QCOMPARE(info.value("time_us").toObject().value("first").toInt(), -10000);
        QCOMPARE(info.value("time_us").toObject().value("last").toInt(), 20000);
    }

    void csvDialect() {
        QTemporaryDir dir;
        const QString out = dir.filePath("t.csv");
        const TRun r =
            Cli({"export", Sample, "--out", out, "--channels", "IA", "--separator", ";", "--decimal", ","});
        QVERIFY2(r.Code == 0, r.Err.constData());
        // mid(3) skips the three-byte UTF-8 byte order mark at the start of the CSV, and the rows
        // are split on CRLF.
        const QStringList lines = QString::fromUtf8(ReadAll(out).mid(3)).split("\r\n");
        QCOMPARE(lines[0], QStringLiteral("Время, мс;IA, A"));
        QCOMPARE(lines[1].section(u';', 0, 0), QStringLiteral("-100"));
        // The first two rows are 0.5 ms apart, so the second time, -99.5, shows the chosen decimal
        // comma.
        QCOMPARE(lines[2].section(u';', 0, 0), QStringLiteral("-99,5"));
    }

    // Code 1 rows carry the exact text expected on stderr. Code 2 rows are checked only by their
    // exit code.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown channel")
            << QStringList{"--out", "x.csv", "--channels", "IA,Nope"} << 1 << "В записи нет канала «Nope».";
        QTest::newRow("no output") << QStringList{} << 2 << "";
        QTest::newRow("unknown output kind") << QStringList{"--out", "x.txt"} << 2 << "";
        QTest::newRow("BINARY table") << QStringList{"--out", "x.csv", "--binary"} << 2 << "";
        QTest::newRow("separator of a record")
            << QStringList{"--out", "x.cfg", "--separator", ";"} << 2 << "";
        QTest::newRow("code page not written")
            << QStringList{"--out", "x.cfg", "--out-encoding", "gbk"} << 2 << "";
        QTest::newRow("same separator and decimal")
            << QStringList{"--out", "x.csv", "--separator", ",", "--decimal", ","} << 1
            << "Разделитель полей «,» нельзя использовать вместе с десятичным знаком «,».";
        // Both ends of 5000 ms to 6000 ms lie past the sample's last row, which the whole-record
        // test reads as 900 rows at 2000 Hz.
        QTest::newRow("empty span") << QStringList{"--out", "x.csv", "--from", "5000", "--to", "6000"} << 1
                                    << "В выбранном интервале нет ни одного отсчёта.";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        for (QString& a : args)
            if (a.startsWith("x.")) a = dir.filePath(a);
        const TRun r = Cli(QStringList{"export", Sample} + args);
        QCOMPARE(r.Code, code);
        if (code == 1) QCOMPARE(QString::fromUtf8(r.Err).trimmed(), message);
        // A refused export must leave the folder empty, with no partial or temporary file.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

// Registers the class with the test runner under its own name.
WAVELOOK_REGISTER_TEST(TestExportCli)
#include "tst_export_cli.moc"
