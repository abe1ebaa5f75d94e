// The quantities of fault analysis against hand-computed tables: symmetrical components, power, loop
// impedances with k0, the two location methods, the fault type and the harmonic spectrum.

#include "uBayTraces.h"
#include "uHarmonics.h"
#include "uLoops.h"
#include "uOZ_DZCore.h"

#include <QTest>

#include "uTestRegistry.h"

#include <cmath>

Q_DECLARE_METATYPE(TPhasor)

namespace {

const double Pi = 3.14159265358979323846;

TPhasor Polar(double M, double Deg) {
    return std::polar(M, Deg * Pi / 180);
}

bool Near(TPhasor A, TPhasor B, double Tol = 1e-9) {
    return std::abs(A - B) <= Tol * std::max(1.0, std::abs(B));
}

// A bay's phasors: Ua, Ub, Uc, Ia, Ib, Ic and, when given, the residual channel.
TBayPhasors At(TPhasor Ua, TPhasor Ub, TPhasor Uc, TPhasor Ia, TPhasor Ib, TPhasor Ic,
               std::optional<TPhasor> In = std::nullopt) {
    TBayPhasors at;
    const TPhasor x[6] = {Ua, Ub, Uc, Ia, Ib, Ic};
    for (int s = 0; s < 6; ++s) {
        at.Given[static_cast<std::size_t>(s)] = true;
        at.X[static_cast<std::size_t>(s)] = x[s];
    }
    at.Given[bsIn] = In.has_value();
    at.X[bsIn] = In;
    return at;
}

// A channel of Count samples at 1000 Hz (20 a period of 50 Hz) holding Fn(k).
struct TChannel {
    std::vector<std::int32_t> Time;
    TAnalogColumn Column;
};
template <typename F> TChannel Make(std::size_t Count, F Fn) {
    TChannel c;
    std::vector<double> v(Count);
    for (std::size_t k = 0; k < Count; ++k) {
        c.Time.push_back(static_cast<std::int32_t>(k) * 1000);
        v[k] = Fn(static_cast<double>(k));
    }
    c.Column.AssignValues(v.data(), Count);
    return c;
}

} // namespace

