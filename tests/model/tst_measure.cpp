// The measurement kernel: RMS of harmonics and the fundamental's angle over one nominal period.

#include "uMeasure.h"

#include <QRandomGenerator>
#include <QTest>

#include "uTestRegistry.h"

#include <cmath>
#include <set>

namespace {

// Pairs a time column in microseconds with its values, the two things TCurrentCalc is built from.
struct TChannel {
    std::vector<std::int32_t> Time;
    TAnalogColumn Column;
};

// Samples at StepUs microseconds; Fn(k) gives sample k.
template <typename F> TChannel Make(std::size_t Count, int StepUs, F Fn) {
    TChannel c;
    std::vector<double> v(Count);
    for (std::size_t k = 0; k < Count; ++k) {
        // With StepUs 0 every time is 0; windows and tablesStayFew use that and then write their
        // own times over these.
        c.Time.push_back(static_cast<std::int32_t>(k) * StepUs);
        v[k] = Fn(k);
    }
    c.Column.AssignValues(v.data(), Count);
    return c;
}

const double Pi = 3.14159265358979323846;

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name.
class TestMeasure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sine_data() {
        QTest::addColumn<double>("phase"); // degrees of the sine at the cursor sample
        QTest::addColumn<int>("cursor");
        QTest::addColumn<double>("angle");
        QTest::newRow("phase 30") << 30.0 << 40 << 30.0;
        QTest::newRow("phase 200") << 200.0 << 60 << 200.0;
        QTest::newRow("cosine") << 90.0 << 100 << 90.0;
        QTest::newRow("phase 300") << 300.0 << 20 << 300.0;
        // Near the start the window is the period after the cursor: its end is one period on, same phase.
        QTest::newRow("start of record") << 45.0 << 3 << 45.0;
    }
    void sine() {
        QFETCH(double, phase);
        QFETCH(int, cursor);
        QFETCH(double, angle);
        // 50 Hz at 1000 Hz: 20 samples per period.
        const TChannel ch = Make(200, 1000, [&](std::size_t k) {
            // At k = cursor the sine's argument is phase·π/180, so the angle read at the cursor
            // should equal the phase. For example, cursor 40 and phase 30 put 30° at sample 40.
            return 100 * std::sin(2 * Pi * (static_cast<double>(k) - cursor) / 20 + phase * Pi / 180);
        });
        TCurrentCalc calc(ch.Time.data(), ch.Column, 50);
        std::size_t N, End;
        QVERIFY(calc.Window(static_cast<std::size_t>(cursor), N, End));
        // One nominal period is 20 ms, and at a 1 ms spacing that is 20 samples.
        QCOMPARE(N, std::size_t(20));
        double a = 0;
        const auto v = calc.CalcCurrentValues(static_cast<std::size_t>(cursor), a);
        QVERIFY(v);
        // A pure sine of amplitude 100 has an RMS of 100/√2, about 70.71.
        QVERIFY(std::fabs(v->Current1 - 100 / std::sqrt(2.0)) < 1e-9);
        // The signal is a single sine, so orders 2, 3 and 5 should be zero to rounding.
        QVERIFY(v->Current2 < 1e-9 && v->Current3 < 1e-9 && v->Current5 < 1e-9);
        QVERIFY2(std::fabs(a - angle) < 1e-9, qPrintable(QString::number(a, 'g', 17)));
    }

    void zeros() {
        const TChannel ch = Make(100, 1000, [](std::size_t) { return 0.0; });
        TCurrentCalc calc(ch.Time.data(), ch.Column, 50);
        double a = 0;
        const auto v = calc.CalcCurrentValues(50, a);
        QVERIFY(v);
        QCOMPARE(v->Current1 + v->Current2 + v->Current3 + v->Current5, 0.0);
        // With no fundamental there is no direction to measure, so the angle comes back as NoAngle
        // rather than a number.
        QCOMPARE(a, NoAngle);
    }

