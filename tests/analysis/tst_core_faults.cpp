// Fault records of a line model (wavelook-gen fault): a bolted fault at d km gives d by both methods and
// its type; the record's fault as batch work tells it; traces and trajectories agree with the phasors.

#include "uBayTraces.h"
#include "uIniFile.h"
#include "uLoops.h"
#include "uRecord.h"
#include "uTamplate.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "uTestRegistry.h"

#include <cmath>

namespace {

// Ohms per km of the generator's default line, 100 km long.
const TPhasor Z1km(0.12, 0.4), Z0km(0.3, 1.2);

struct TRecord {
    TCfgFile Cfg;
    TSampleStore Store;
    QString Base;
};

// Writes a fault record with the generator's options and reads it.
bool MakeRecord(const QTemporaryDir& Dir, const QString& Name, const QStringList& Options, TRecord& Record) {
    QProcess gen;
    gen.start(QStringLiteral(WAVELOOK_GEN),
              QStringList{QStringLiteral("fault"), Dir.path(), QStringLiteral("--name"), Name} + Options);
    if (!gen.waitForFinished(30000) || gen.exitCode() != 0) return false;
    Record.Base = Dir.filePath(Name);
    ReadRecord(Record.Base + QStringLiteral(".cfg"), TLoadOptions(), true, Record.Cfg, Record.Store);
    return true;
}

TBay LineBay(const TCfgFile& Cfg) {
    TBay bay = FindBays(Cfg).at(0);
    bay.Line.Length = 100;
    bay.Line.Z1 = Z1km * 100.0;
    bay.Line.Z0 = Z0km * 100.0;
    return bay;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(fDir.isValid()); }