class TestQuantities : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void symmetrical_data() {
        QTest::addColumn<TPhasor>("xa");
        QTest::addColumn<TPhasor>("xb");
        QTest::addColumn<TPhasor>("xc");
        QTest::addColumn<TPhasor>("x1");
        QTest::addColumn<TPhasor>("x2");
        QTest::addColumn<TPhasor>("x0");
        const TPhasor u = Polar(100, 30);
        QTest::newRow("balanced") << u << Polar(100, -90) << Polar(100, 150) << u << TPhasor() << TPhasor();
        QTest::newRow("single phase") << u << TPhasor() << TPhasor() << u / 3.0 << u / 3.0 << u / 3.0;
        QTest::newRow("negative sequence")
            << u << Polar(100, 150) << Polar(100, -90) << TPhasor() << u << TPhasor();
        QTest::newRow("zero sequence") << u << u << u << TPhasor() << TPhasor() << u;
        // A phase-to-phase fault's currents: Ib = -Ic, so I1 = -I2 = j·Ib/√3.
        QTest::newRow("phase to phase")
            << TPhasor() << TPhasor(0, -10) << TPhasor(0, 10) << TPhasor(10 / std::sqrt(3.0), 0)
            << TPhasor(-10 / std::sqrt(3.0), 0) << TPhasor();
    }
    void symmetrical() {
        QFETCH(TPhasor, xa);
        QFETCH(TPhasor, xb);
        QFETCH(TPhasor, xc);
        QFETCH(TPhasor, x1);
        QFETCH(TPhasor, x2);
        QFETCH(TPhasor, x0);
        const TSequence s = Symmetrical(xa, xb, xc);
        QVERIFY(Near(s.X1, x1));
        QVERIFY(Near(s.X2, x2));
        QVERIFY(Near(s.X0, x0));
    }

    void sequenceNeedsAllPhases() {
        TBayPhasors at = At(Polar(1, 0), Polar(1, 240), Polar(1, 120), {}, {}, {});
        QVERIFY(Symmetrical(at, bsUa));
        at.X[bsUb].reset();
        QVERIFY(!Symmetrical(at, bsUa));
        QVERIFY(!BayPower(at));
    }

    // S = U·conj(I): 100 V and 10 A lagging by 30° give 866 W and 500 var per phase.
    void power() {
        const TBayPhasors at = At(Polar(100, 0), Polar(100, 240), Polar(100, 120), Polar(10, -30),
                                  Polar(10, 210), Polar(10, 90));
        const auto p = BayPower(at);
        QVERIFY(p);
        for (std::size_t k = 0; k < 3; ++k) {
            QVERIFY(std::fabs((*p)[k].P - 1000 * std::cos(Pi / 6)) < 1e-9);
            QVERIFY(std::fabs((*p)[k].Q - 500) < 1e-9);
            QVERIFY(std::fabs((*p)[k].S - 1000) < 1e-9);
        }
        QVERIFY(std::fabs((*p)[3].P - 3000 * std::cos(Pi / 6)) < 1e-9);
        QVERIFY(std::fabs((*p)[3].Q - 1500) < 1e-9);
        QVERIFY(std::fabs((*p)[3].S - 3000) < 1e-9);
        QVERIFY(std::fabs(*TraceValue(tkP, at, {}) - 3000 * std::cos(Pi / 6)) < 1e-9);
        QVERIFY(std::fabs(*TraceValue(tkQ, at, {}) - 1500) < 1e-9);
    }

    void k0() {
        TLineData line;
        QCOMPARE(K0Of(line), TPhasor());
        line.Z1 = TPhasor(1, 4);
        line.Z0 = TPhasor(3, 12);
        QVERIFY(Near(K0Of(line), TPhasor(2.0 / 3, 0)));
        line.K0 = TPhasor(0.5, 0.1);
        QCOMPARE(K0Of(line), TPhasor(0.5, 0.1));
    }

    // Loop impedances from phasors made for a known Z: every loop of a three-phase set with Z = 2 + 8j
    // between the phases, and an earth loop with the residual current and without it.
    void loops() {
        const TPhasor z(2, 8);
        const TPhasor ia = Polar(1000, -70), ib = Polar(1000, 170), ic = Polar(1000, 50);
        const TBayPhasors sym = At(z * ia, z * ib, z * ic, ia, ib, ic);
        for (TLoop l : {lpAB, lpBC, lpCA, lpAG, lpBG, lpCG}) {
            const auto v = LoopValues(sym, l, TPhasor(0.7, 0.02));
            QVERIFY(v);
            QVERIFY2(Near(*LoopImpedance(*v), z), qPrintable(LoopName(l)));
        }
        // Ua = Z·(Ia + k0·3I0) with 3I0 = 300 A.
        const TPhasor k0(0.6, -0.05), in = Polar(300, -75);
        const TPhasor ia2 = Polar(1200, -80);
        const TPhasor ua = z * (ia2 + k0 * in);
        const TBayPhasors residual = At(ua, {}, {}, ia2, Polar(50, 200), Polar(40, 60), in);
        QVERIFY(Near(*LoopImpedance(*LoopValues(residual, lpAG, k0)), z));
        // Without a residual channel 3I0 is the sum of the phase currents.
        const TPhasor ib2 = Polar(50, 200), ic2 = in - ia2 - ib2;
        const TBayPhasors summed = At(ua, {}, {}, ia2, ib2, ic2);
        QVERIFY(Near(*LoopImpedance(*LoopValues(summed, lpAG, k0)), z));
        QVERIFY(std::fabs(*TraceValue(tkZAG, summed, k0) - std::abs(z)) < 1e-9);
        QVERIFY(std::fabs(*TraceValue(tk3I0, summed, k0) - 300) < 1e-9);
        // A channel without value: no loop; no current: no impedance.
        TBayPhasors gap = summed;
        gap.X[bsIb].reset();
        QVERIFY(!LoopValues(gap, lpAG, k0));
        QVERIFY(!LoopValues(gap, lpAB, k0));
        QVERIFY(LoopValues(gap, lpCA, k0));
        QVERIFY(!LoopImpedance({TPhasor(1, 0), TPhasor(), TPhasor()}));
    }

    // U = m·Z1·Icomp + Rf·ΔI: a bolted fault gives m by both methods; through Rf the reactance method errs
    // by the reactive part of Rf·ΔI/Icomp while Takagi, whose ΔI is the fault current here, does not.
    void location_data() {
        QTest::addColumn<double>("m");
        QTest::addColumn<double>("rf");
        QTest::newRow("bolted at 0.3") << 0.3 << 0.0;
        QTest::newRow("bolted at the far end") << 1.0 << 0.0;
        QTest::newRow("bolted at the relay") << 0.0 << 0.0;
        QTest::newRow("through 5 ohm") << 0.5 << 5.0;
    }
    void location() {
        QFETCH(double, m);
        QFETCH(double, rf);
        const TPhasor z1(4, 40);
        const TPhasor pre = Polar(200, -20), fault = Polar(2000, -80);
        // ΔI in phase with If: the load current is negligible against the fault's, so take If = ΔI.
        const TPhasor delta = fault - pre;
        const TLoopValues during{m * z1 * fault + rf * delta, fault, fault};
        const TLoopValues before{z1 * pre * 3.0, pre, pre};
        const std::optional<double> x = ReactanceDistance(*LoopImpedance(during), z1);
        const std::optional<double> t = TakagiDistance(during, before, z1);
        QVERIFY(x && t);
        QVERIFY2(std::fabs(*t - m) < 1e-9, qPrintable(QString::number(*t)));
        QCOMPARE(std::fabs(*x - m) < 1e-9, rf == 0);
        // A line without reactance and a current that did not change tell nothing.
        QVERIFY(!ReactanceDistance(TPhasor(1, 1), TPhasor(1, 0)));
        QVERIFY(!TakagiDistance(during, during, z1));
    }

    void faultType_data() {
        QTest::addColumn<TPhasor>("ia");
        QTest::addColumn<TPhasor>("ib");
        QTest::addColumn<TPhasor>("ic");
        QTest::addColumn<double>("residual"); // the residual channel's value; 0: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("loop"); // -1: none
        const TPhasor a = Polar(100, 0), b = Polar(100, 240), c = Polar(100, 120);
        QTest::newRow("AG") << Polar(1500, -70) << b << c << 0.0 << "AG" << int(lpAG);
        QTest::newRow("CG") << a << b << Polar(900, 40) << 0.0 << "CG" << int(lpCG);
        QTest::newRow("BC") << a << Polar(1500, 180) << Polar(1500, 0) << 0.0 << "BC" << int(lpBC);
        QTest::newRow("CA") << Polar(1500, 0) << b << Polar(1500, 180) << 0.0 << "CA" << int(lpCA);
        QTest::newRow("BCG") << a << Polar(1500, 200) << Polar(1500, 60) << 0.0 << "BCG" << int(lpBC);
        QTest::newRow("ABC") << Polar(1500, -70) << Polar(1500, 170) << Polar(1500, 50) << 0.0 << "ABC"
                             << int(lpAB);
        // Twice the pre-fault value is not above it.
        QTest::newRow("no rise") << Polar(200, 0) << b << c << 0.0 << "" << -1;
        // One phase without earth current (the residual channel says so) closes no loop; with it, AG.
        QTest::newRow("one phase, no earth") << Polar(1000, 0) << b << c << 50.0 << "" << -1;
        QTest::newRow("one phase, residual channel")
            << Polar(1000, 0) << b << c << 900.0 << "AG" << int(lpAG);
    }
    void faultType() {
        QFETCH(TPhasor, ia);
        QFETCH(TPhasor, ib);
        QFETCH(TPhasor, ic);
        QFETCH(double, residual);
        QFETCH(QString, name);
        QFETCH(int, loop);
        const std::optional<TPhasor> in = residual > 0 ? std::optional(TPhasor(residual, 0)) : std::nullopt;
        const TBayPhasors pre = At({}, {}, {}, Polar(100, 0), Polar(100, 240), Polar(100, 120), in);
        const std::optional<TFaultType> type = FaultTypeAt(At({}, {}, {}, ia, ib, ic, in), pre);
        QCOMPARE(type ? type->Name() : QString(), name);
        QCOMPARE(type && type->Loop() ? int(*type->Loop()) : -1, loop);
    }

    // The characteristic as drawn, ray by ray, and a table's outline hold the points inside them.
    void insideTheCharacteristic_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("inside");
        // Polygon Rпр = 10, Фпр = 60°, Xy = 5: right edge through (10, 0), top X = 5, left R = -5.
        QTest::newRow("polygon, middle") << int(otPoligon) << 5.0 << 2.0 << true;
        QTest::newRow("polygon, behind the origin") << int(otPoligon) << -4.0 << -4.0 << true;
        QTest::newRow("polygon, beyond the right edge") << int(otPoligon) << 10.5 << 0.0 << false;
        QTest::newRow("polygon, above the top") << int(otPoligon) << 0.0 << 5.5 << false;
        QTest::newRow("polygon, left of the left edge") << int(otPoligon) << -5.5 << 0.0 << false;
        QTest::newRow("circle 10, inside") << int(otCircle) << 6.0 << 6.0 << true;
        QTest::newRow("circle 10, outside") << int(otCircle) << 8.0 << -8.0 << false;
        // Ellipse of main axis 10 along 0°, K = 0.5: through the origin and (10, 0).
        QTest::newRow("ellipse, on its axis") << int(otEllipse) << 9.0 << 0.0 << true;
        QTest::newRow("ellipse, behind the origin") << int(otEllipse) << -1.0 << 0.0 << false;
        QTest::newRow("table square") << -1 << 0.5 << 0.5 << true;
        QTest::newRow("outside the table square") << -1 << 1.5 << 0.5 << false;
    }
    void insideTheCharacteristic() {
        QFETCH(int, type);
        QFETCH(double, r);
        QFETCH(double, x);
        std::vector<QPointF> points{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
        if (type >= 0) {
            TOZ_DZParams params;
            params.Type = type;
            params.ZWork = 10;
            params.K = 0.5;
            params.Rpr = 10;
            params.Fpr = 60;
            params.Xy = 5;
            TOZ_DZPoints drawn;
            ApplyOZ_DZ(params, drawn);
            points = drawn.Points;
        }
        QTEST(InsideOutline(points, r, x), "inside");
    }

    // A known harmonic mix: the fundamental 100, order 3 of 30 and order 5 of 40 give THD 50 %; the mean
    // is the offset; 20 samples a period tell orders up to 9, fewer when asked, never more.
    void spectrum() {
        const TChannel ch = Make(200, [](double k) {
            const double t = 2 * Pi * k / 20;
            return 5 + 100 * std::sin(t + 1) + 30 * std::sin(3 * t) + 40 * std::cos(5 * t);
        });
        const TCurrentCalc calc(ch.Time.data(), ch.Column, 50);
        const std::optional<TSpectrum> s = CalcSpectrum(calc, 100);
        QVERIFY(s);
        QCOMPARE(s->N, std::size_t(20));
        QCOMPARE(s->Harmonics.size(), std::size_t(9));
        QVERIFY(std::fabs(s->Dc - 5) < 1e-9);
        QVERIFY(std::fabs(*s->Thd - 50) < 1e-9);
        QVERIFY(std::fabs(s->Harmonics[0].Value - 100 / std::sqrt(2.0)) < 1e-9);
        QVERIFY(std::fabs(s->Harmonics[4].Value - 40 / std::sqrt(2.0)) < 1e-9);
        QVERIFY(std::fabs(s->Harmonics[4].Angle - 90) < 1e-9);
        QVERIFY(s->Harmonics[1].Value < 1e-9);
        QCOMPARE(CalcSpectrum(calc, 100, 3)->Harmonics.size(), std::size_t(3));
        QVERIFY(std::fabs(*CalcSpectrum(calc, 100, 3)->Thd - 30) < 1e-9);
        QCOMPARE(CalcSpectrum(calc, 100, 500)->Harmonics.size(), std::size_t(9));
        QCOMPARE(SpectrumOrders(1000), MaxSpectrumOrder);
        QCOMPARE(SpectrumOrders(101), std::size_t(50));
        QCOMPARE(SpectrumOrders(20), std::size_t(9));
        // No fundamental: no THD.
        const TChannel flat = Make(100, [](double) { return 0.0; });
        const std::optional<TSpectrum> d = CalcSpectrum(TCurrentCalc(flat.Time.data(), flat.Column, 50), 50);
        QVERIFY(d && !d->Thd);
        QCOMPARE(d->Harmonics[0].Angle, NoAngle);
        QVERIFY(!CalcSpectrum(TCurrentCalc(flat.Time.data(), flat.Column, 0), 50));
    }
};

WAVELOOK_REGISTER_TEST(TestQuantities)
#include "tst_core_quantities.moc"
