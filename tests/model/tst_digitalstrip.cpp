// Digital channels in square brackets get no strip: one rule for the loader and every list, and the
// loader takes any number in their columns.

#include "uDataReader.h"
#include "uGlobal.h"
#include "uTestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks HasDigitalStrip on single names, then feeds ReadDataFile a one-row record whose digital
// channels mix both kinds.
class TestDigitalStrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("strip");
        QTest::newRow("plain") << "Пуск" << true;
        QTest::newRow("bracketed") << "[Резерв]" << false;
        // The name is judged with surrounding blanks removed: as a whole it must start with [ and
        // end with ].
        QTest::newRow("blanks around") << "  [Резерв 1] " << false;
        QTest::newRow("opening only") << "[Резерв" << true;
        QTest::newRow("closing only") << "Резерв]" << true;
        // Brackets inside the name do not count, nor does one bracket alone, and an empty name
        // keeps its strip.
        QTest::newRow("brackets inside") << "Откл [1] ф" << true;
        QTest::newRow("empty") << "" << true;
    }
    void rule() {
        QFETCH(QString, name);
        QFETCH(bool, strip);
        QCOMPARE(HasDigitalStrip(name), strip);
    }

    void loaderTakesAnyNumberWithoutStrip_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("error");
        // Fields are sample number, time, the analog value, then the three digital channels in
        // order; the two bracketed ones take 2 and -0.5.
        QTest::newRow("numbers without strip") << QByteArray("1,0,5,1,2,-0.5\n") << QString();
        QTest::newRow("strip still 0 or 1")
            << QByteArray("1,0,5,2,0,0\n") << "Ошибка разбора строки данных: 1 (строка файла 1)";
        QTest::newRow("no number without strip")
            << QByteArray("1,0,5,1,x,0\n") << "Ошибка разбора строки данных: 1 (строка файла 1)";
    }
    void loaderTakesAnyNumberWithoutStrip() {
        QFETCH(QByteArray, row);
        QFETCH(QString, error);
        TCfgFile cfg;
        cfg.a = 1;
        cfg.D = 3;
        TAnalog a;
        a.a = 1;
        // Limits of ±100 keep the analog value 5 inside the channel's range.
        a.min = -100;
        a.max = 100;
        cfg.AnalogChenel.push_back(a);
        for (const char* name : {"Пуск", " [Резерв 1] ", "[Резерв 2]"}) {
            TDigital d;
            d.ch_id = QString::fromUtf8(name);
            cfg.DigitalChanal.push_back(d);
        }
        cfg.nrates = 1;
        cfg.samp = 1000;
        // One rate of 1000 Hz ending at sample 1 gives a single row; its time line is built before
        // the data is read.
        cfg.endsamp = 1;
        TRateTime time;
        time.CreateTimeLine(cfg.nrates, cfg.samp, cfg.timemult, cfg.dt_First, cfg.dt_Trigger);
        QTemporaryDir dir;
        QFile f(dir.filePath("r.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(row);
        f.close();
        TSampleStore store;
        QString message;
        try {
            ReadDataFile(f.fileName(), cfg, time, store);
        } catch (const Exception& e) {
            message = e.Message();
        }
        QCOMPARE(message, error);
        // Error rows end here. A read row keeps its strip channel on, as the 1 in its column says.
        if (!error.isEmpty()) return;
        QCOMPARE(store.Rows(), std::size_t(1));
        QCOMPARE(store.Digital[0].Value(0), true);
    }
};

WAVELOOK_REGISTER_TEST(TestDigitalStrip)
#include "tst_digitalstrip.moc"
