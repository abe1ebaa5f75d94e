// Files a user or a disk can hand the readers: no line breaks, files cut or extended while they are read,
// links to devices and FIFOs, files far too large; and work on threads that fails.

#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uGlobal.h"
#include "uIniFile.h"
#include "uParallel.h"
#include "uRecord.h"
#include "uTimeBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "uTestFiles.h"
#include "uTestRegistry.h"

#include <atomic>
#include <stdexcept>
#include <sys/stat.h>

namespace {

const QString FieldCount =
    QStringLiteral("Длина строки данных не соответствует кол-ву каналов. Номер строки: ");

const QByteArray Cfg = "Station,Device,1999\n3,2A,1D\n1,IA,A,Line,A,0.5,1,0,-100,100,1,1,P\n"
                       "2,UA,A,Line,kV,2,0,,-100,100,1,1,P\n1,Trip,,,0\n50\n1\n1000,3\n"
                       "15/03/2024,10:22:31.400000\n15/03/2024,10:22:31.500000\nASCII\n1\n";

TCfgFile SmallCfg(std::uint32_t Rows) {
    TCfgFile c;
    c.a = 2;
    c.D = 1;
    for (int i = 0; i < 2; ++i) {
        TAnalog ch;
        ch.a = 1.0;
        ch.min = -100;
        ch.max = 100;
        c.AnalogChenel.push_back(ch);
    }
    c.DigitalChanal.resize(1);
    c.nrates = 1;
    c.samp = 1000;
    c.endsamp = Rows;
    return c;
}

QByteArray Rows(int From, int To) {
    QByteArray data;
    for (int r = From; r <= To; ++r) data += QByteArray::number(r) + ",0,1,2,0\n";
    return data;
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dataFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("endsamp");
        QTest::addColumn<QString>("error"); // %1: the data file's path
        const QByteArray zeros(4 << 20, '\0');
        const QString zeroField = QString(100, QChar(0));
        QTest::newRow("no line break") << "file" << zeros << 10 << FieldCount + zeroField;
        QTest::newRow("no line break after the first row")
            << "file" << QByteArray("1,0,1,2,0\n") + zeros << 10 << FieldCount + zeroField;
        // A lone CR makes CR the line end; the LF of a later CR LF then starts the next line.
        QTest::newRow("mixed line ends") << "file" << QByteArray("1,0,1,2,0\r2,0,1,2,0\r\n3,0,x,2,0\r") << 3
                                         << "Ошибка разбора строки данных: 3";
        QTest::newRow("cut after counting") << "cut" << Rows(1, 4000) << 4000 << FieldCount;
        QTest::newRow("cut mid-line after counting") << "cut mid-line" << Rows(1, 4000) << 4000 << FieldCount;
        QTest::newRow("extended after counting") << "extend" << Rows(1, 4000) << 4000 << FieldCount;
        QTest::newRow("link to /dev/zero")
            << "zero" << QByteArray() << 10 << "Ошибка чтения файла данных %1: это не обычный файл";
        QTest::newRow("link to a FIFO")
            << "fifo link" << QByteArray() << 10 << "Ошибка чтения файла данных %1: это не обычный файл";
        QTest::newRow("FIFO") << "fifo" << QByteArray() << 10
                              << "Ошибка чтения файла данных %1: это не обычный файл";
    }
    void dataFile() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, data);
        QFETCH(int, endsamp);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.dat"));
        QVERIFY(MakeFile(kind.startsWith(u"cut") || kind == u"extend" ? QStringLiteral("file") : kind, path,
                         data));
        TReadProbe probe;
        probe.AfterCount = [&] {
            QFile f(path);
            if (kind == u"cut") f.resize(Rows(1, 1000).size());
            if (kind == u"cut mid-line") f.resize(Rows(1, 1000).size() + 3);
            if (kind == u"extend" && f.open(QIODevice::Append)) f.write(Rows(4001, 4001));
        };
        TReadOptions options;
        options.Threads = 2;
        options.ChunkBytes = 16 << 10;
        options.MaxLineBytes = 256 << 10;
        options.Probe = &probe;
        const TCfgFile cfg = SmallCfg(static_cast<std::uint32_t>(endsamp));
        TRateTime time;
        time.CreateTimeLine(cfg.nrates, cfg.samp, cfg.timemult, cfg.dt_First, cfg.dt_Trigger);
        TSampleStore store;
        QCOMPARE(ErrorOf([&] { ReadDataFile(path, cfg, time, store, {}, options); }), error.arg(path));
        // Whatever was read is not left for anyone to show.
        QCOMPARE(store.Rows(), std::size_t(0));
        QVERIFY(store.Analog.empty());
        // Every byte is scanned about once before the parse, however the lines fall.
        QVERIFY2(probe.PreScanBytes.load() <= 2 * std::uint64_t(data.size()) + 64 * 1024,
                 qPrintable(QString::number(probe.PreScanBytes.load())));
    }

    void preScanCancels() {
        // The search for the line separator in a file without line breaks stops when the user cancels.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.dat"));
        QVERIFY(WriteAll(path, QByteArray(8 << 20, '0')));
        const TCfgFile cfg = SmallCfg(10);
        TRateTime time;
        time.CreateTimeLine(cfg.nrates, cfg.samp, cfg.timemult, cfg.dt_First, cfg.dt_Trigger);
        TSampleStore store;
        TReadProbe probe;
        TReadOptions options;
        options.ProgressIntervalMs = 0;
        options.Probe = &probe;
        int calls = 0;
        const TOnProcess cancel = [&](std::uint32_t) { return ++calls, false; };
        QVERIFY_THROWS_EXCEPTION(EAbort, ReadDataFile(path, cfg, time, store, cancel, options));
        QCOMPARE(calls, 1);
        QVERIFY(probe.PreScanBytes.load() < (1u << 20));
    }

    void cfgFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("found"); // by the record-file search
        QTest::newRow("link to /dev/zero") << "zero" << false;
        QTest::newRow("link to a FIFO") << "fifo link" << false;
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("larger than 64 MB") << "big" << true;
    }
    void cfgFile() {
        QFETCH(QString, kind);
        QFETCH(bool, found);
        QTemporaryDir dir;
        // A letter case that only the folder listing finds.
        const QString cfg = dir.filePath(QStringLiteral("rec.Cfg"));
        QVERIFY(MakeFile(kind, cfg, {}, (64 << 20) + 1));
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("rec.dat")), Rows(1, 3)));
        QString base;
        QCOMPARE(ChekFile(dir.filePath(QStringLiteral("rec.dat")), base), found);
        QCOMPARE(FindRecordFile(base, QStringLiteral("cfg")).isEmpty(), !found);
        TCfgFile c;
        QCOMPARE(ErrorOf([&] { LoadCfgFile(cfg, TEncoding::Windows, c); }),
                 QStringLiteral("Такого файла не существует: ") + cfg);
        // A data file of the same kinds is no record file either.
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("two.cfg")), Cfg));
        QVERIFY(MakeFile(kind, dir.filePath(QStringLiteral("two.DAT")), {}, 1));
        QCOMPARE(ChekFile(dir.filePath(QStringLiteral("two.cfg")), base), found);
    }

    void iniFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("autoFlush"); // template files write at once
        QTest::addColumn<QString>("reason");
        for (const bool autoFlush : {false, true}) {
            const char* file = autoFlush ? "rec.cve" : "Config.ini";
            QTest::addRow("%s link to /dev/zero", file) << "zero" << autoFlush << "это не обычный файл";
            QTest::addRow("%s link to a FIFO", file) << "fifo link" << autoFlush << "это не обычный файл";
            QTest::addRow("%s FIFO", file) << "fifo" << autoFlush << "это не обычный файл";
            QTest::addRow("%s larger than 16 MB", file) << "big" << autoFlush << "файл больше 16 МБ";
        }
    }
    void iniFile() {
        QFETCH(QString, kind);
        QFETCH(bool, autoFlush);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString name =
            dir.filePath(autoFlush ? QStringLiteral("rec.cve") : QStringLiteral("Config.ini"));
        QVERIFY(MakeFile(kind, name, {}, TIniFile::MaxFileSize + 1));
        const QFileInfo before(name);
        const QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        TIniFile ini(name, autoFlush);
        QCOMPARE(ini.LoadError(), QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(name, reason));
        QVERIFY(ini.ReadSections().isEmpty());
        QCOMPARE(ini.ReadInteger("frmMain", "Width", 640), 640);
        // What could not be read is never written over.
        QCOMPARE(ini.WriteString("AView", "Ia", "1"), !autoFlush);
        QVERIFY(!ini.UpdateFile());
        QVERIFY(ini.LastError().startsWith(ini.LoadError()));
        const QFileInfo after(name);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), files);
    }

    // A configuration or data file that claims far more than it holds ends in its message after reading
    // about what the claim needs, not what it says: no row store for 10^9 rows, no scan of a 4 GB line.
    void claims_data() {
        QTest::addColumn<QByteArray>("counts"); // the second line of the configuration
        QTest::addColumn<qint64>("endsamp");
        QTest::addColumn<QString>("dat"); // "rows", "long line" (100 MB) or "zeros" (4 GB, sparse)
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("error"); // empty: the record loads with the rows it holds
        const QString config = QStringLiteral("Ошибка загрузки данных из файла конфигурации. ");
        for (const bool extended : {false, true}) {
            const char* mode = extended ? "extended" : "standard";
            QTest::addRow("%s: 10^9 channels", mode)
                << QByteArray("1000000000,1000000000A,0D") << qint64(3) << "rows" << extended
                << config + "'1000000000' is not a valid integer value";
            QTest::addRow("%s: 65535 channels, one written", mode)
                << QByteArray("65535,65535A,0D") << qint64(3) << "rows" << extended
                << config + (extended ? "'' is not a valid floating point value"
                                      : "'' is not a valid integer value");
            QTest::addRow("%s: a line of 100 MB", mode)
                << QByteArray("1,1A,0D") << qint64(3) << "long line" << extended
                << FieldCount + "1" + (extended ? " (строка файла 1)" : "");
            QTest::addRow("%s: 4 GB of zeros", mode)
                << QByteArray("1,1A,0D") << qint64(100000000) << "zeros" << extended
                << FieldCount + QString(100, QChar(0)) + (extended ? " (строка файла 1)" : "");
        }
        QTest::newRow("standard: 10^9 samples, two written")
            << QByteArray("1,1A,0D") << qint64(1000000000) << "rows" << false << FieldCount;
        QTest::newRow("extended: 10^9 samples, two written")
            << QByteArray("1,1A,0D") << qint64(1000000000) << "rows" << true << QString();
    }
    void claims() {
        QFETCH(QByteArray, counts);
        QFETCH(qint64, endsamp);
        QFETCH(QString, dat);
        QFETCH(bool, extended);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString cfgPath = dir.filePath(QStringLiteral("r.cfg"));
        QVERIFY(
            WriteAll(cfgPath, "S,D,1999\n" + counts + "\n1,IA,A,L,A,1,0,0,-100,100,1,1,P\n50\n1\n1000," +
                                  QByteArray::number(endsamp) +
                                  "\n15/03/2024,10:22:31.400000\n15/03/2024,10:22:31.500000\nASCII\n1\n"));
        const QString datPath = dir.filePath(QStringLiteral("r.dat"));
        qint64 size = 0;
        if (dat == u"zeros") {
            size = qint64(4) << 30;
            QVERIFY(MakeFile("big", datPath, {}, size));
        } else {
            const QByteArray rows = dat == u"rows" ? QByteArray("1,0,1\n2,1000,2\n")
                                                   : "1,0," + QByteArray(100 << 20, '7') + "\n2,1000,2\n";
            size = rows.size();
            QVERIFY(WriteAll(datPath, rows));
        }
        TReadProbe probe;
        TReadOptions options;
        options.Probe = &probe;
        TCfgFile cfg;
        TSampleStore store;
        QCOMPARE(ErrorOf([&] {
                     ReadRecord(cfgPath, TLoadOptions(TEncoding::Windows, extended), true, cfg, store, {},
                                options);
                 }),
                 error);
        QCOMPARE(store.Rows(), std::size_t(error.isEmpty() ? 2 : 0));
        // The scans before the parse read the file about once (extended reading also looks at its end,
        // up to a megabyte, for trailing blanks and padding), and a first line longer than any row only up
        // to that length.
        QVERIFY2(probe.PreScanBytes.load() <=
                     std::min<std::uint64_t>(2 * std::uint64_t(size) + (64 << 10),
                                             options.MaxLineBytes + (1 << 20) + (128 << 10)),
                 qPrintable(QString::number(probe.PreScanBytes.load())));
    }

    void parallelFailures_data() {
        QTest::addColumn<QString>("failing");
        QTest::newRow("a worker throws") << "worker";
        QTest::newRow("the progress call throws") << "tick";
    }
    void parallelFailures() {
        QFETCH(QString, failing);
        std::atomic<int> done{0};
        const auto run = [&] {
            RunParallel(
                64, 2,
                [&](std::size_t k) {
                    if (failing == u"worker" && k == 3) throw std::runtime_error("worker");
                    QThread::msleep(2);
                    ++done;
                },
                [&] {
                    if (failing == u"tick") throw std::runtime_error("tick");
                },
                1);
        };
        try {
            run();
            QFAIL("the failure must reach the caller");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromLatin1(e.what()), failing);
        }
        // The remaining items were not started after the failure; every thread was joined before the call
        // returned, so nothing runs any more.
        const int after = done.load();
        QVERIFY(after < 64);
        QThread::msleep(20);
        QCOMPARE(done.load(), after);
    }
};

WAVELOOK_REGISTER_TEST(TestHostile)

#include "tst_hostile.moc"