    void windows_data() {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QList<int>>("times"); // microseconds
        QTest::addColumn<int>("point");
        QTest::addColumn<int>("N"); // -1: no measurement
        QTest::addColumn<int>("end");
        QList<int> uniform;
        for (int k = 0; k < 50; ++k) uniform << k * 1000;
        QList<int> lastWide = uniform;
        // The last time becomes 48000 + 2000 = 50000 µs, so only the final gap is 2 ms. The
        // expected N of 10 is half of the 20 that the 1 ms spacing gives.
        lastWide.last() = lastWide[48] + 2000;
        QTest::newRow("normal") << 50.0 << uniform << 30 << 20 << 30;
        QTest::newRow("start moves forward") << 50.0 << uniform << 0 << 20 << 20;
        QTest::newRow("last sample spacing") << 50.0 << lastWide << 49 << 10 << 49;
        QTest::newRow("too short") << 50.0 << uniform << 29 + 1 - 1 << 20 << 29;
        // At 20 Hz a period is 50 ms, but the 50 samples span only 49 ms, so no window fits.
        QTest::newRow("window past the end") << 20.0 << uniform << 10 << -1 << 0;
        QTest::newRow("no frequency") << 0.0 << uniform << 30 << -1 << 0;
        QTest::newRow("equal times") << 50.0 << QList<int>{0, 1000, 1000, 2000} << 1 << -1 << 0;
        // At 500 Hz a period is 2 ms, shorter than the 5 ms spacing, so it holds no whole sample.
        QTest::newRow("N = 0") << 500.0 << QList<int>{0, 5000, 10000, 15000} << 1 << -1 << 0;
        QTest::newRow("single sample") << 50.0 << QList<int>{0} << 0 << -1 << 0;
    }
    void windows() {
        QFETCH(double, frequency);
        QFETCH(QList<int>, times);
        QFETCH(int, point);
        QFETCH(int, N);
        QFETCH(int, end);
        TChannel ch =
            Make(static_cast<std::size_t>(times.size()), 0, [](std::size_t k) { return double(k % 7); });
        for (qsizetype k = 0; k < times.size(); ++k) ch.Time[static_cast<std::size_t>(k)] = times[k];
        TCurrentCalc calc(ch.Time.data(), ch.Column, frequency);
        std::size_t n = 0, e = 0;
        const bool ok = calc.Window(static_cast<std::size_t>(point), n, e);
        double a = 0;
        // Whether a measurement exists must match whether Window found a window.
        QCOMPARE(calc.CalcCurrentValues(static_cast<std::size_t>(point), a).has_value(), ok);
        if (N < 0) {
            QVERIFY(!ok);
            return;
        }
        QVERIFY(ok);
        QCOMPARE(int(n), N);
        QCOMPARE(int(e), end);
    }

    void slidingAgreesWithDirectSums() {
        // Random data with a change of sample spacing (the window length changes there), checked for
        // every sample and every series.
        QRandomGenerator rng(11);
        const std::size_t count = 6000;
        TChannel ch = Make(count, 100, [&](std::size_t k) {
            return 5000 * std::sin(static_cast<double>(k) / 31.0) + rng.bounded(2000.0) - 1000;
        });
        for (std::size_t k = 3000; k < count; ++k)
            ch.Time[k] = ch.Time[2999] + static_cast<std::int32_t>(k - 2999) * 125;
        double largest = 0;
        // The tolerance is relative to the largest magnitude, which is up to about 6000 here.
        for (std::size_t k = 0; k < count; ++k) largest = std::max(largest, std::fabs(ch.Column.Value(k)));
        TCurrentCalc calc(ch.Time.data(), ch.Column, 50);
        std::vector<double> s[5];
        double* out[5];
        // out[0..3] receive orders 1, 2, 3 and 5, and out[4] receives the angle.
        for (int k = 0; k < 5; ++k) s[k].resize(count), out[k] = s[k].data();
        calc.FillSeries(0, count, out);
        double worst = 0;
        std::size_t measured = 0;
        for (std::size_t p = 0; p < count; ++p) {
            double a;
            const auto v = calc.CalcCurrentValues(p, a);
            if (!v) {
                // Where no window exists, FillSeries leaves NaN in all five series.
                for (int k = 0; k < 5; ++k) QVERIFY(std::isnan(s[k][p]));
                continue;
            }
            ++measured;
            const double d[4] = {v->Current1 - s[0][p], v->Current2 - s[1][p], v->Current3 - s[2][p],
                                 v->Current5 - s[3][p]};
            for (double x : d) worst = std::max(worst, std::fabs(x));
            QVERIFY(std::fabs(a - s[4][p]) < 1e-6);
        }
        // Samples without a measurement must stay under 200, one period at the 100 µs spacing.
        QVERIFY(measured > count - 200);
        QVERIFY2(worst <= 1e-9 * largest, qPrintable(QString::number(worst / largest)));
        // The fundamental's parts alone, slid the same way.
        std::vector<double> a(count), b(count);
        // FillFundamental gives the fundamental's two parts. Their hypotenuse divided by √2 must
        // equal the RMS series wherever it is defined.
        calc.FillFundamental(0, count, a.data(), b.data());
        for (std::size_t p = 0; p < count; ++p) {
            QCOMPARE(std::isnan(a[p]), std::isnan(s[0][p]));
            if (!std::isnan(a[p]))
                QVERIFY(std::fabs(std::hypot(a[p], b[p]) / std::sqrt(2.0) - s[0][p]) <= 1e-9 * largest);
        }
    }

