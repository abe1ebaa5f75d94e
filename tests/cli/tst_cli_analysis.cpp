// wavelook-cli sequence, spectrum, impedance and locate as a user runs them, on fault records of a line
// model: the JSON, the nulls for what was not given, the messages and what bad arguments end in.

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "uCliRun.h"

#include <cmath>
#include <complex>

namespace {

// Maps each phase option to the generated record's channel of that name; passing all six is what
// lets sequence fill in power as well as sequences.
const QStringList Six{"--ua", "UA", "--ub", "UB", "--uc", "UC", "--ia", "IA", "--ib", "IB", "--ic", "IC"};
// Z1 and Z0 are real,imaginary pairs for the whole line; over length 100, Z1 is 0.12 + j0.4 per
// km, which the locate and impedance checks scale by 37.5.
const QStringList Line{"--z1", "12,40", "--z0", "30,120", "--length", "100"};

} // namespace

// The tests share one generated record, made once in initTestCase; each test calls Cli with an
// argument list and checks the exit Code, the JSON reply and Err.
class TestCliAnalysis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(fDir.isValid());
        // Path of the record the generator writes as "ag"; every test passes it as the record
        // argument.
        fRecord = fDir.filePath(QStringLiteral("ag.cfg"));
        QProcess gen;
        // The fault is placed at 37.5, the distance impedance and locate must recover. A failed
        // check here aborts the run, so no test runs against a missing record.
        gen.start(QStringLiteral(WAVELOOK_GEN), {"fault", fDir.path(), "--name", "ag", "--distance", "37.5"});
        QVERIFY(gen.waitForFinished(30000) && gen.exitCode() == 0);
    }

    // Phases not given are null, sequences of a phase missing are null, power needs all six.
    void sequence() {
        // Time -20 lies before the fault; --in names the residual current channel.
        TRun r = Cli(QStringList{"sequence", fRecord, "--time", "-20"} + Six + QStringList{"--in", "3I0"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        // QJsonObject::keys() is sorted, so these lists are alphabetical whatever order the
        // command writes them in.
        QCOMPARE(o.keys(), (QStringList{"index", "phases", "power", "sequence", "time_ms"}));
        QCOMPARE(o["time_ms"].toDouble(), -20.0);
        QCOMPARE(o["phases"].toObject().keys(), (QStringList{"ia", "ib", "ic", "ua", "ub", "uc"}));
        QCOMPARE(o["sequence"].toObject().keys(), (QStringList{"i0", "i1", "i2", "u0", "u1", "u2"}));
        // Before the fault: a balanced 110 kV system, in volts.
        const QJsonObject seq = o["sequence"].toObject();
        // Positive sequence of a balanced 110 kV system is the phase value 110e3/√3 ≈ 63509 V,
        // checked within 5%.
        QVERIFY(std::fabs(seq["u1"]["value"].toDouble() / (110e3 / std::sqrt(3.0)) - 1) < 0.05);
        // Negative sequence below 0.1% of positive shows the pre-fault system is balanced.
        QVERIFY(seq["u2"]["value"].toDouble() < 1e-3 * seq["u1"]["value"].toDouble());
        const double angle = seq["u1"]["angle"].toDouble();
        // Angles come back in the range [0, 360).
        QVERIFY(angle >= 0 && angle < 360);
        const QJsonObject power = o["power"].toObject();
        QCOMPARE(power.keys(), (QStringList{"a", "b", "c", "total"}));
        QVERIFY(power["total"]["p"].toDouble() > 1e6);
        // With balance, phase a carries a third of the total, so 3·Pa/Ptotal stays within 0.1% of
        // 1.
        QVERIFY(std::fabs(power["a"]["p"].toDouble() * 3 / power["total"]["p"].toDouble() - 1) < 1e-3);

        // With only UA, UB and IA given, unmapped phases must come back as JSON null rather than
        // being left out.
        r = Cli({"sequence", fRecord, "--time", "50", "--ua", "UA", "--ub", "UB", "--ia", "IA"});
        QCOMPARE(r.Code, 0);
        const QJsonObject some = r.Json();
        QVERIFY(some["phases"]["uc"].isNull() && some["phases"]["ib"].isNull());
        QVERIFY(some["phases"]["ua"]["value"].toDouble() > 0);
        // u1 needs all three voltages and i0 all three currents; a single missing phase nulls the
        // whole sequence.
        QVERIFY(some["sequence"]["u1"].isNull() && some["sequence"]["i0"].isNull());
        QVERIFY(some["power"].isNull());
    }

    // Orders 1, 2, 3 and 5 are the readout's values; orders beyond what the window tells are clamped.
    void spectrum() {
        // Orders 100 asks for more than the window gives: the reply reports n as 40 and holds 19
        // harmonics.
        TRun r = Cli({"spectrum", fRecord, "--time", "50", "--channel", "IA", "--orders", "100"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        QCOMPARE(o["n"].toInt(), 40);
        const QJsonArray h = o["harmonics"].toArray();
        QCOMPARE(h.size(), 19);
        // measure at the same time gives the readout the spectrum must agree with; the loop picks
        // IA from its channel list.
        const QJsonObject m = Cli({"measure", fRecord, "--time", "50"}).Json();
        QJsonObject ia;
        for (const QJsonValue c : m["channels"].toArray())
            if (c["ch_id"] == "IA") ia = c.toObject();
        // Index is order minus one, so order 5 sits at h[4]; the values are compared exactly, not
        // within a tolerance.
        QCOMPARE(h[0]["value"].toDouble(), ia["rms1"].toDouble());
        QCOMPARE(h[0]["angle"].toDouble(), ia["angle"].toDouble());
        QCOMPARE(h[1]["value"].toDouble(), ia["rms2"].toDouble());
        QCOMPARE(h[2]["value"].toDouble(), ia["rms3"].toDouble());
        QCOMPARE(h[4]["value"].toDouble(), ia["rms5"].toDouble());
        QVERIFY(o["thd"].toDouble() < 1);
        // A count under the clamp is kept as given: orders 4 yields 4 entries.
        QCOMPARE(Cli({"spectrum", fRecord, "--time", "50", "--channel", "IA", "--orders", "4"})
                     .Json()["harmonics"]
                     .toArray()
                     .size(),
                 4);
    }

    // Every sample of the span, the loop's impedance in ohms; k0 from Z1 and Z0.
    void impedance() {
        // Bay 1 and loop AG choose the channels by bay instead of by name.
        const TRun r = Cli(QStringList{"impedance", fRecord, "--bay", "1", "--loop", "AG", "--from", "40",
                                       "--to", "50", "--z1", "12,40", "--z0", "30,120"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        QCOMPARE(o["loop"].toString(), QStringLiteral("AG"));
        // k0 = (Z0 - Z1)/(3·Z1) = (18+80j)/(36+120j) ≈ 0.6529 + 0.0459j, the same pair the "k0
        // given" row of locate passes.
        const std::complex<double> k0 = (std::complex<double>(30, 120) - std::complex<double>(12, 40)) /
                                        (3.0 * std::complex<double>(12, 40));
        QVERIFY(std::fabs(o["k0"][0].toDouble() - k0.real()) < 1e-12);
        QVERIFY(std::fabs(o["k0"][1].toDouble() - k0.imag()) < 1e-12);
        const QJsonArray points = o["points"].toArray();
        // The span 40 to 50 is inclusive at both ends: 21 points, 0.5 apart.
        QCOMPARE(points.size(), 21);
        QCOMPARE(points[0]["time_ms"].toDouble(), 40.0);
        for (const QJsonValue p : points) {
            // Each point must match Z1 per km times 37.5: r = 0.12·37.5 = 4.5 Ω and x = 0.4·37.5 =
            // 15 Ω, within 0.01 Ω.
            QVERIFY(std::fabs(p["r"].toDouble() - 0.12 * 37.5) < 0.01);
            QVERIFY(std::fabs(p["x"].toDouble() - 0.4 * 37.5) < 0.01);
        }
    }

    // Each row is one way of choosing the loop or its data; every row must locate the same fault
    // at 37.5.
    void locate_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("given loop") << QStringList{"--loop", "AG", "--bay", "1"};
        QTest::newRow("the fault type's loop, channels by name") << Six + QStringList{"--in", "3I0"};
        QTest::newRow("pre-fault sample given")
            << QStringList{"--loop", "AG", "--bay", "1", "--prefault", "-30"};
        // The k0 given equals the one Z1 and Z0 yield, so the distance must not change.
        QTest::newRow("k0 given") << QStringList{"--loop", "AG",   "--bay",
                                                 "1",      "--k0", "0.6529051987767585,0.045871559633027525"};
    }
    void locate() {
        QFETCH(QStringList, extra);
        // With length 100, km and percent are both 37.5 for a fault at 37.5.
        const TRun r = Cli(QStringList{"locate", fRecord, "--time", "50"} + Line + extra);
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        QCOMPARE(o.keys(), (QStringList{"index", "k0", "loop", "reactance", "takagi", "time_ms", "z"}));
        QCOMPARE(o["loop"].toString(), QStringLiteral("AG"));
        QVERIFY(std::fabs(o["reactance"]["km"].toDouble() - 37.5) < 0.02);
        QVERIFY(std::fabs(o["reactance"]["percent"].toDouble() - 37.5) < 0.02);
        QVERIFY(std::fabs(o["takagi"]["km"].toDouble() - 37.5) < 0.02);
    }

    // For code 1 rows the message is compared with stderr; for code 2 rows it is empty and not
    // checked.
    void failures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such channel")
            << QStringList{"sequence", "R", "--time", "0", "--ua", "UX"} << 1 << "Нет канала с именем UX";
        QTest::newRow("no such bay") << QStringList{"sequence", "R", "--time", "0", "--bay", "3"} << 1
                                     << "Нет присоединения с номером 3: в записи их 1.";
        QTest::newRow("loop without its channels")
            << QStringList{"impedance", "R", "--loop", "AG", "--from", "0",
                           "--to",      "1", "--ua",   "UA", "--ia",   "IA"}
            << 1 << "Для петли AG не заданы каналы: Ib, Ic";
        QTest::newRow("spectrum of no channel")
            << QStringList{"spectrum", "R", "--time", "0", "--channel", "Q"} << 1 << "Нет канала с именем Q";
        QTest::newRow("no fault type before the fault")
            << QStringList{"locate", "R", "--time", "-50", "--bay", "1"} + Line << 1
            << "Вид повреждения не определён: укажите петлю (--loop).";
        QTest::newRow("no channels") << QStringList{"sequence", "R", "--time", "0"} << 2 << "";
        QTest::newRow("no line length") << QStringList{"locate", "R",   "--time", "50",  "--bay",    "1",
                                                       "--z1",   "1,2", "--z0",   "3,4", "--length", "0"}
                                        << 2 << "";
        QTest::newRow("k0 beside z1")
            << QStringList{"impedance", "R", "--loop", "AB",  "--from", "0",   "--to", "1",
                           "--bay",     "1", "--k0",   "1,0", "--z1",   "1,1", "--z0", "2,2"}
            << 2 << "";
        QTest::newRow("bad loop") << QStringList{"impedance", "R",    "--loop", "AN",    "--from",
                                                 "0",         "--to", "1",      "--bay", "1"}
                                  << 2 << "";
        QTest::newRow("bad side") << QStringList{"sequence", "R", "--time", "0",
                                                 "--bay",    "1", "--side", "both"}
                                  << 2 << "";
        QTest::newRow("bad orders") << QStringList{"spectrum",  "R",  "--time",   "0",
                                                   "--channel", "IA", "--orders", "0"}
                                    << 2 << "";
    }
    void failures() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Index 1 of every row is the record argument; it is set here because fRecord exists only
        // after initTestCase.
        arguments.replace(1, fRecord);
        const TRun r = Cli(arguments);
        QCOMPARE(r.Code, code);
        // On any failure nothing may go to stdout, so scripts never read half a reply.
        QVERIFY(r.Out.isEmpty());
        if (code == 1) QCOMPARE(QString::fromUtf8(r.Err).trimmed(), message);
    }

private:
    QTemporaryDir fDir;
    QString fRecord;
};

QTEST_GUILESS_MAIN(TestCliAnalysis)
#include "tst_cli_analysis.moc"