    void boltedFault_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("rate");
        QTest::newRow("AG at 37.5 km") << "AG" << 37.5 << 2000;
        QTest::newRow("BG at 80 km, 4 kHz") << "BG" << 80.0 << 4000;
        QTest::newRow("CG at 5 km") << "CG" << 5.0 << 2000;
        QTest::newRow("AB at 62 km") << "AB" << 62.0 << 2000;
        QTest::newRow("BC at 99 km, 1 kHz") << "BC" << 99.0 << 1000;
        QTest::newRow("CAG at 45 km") << "CAG" << 45.0 << 2000;
        QTest::newRow("ABC at 20 km") << "ABC" << 20.0 << 2000;
    }
    void boltedFault() {
        QFETCH(QString, type);
        QFETCH(double, distance);
        QFETCH(int, rate);
        TRecord rec;
        QVERIFY(MakeRecord(fDir, QStringLiteral("f") + QString::number(fCount++),
                           {QStringLiteral("--type"), type, QStringLiteral("--distance"),
                            QString::number(distance), QStringLiteral("--rate"), QString::number(rate)},
                           rec));
        const TBay bay = LineBay(rec.Cfg);
        const TBayReader reader(rec.Cfg, rec.Store, bay, TSide::Recorded);
        // The fault starts at the trigger, 100 ms in; a period later the window holds only the fault.
        const std::optional<std::size_t> pre = PreFaultSample(reader);
        QVERIFY(pre);
        QVERIFY(rec.Store.Time[*pre] < 0);
        const std::size_t p = static_cast<std::size_t>(rate) * 15 / 100; // 50 ms into the fault
        const TBayPhasors at = reader.At(p);
        const std::optional<TFaultType> faultType = FaultTypeAt(at, reader.At(*pre));
        QVERIFY(faultType);
        QCOMPARE(faultType->Name(), type == u"CAG" ? QStringLiteral("CAG") : type);
        const TLoop loop = *faultType->Loop();
        const TPhasor k0 = K0Of(bay.Line);
        const auto values = LoopValues(at, loop, k0);
        QVERIFY(values);
        const std::optional<double> x = ReactanceDistance(*LoopImpedance(*values), *bay.Line.Z1);
        const std::optional<double> t =
            TakagiDistance(*values, *LoopValues(reader.At(*pre), loop, k0), *bay.Line.Z1);
        QVERIFY(x && t);
        // The record holds 16-bit samples: a few metres are all the rounding leaves.
        QVERIFY2(std::fabs(*x * 100 - distance) < 0.02, qPrintable(QString::number(*x * 100)));
        QVERIFY2(std::fabs(*t * 100 - distance) < 0.02, qPrintable(QString::number(*t * 100)));
        QVERIFY(std::abs(*LoopImpedance(*values) - Z1km * distance) < 0.01);
    }

    // The one call batch work makes: the bay with line data from the template, the fault found by itself.
    void recordFault() {
        TRecord rec;
        QVERIFY(MakeRecord(fDir, QStringLiteral("batch"),
                           {QStringLiteral("--type"), QStringLiteral("BCG"), QStringLiteral("--distance"),
                            QStringLiteral("71.25")},
                           rec));
        // Without line data: the type in the first bay with currents, no distance.
        const TFaultReport typeOnly = RecordFault(rec.Cfg, rec.Store, rec.Base);
        QVERIFY(!typeOnly.Bay.isEmpty());
        QCOMPARE(typeOnly.Type, QStringLiteral("BCG"));
        QVERIFY(typeOnly.Loop == lpBC);
        QVERIFY(!typeOnly.Z && !typeOnly.ReactanceKm && !typeOnly.TakagiKm);
        QVERIFY(RecordFault(rec.Cfg, rec.Store, std::vector<TBay>{}).Bay.isEmpty());
        std::vector<TBay> bays = FindBays(rec.Cfg);
        bays.insert(bays.begin(), TBay{QStringLiteral("Пустое"), {}, {}, TSide::Recorded, {}});
        bays.push_back(LineBay(rec.Cfg));
        bays.back().Name = QStringLiteral("Л-71");
        {
            TIniFile ini(TamplateFileName(rec.Base), true);
            SaveBays(ini, rec.Cfg, bays);
        }
        const TFaultReport report = RecordFault(rec.Cfg, rec.Store, rec.Base);
        QCOMPARE(report.Bay, QStringLiteral("Л-71"));
        QVERIFY(report.Found);
        QCOMPARE(report.Type, QStringLiteral("BCG"));
        QVERIFY(report.Loop == lpBC);
        // One period after the pickup, which comes within the first period of the fault.
        QVERIFY(report.TimeMs > 20 && report.TimeMs <= 40);
        QVERIFY(rec.Store.Time[report.PreFault] < 0);
        QVERIFY(std::fabs(*report.ReactanceKm - 71.25) < 0.02);
        QVERIFY(std::fabs(*report.TakagiKm - 71.25) < 0.02);
        QVERIFY(std::fabs(*report.TakagiPercent - 71.25) < 0.02);
    }

    // Every trace at every sample is what the phasors at that sample give.
    void tracesAgreeWithThePhasors() {
        TRecord rec;
        QVERIFY(MakeRecord(fDir, QStringLiteral("traces"),
                           {QStringLiteral("--type"), QStringLiteral("AG"), QStringLiteral("--distance"),
                            QStringLiteral("30"), QStringLiteral("--rf"), QStringLiteral("3")},
                           rec));
        const TBay bay = LineBay(rec.Cfg);
        const TBayReader reader(rec.Cfg, rec.Store, bay, TSide::Primary);
        std::vector<TTraceKind> kinds;
        for (int k = 0; k < TraceKindCount; ++k) {
            QVERIFY(TraceAvailable(bay, static_cast<TTraceKind>(k)));
            kinds.push_back(static_cast<TTraceKind>(k));
        }
        std::vector<TColumnBuffer<double>> out;
        QVERIFY(ComputeBayTraces(reader, kinds, K0Of(bay.Line), out, {}, nullptr, 2));
        QCOMPARE(out.size(), kinds.size());
        for (std::size_t p = 0; p < reader.Rows(); p += 7)
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                const std::optional<double> v = TraceValue(kinds[k], reader.At(p), K0Of(bay.Line));
                QVERIFY(v.has_value() != std::isnan(out[k][p]));
                if (v)
                    QVERIFY2(std::fabs(*v - out[k][p]) <= 1e-9 * std::max(1.0, std::fabs(*v)),
                             qPrintable(TraceKey(kinds[k])));
            }
        // Primary side: the voltages of 110 kV with the 110000/100 ratio are in volts of the primary.
        QVERIFY(std::fabs(out[tkU1][10] / (110e3 / std::sqrt(3.0)) - 1) < 0.1);
        std::atomic<bool> cancel{true};
        QVERIFY(!ComputeBayTraces(reader, kinds, {}, out, {}, &cancel));
    }

    // A trajectory every sample and one thinned to a few points: the same impedances where they meet, a dot
    // a period, and the entry into a circle round the fault's impedance within a period of the inception.
    void trajectory() {
        TRecord rec;
        QVERIFY(MakeRecord(fDir, QStringLiteral("trajectory"),
                           {QStringLiteral("--distance"), QStringLiteral("50")}, rec));
        const TBay bay = LineBay(rec.Cfg);
        const TBayReader reader(rec.Cfg, rec.Store, bay, TSide::Recorded);
        const TPhasor k0 = K0Of(bay.Line);
        const auto all = LoopTrajectory(reader, lpAG, k0, 0, reader.Rows() - 1);
        QCOMPARE(all.size(), reader.Rows());
        int dots = 0;
        for (const auto& p : all) dots += p.Dot;
        QCOMPARE(dots, 15); // 300 ms at 50 Hz
        const auto few = LoopTrajectory(reader, lpAG, k0, 100, 500, 50);
        QVERIFY(few.size() <= 51 && few.size() > 40);
        QCOMPARE(few.back().Index, std::size_t(500));
        for (const auto& p : few) {
            QCOMPARE(p.Z.has_value(), all[p.Index].Z.has_value());
            if (p.Z) QVERIFY(std::abs(*p.Z - *all[p.Index].Z) < 1e-9 * std::abs(*p.Z));
        }
        const double r = std::abs(Z1km * 50.0) * 1.05;
        const auto entry = FirstEntry(all, [r](double R, double X) { return std::hypot(R, X) <= r; });
        QVERIFY(entry);
        const double t = rec.Store.Time[all[*entry].Index] / 1000.0;
        QVERIFY2(t > 0 && t <= 20, qPrintable(QString::number(t)));
        QVERIFY(!FirstEntry(all, [](double, double) { return false; }));
    }

private:
    QTemporaryDir fDir;
    int fCount = 0;
};

WAVELOOK_REGISTER_TEST(TestFaults)
#include "tst_core_faults.moc"