    // The fundamental alone and the spectrum take the readout's sums: the shared orders agree to the bit,
    // the other orders and the mean are those of a known mix.
    void spectrumSharesTheReadoutSums() {
        QRandomGenerator rng(5);
        // 50 Hz at 2000 Hz: 40 samples per period; dc 7, order 4 of 30 at 60°, order 7 of 20, noise.
        const TChannel ch = Make(400, 500, [&](std::size_t k) {
            const double t = 2 * Pi * static_cast<double>(k) / 40;
            // The noise from bounded(1.0) lies in [0, 1) with a mean of 0.5, so the mean checked
            // below is 7.5 and not 7.
            return 7 + 100 * std::sin(t + 0.3) + 30 * std::sin(4 * t + Pi / 3) + 20 * std::cos(7 * t) +
                   rng.bounded(1.0);
        });
        TCurrentCalc calc(ch.Time.data(), ch.Column, 50);
        // The positions are the first sample, the last of the first period, the first of the
        // second, one inside the record, and the last sample.
        for (std::size_t p :
             {std::size_t(0), std::size_t(39), std::size_t(40), std::size_t(217), std::size_t(399)}) {
            double angle = 0, angle1 = 0, dc = 0;
            const auto v = calc.CalcCurrentValues(p, angle);
            const auto one = calc.CalcCurrent1(p, angle1);
            // The 19 orders are indexed from 0, so (*h)[i] is order i + 1.
            const auto h = calc.CalcHarmonics(p, 19, dc);
            QVERIFY(v && one && h && h->size() == 19);
            QCOMPARE(*one, v->Current1);
            QCOMPARE(angle1, angle);
            QCOMPARE((*h)[0].Value, v->Current1);
            QCOMPARE((*h)[0].Angle, angle);
            // (*h)[1], (*h)[2] and (*h)[4] are orders 2, 3 and 5, the same sums as the readout's
            // Current2, Current3 and Current5.
            QCOMPARE((*h)[1].Value, v->Current2);
            QCOMPARE((*h)[2].Value, v->Current3);
            QCOMPARE((*h)[4].Value, v->Current5);
            QVERIFY(std::fabs(dc - 7.5) < 0.2);
            // Order 4 has amplitude 30, so its RMS is about 21.21. Order 7 has amplitude 20, so
            // its RMS is about 14.14.
            QVERIFY(std::fabs((*h)[3].Value - 30 / std::sqrt(2.0)) < 0.1);
            QVERIFY(std::fabs((*h)[6].Value - 20 / std::sqrt(2.0)) < 0.1);
            // Order 11 is not in the mix, so only noise may show there.
            QVERIFY((*h)[10].Value < 0.3);
        }
        // No window, no values.
        const TChannel shortOne = Make(30, 500, [](std::size_t) { return 1.0; });
        // The 30 samples at 500 µs span 14.5 ms, less than the 20 ms period, so there is no window
        // at any cursor.
        TCurrentCalc none(shortOne.Time.data(), shortOne.Column, 50);
        double angle = 0, dc = 0;
        QVERIFY(!none.CalcCurrent1(5, angle));
        QVERIFY(!none.CalcHarmonics(5, 3, dc));
    }

    void tablesStayFew() {
        // A low nominal frequency and a sample spacing that varies give a new window length, with tables of
        // its own, at many cursor positions; the kernel keeps only the few it used last.
        const std::size_t count = 6000;
        TChannel ch =
            Make(count, 0, [](std::size_t k) { return 100 * std::sin(static_cast<double>(k) / 40); });
        for (std::size_t k = 1; k < count; ++k)
            ch.Time[k] = ch.Time[k - 1] + 1000 + static_cast<std::int32_t>(k % 50);
        // At 1 Hz a period is one second. With gaps of 1000 to 1049 µs, that is roughly 950 to
        // 1000 samples, and the count shifts from one cursor to the next.
        TCurrentCalc calc(ch.Time.data(), ch.Column, 1.0);
        std::set<std::size_t> lengths;
        for (std::size_t p = 2000; p < 2100; ++p) {
            std::size_t N, End;
            QVERIFY(calc.Window(p, N, End));
            lengths.insert(N);
            double a, fresh;
            const auto v = calc.CalcCurrentValues(p, a);
            // The bound must hold after every call, not only at the end.
            QVERIFY(calc.CachedTables() <= TCurrentCalc::MaxTables);
            // Results do not depend on what the cache still holds.
            const auto w = TCurrentCalc(ch.Time.data(), ch.Column, 1.0).CalcCurrentValues(p, fresh);
            QVERIFY(v && w);
            QCOMPARE(v->Current1, w->Current1);
            QCOMPARE(a, fresh);
        }
        // More than three times MaxTables distinct lengths were seen, so the cache must have
        // dropped tables along the way.
        QVERIFY(lengths.size() > 3 * TCurrentCalc::MaxTables);
        QCOMPARE(calc.CachedTables(), TCurrentCalc::MaxTables);
    }

    void wholeSeriesOfAStore() {
        TSampleStore store;
        const std::size_t rows = 150000; // more than one work segment
        store.Time = TColumnBuffer<std::int32_t>(rows);
        // A 100 µs spacing and a sine period of 200 samples give 20 ms, exactly one 50 Hz period.
        // Channel c has amplitude (c + 1)·100, so channel 1 should read 200/√2.
        for (std::size_t k = 0; k < rows; ++k) store.Time[k] = static_cast<std::int32_t>(k) * 100;
        std::vector<double> v(rows);
        for (int c = 0; c < 2; ++c) {
            for (std::size_t k = 0; k < rows; ++k)
                v[k] = (c + 1) * 100 * std::sin(2 * Pi * static_cast<double>(k) / 200);
            store.Analog.emplace_back();
            store.Analog.back().AssignValues(v.data(), rows);
        }
        std::vector<TMeasureSeries> series;
        // Only channel 1 is requested, and only its fundamental and angle, so every other series
        // stays empty.
        ComputeMeasureSeries(store, 50, {1}, mkCurrent1 | mkAngle, series);
        QCOMPARE(series.size(), std::size_t(2));
        QVERIFY(series[0].SCurrent1.empty());
        QCOMPARE(series[1].SCurrent1.size(), rows);
        QVERIFY(series[1].SCurrent2.empty());
        for (std::size_t k : {std::size_t(0), std::size_t(65536), std::size_t(rows - 1)})
            QVERIFY(std::fabs(series[1].SCurrent1[k] - 200 / std::sqrt(2.0)) < 1e-9);
        // A cancelled computation leaves nothing half-filled.
        std::vector<TMeasureSeries> cancelled;
        // The progress callback returns false at once, which cancels the computation.
        ComputeMeasureSeries(
            store, 50, {0, 1}, mkAll, cancelled, [] { return false; }, 1);
        for (const TMeasureSeries& s : cancelled) QVERIFY(s.SCurrent1.empty() || s.SCurrent1.size() == rows);
    }
};

WAVELOOK_REGISTER_TEST(TestMeasure)

#include "tst_measure.moc"
