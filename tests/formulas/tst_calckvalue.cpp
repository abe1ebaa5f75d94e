// The names a formula may use (the resolver's table and its boxes) and the evaluation of a computed chart:
// range check and gaps, the measurement series, the angle formula, failures and their boxes.

#include "uTamplate.h"
#include "uTestRegistry.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Quiet NaN, written into a source's RMS series after it is added so that one sample is undefined.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Source charts built from given values: S, D (first-harmonic RMS) and ANGLE series of equal length.
struct TSources {
    // Shared time axis with one entry per sample at steps of 1000, grown to the longest source
    // added so far.
    std::vector<std::int32_t> Time;
    // Owns each source's column; the chart is given a reference to it, and the unique_ptr keeps
    // that object at one address for the fixture's life.
    std::vector<std::unique_ptr<TAnalogColumn>> Columns;
    // Per-source D and ANGLE series. Each chart gets pointers into these vectors, so an element
    // edited later changes what a formula reads, as rangeCheckMakesGaps relies on.
    std::vector<std::vector<double>> Current1, Angle;
    // One chart per Add call, in order: the first Add is source 1 (S1, D1, ANGLE1), the second is
    // source 2.
    TAChartAr Ar;

    // Appends one source whose S, D and ANGLE series all have the length of S; D and A are moved
    // into the fixture.
    void Add(const std::vector<double>& S, std::vector<double> D, std::vector<double> A) {
        // Extends the time axis only when S is longer; a shorter source reuses the existing
        // prefix.
        if (Time.size() < S.size())
            for (std::size_t i = Time.size(); i < S.size(); ++i)
                Time.push_back(static_cast<std::int32_t>(i * 1000));
        auto column = std::make_unique<TAnalogColumn>(1.0, 0.0, -99999, 99999);
        column->AssignValues(S.data(), S.size());
        Current1.push_back(std::move(D));
        Angle.push_back(std::move(A));
        // Built after the moves, so the pointers refer to the stored vectors rather than to the
        // parameters.
        Ar.push_back(std::make_shared<TSourceChart>(Time.data(), *column, 50.0, Current1.back().data(),
                                                    Angle.back().data()));
        // Moved into Columns last; the chart already received the reference while the local
        // pointer owned the column.
        Columns.push_back(std::move(column));
    }
};

// Five samples in two sources.
TSources& Fixture() {
    // Built once and shared by every test that calls Fixture(); tests that change sources work on
    // a copy of Ar.
    static TSources s;
    if (s.Ar.empty()) {
        // Room for eight sources, so the outer vectors do not reallocate while sources are added.
        s.Current1.reserve(8);
        s.Angle.reserve(8);
        // Source 1: at sample 2, S1 is 30, D1 is 1 and ANGLE1 is 180.
        s.Add({10, 20, 30, 40, 50}, {0.1, 0.5, 1, 2, 4}, {0, 90, 180, 270, 65535});
        // Source 2 has constant D and small angles, so ANGLE1 + ANGLE2 at sample 1 is 90 + 6 = 96.
        s.Add({1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {5, 6, 7, 8, 9});
    }
    return s;
}

// The value at sample Index, or "box: " and the box's text, or "failed" for any other failure.
QString Resolve(const TAChartAr& Sources, const QString& Formula, int Index, double& Value) {
    TFormulaProgram program;
    program.OnGetValue = [&Sources](TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& V,
                                    TFormulaArgs Args, bool& Done) {
        // CalckValue resolves each name the program cannot resolve itself, against the given
        // sources.
        TTamplate::CalckValue(Sources, Sender, Identifier, V, Args, Done);
    };
    // The sample index travels in Tag, which is why the Sender is passed on to CalckValue; Index 2
    // makes S1 yield 30.
    program.Tag = Index;
    try {
        program.SetSource(TFormulaProgram::ProgramText(Formula));
        Value = program.RunReal();
    } catch (const EFormulaBox& e) {
        return QStringLiteral("box: ") + e.Text();
    } catch (const Exception&) {
        return QStringLiteral("failed");
    }
    // An empty result means success, and Value then holds the formula's value.
    return QString();
}

// A record of Rows samples in memory with one or more channels, and the new view for a computed chart.
struct TChartFixture {
    TSources Sources;
    TComputedChart Chart;
    // Messages accumulate across Calc calls; clear them between calls when each call must be
    // checked alone.
    std::vector<TChartMessage> Messages;
    TAnalog Analog;

    TChartFixture() {
        Analog.ch_id = QStringLiteral("F");
        // Bounds of ±1000 for the range check of every computed point.
        Analog.min = -1000;
        Analog.max = 1000;
        // Matches the 50.0 given to every source chart.
        Chart.Frequency = 50;
    }
    // Evaluates Value, and the optional Angle formula, over all samples of the shared time axis,
    // filling Chart and Messages.
    bool Calc(const QString& Value, const QString& Angle = QString(), int Threads = 0) {
        TFormulaProgram program;
        // Taken at call time, so every source added before Calc is visible to the formula.
        const TAChartAr& ar = Sources.Ar;
        program.OnGetValue = [&ar](TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& V,
                                   TFormulaArgs Args, bool& Done) {
            TTamplate::CalckValue(ar, Sender, Identifier, V, Args, Done);
        };
        TEvalControl control;
        // Passed through unchanged; parallelEqualsOneThread compares 1 with 4.
        control.Threads = Threads;
        // Returns false when the chart is not made; Chart and Messages then hold what the
        // evaluation left.
        return TTamplate::CalcNewChart(Chart, Analog, program, Value, Angle,
                                       {Sources.Time.data(), Sources.Time.size()}, Messages, control);
    }
    QStringList Texts() const {
        // Only the message texts, in order, for comparison with expected lists.
        QStringList t;
        for (const TChartMessage& m : Messages) t.append(m.Text);
        return t;
    }
};

// A 50 Hz sine sampled 20 times a period, with its exact RMS and angle series from the kernel.
std::vector<double> SineValues(std::size_t Rows, double Amplitude, double Phase = 0) {
    std::vector<double> v(Rows);
    for (std::size_t i = 0; i < Rows; ++i)
        v[i] = Amplitude * std::sin((static_cast<double>(i) * 18 + Phase) * M_PI / 180);
    return v;
}

} // namespace

class TestCalckValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a formula, a sample index, and either the expected value with an empty
    // outcome or the expected box text or "failed".
    void names_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("outcome");
        // Argument-count boxes; the Left and Right ones also cover a string offset or a numeric
        // name.
        const QString sqrtCount = "box: Функция Sqrt может принимать только одно значение.";
        const QString leftCount = "box: Функция Left может принимать только два значения.";
        const QString rightCount = "box: Функция Right может принимать только два значения.";
        const QString leftParam = "box: Не допустимое значение параметра функции Left.";
        QTest::newRow("S1") << "S1" << 2 << 30.0 << "";
        QTest::newRow("lower case") << "s2 + d1" << 1 << 2.5 << "";
        // Arguments after S2 are accepted and have no effect on the result, S2 at sample 3.
        QTest::newRow("arguments of S ignored") << "S2(7, 'x')" << 3 << 4.0 << "";
        QTest::newRow("ANGLE") << "Angle1 + ANGLE2" << 1 << 96.0 << "";
        QTest::newRow("SQRT") << "Sqrt(D1 * 16)" << 3 << std::sqrt(32.0) << "";
        QTest::newRow("sqrt and SQRT") << "sqrt(d1) - SQRT(D1)" << 2 << 0.0 << "";
        QTest::newRow("SQRT of a negative")
            << "Sqrt(-1)" << 0 << 0.0 << "box: Нельзя взять корень из отрицательного числа.";
        QTest::newRow("SQRT two arguments") << "Sqrt(1, 2)" << 0 << 0.0 << sqrtCount;
        QTest::newRow("SQRT of a string") << "Sqrt('4')" << 0 << 0.0 << sqrtCount;
        QTest::newRow("ABS") << "Abs(-S1)" << 0 << 10.0 << "";
        QTest::newRow("ABS no argument")
            << "Abs" << 0 << 0.0 << "box: Функция ABS может принимать только одно значение.";
        // Index 0 minus offset 1 would be -1; LEFT stops at the first sample and gives S1[0] = 10.
        QTest::newRow("LEFT at the first sample") << "Left('S1', 1)" << 0 << 10.0 << "";
        QTest::newRow("LEFT") << "Left('S1', 1)" << 3 << 30.0 << "";
        // The target index is rounded half to even: 3 - 2.5 = 0.5 becomes 0 (S1 = 10), while 3 -
        // 1.5 = 1.5 becomes 2 (S1 = 30).
        QTest::newRow("LEFT rounds halves to even, down") << "Left('S1', 2.5)" << 3 << 10.0 << "";
        QTest::newRow("LEFT rounds halves to even, up") << "Left('S1', 1.5)" << 3 << 30.0 << "";
        QTest::newRow("LEFT of D") << "Left('D1', 2)" << 4 << 1.0 << "";
        // A negative offset adds: 1 - (-1) = 2, so the result is S2[2] = 3.
        QTest::newRow("LEFT negative offset moves right") << "Left('S2', -1)" << 1 << 3.0 << "";
        // 4 - (-1) = 5 lies past the last sample, and LEFT holds only at the start.
        QTest::newRow("LEFT past the end is not clamped") << "Left('S1', -1)" << 4 << 0.0 << "failed";
        // 4 + 5 = 9 is held at the last sample, giving S1[4] = 50.
        QTest::newRow("RIGHT at the last sample") << "Right('S1', 5)" << 4 << 50.0 << "";
        QTest::newRow("RIGHT of D") << "Right('D1', 1)" << 0 << 0.5 << "";
        // 1 + (-2) = -1 lies before the start, and RIGHT holds only at the end.
        QTest::newRow("RIGHT before the start is not clamped") << "Right('S1', -2)" << 1 << 0.0 << "failed";
        // The quoted name must be an upper-case S or D of an existing source.
        QTest::newRow("LEFT name in lower case") << "Left('s1', 1)" << 0 << 0.0 << leftParam;
        QTest::newRow("LEFT of an angle") << "Left('ANGLE1', 1)" << 0 << 0.0 << leftParam;
        QTest::newRow("RIGHT of S6") << "Right('S6', 1)" << 0 << 0.0
                                     << "box: Не допустимое значение параметра функции Right.";
        QTest::newRow("LEFT one argument") << "Left('S1')" << 0 << 0.0 << leftCount;
        QTest::newRow("LEFT offset a string") << "Left('S1', '1')" << 0 << 0.0 << leftCount;
        QTest::newRow("RIGHT name a number") << "Right(1, 1)" << 0 << 0.0 << rightCount;
        // D1 = 0.1 is below 0.5, so the fourth argument 0 is returned; at sample 1, D1 = 0.5
        // passes and 20 / 0.5 = 40.
        QTest::newRow("DIVNOTNULL below the threshold") << "DivNotNull(S1, D1, 0.5, 0)" << 0 << 0.0 << "";
        QTest::newRow("DIVNOTNULL at the threshold") << "DivNotNull(S1, D1, 0.5, 0)" << 1 << 40.0 << "";
        // The threshold compares the signed divisor: -2 is below 0.5, so the default 7 is
        // returned.
        QTest::newRow("DIVNOTNULL negative divisor") << "DivNotNull(10, -2, 0.5, 7)" << 0 << 7.0 << "";
        QTest::newRow("DIVNOTNULL three arguments")
            << "DivNotNull(1, 2, 3)" << 0 << 0.0
            << "box: Функция DivNotNull может принимать только четыре значения.";
        // A threshold of -1 lets the zero divisor through, and the division fails without a box.
        QTest::newRow("DIVNOTNULL by zero") << "DivNotNull(1, 0, -1, 0)" << 0 << 0.0 << "failed";
        QTest::newRow("source 3 of two") << "S3" << 0 << 0.0 << "failed";
        QTest::newRow("unknown name") << "S1 + Foo" << 0 << 0.0 << "failed";
        // ZF takes eleven numeric arguments and Angle_ZF nine; another count or a string fails
        // without a box.
        QTest::newRow("ZF with nine arguments")
            << "ZF(D1, D2, ANGLE2, D2, ANGLE2, D2, ANGLE2, 0.5, 0.1)" << 0 << 0.0 << "failed";
        QTest::newRow("ANGLE_ZF with eleven arguments")
            << "Angle_ZF(1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1)" << 0 << 0.0 << "failed";
        QTest::newRow("ZF with a string") << "ZF('1', 1, 0, 0, 0, 0, 0, 1, 0, 1, 1)" << 0 << 0.0 << "failed";
    }
    void names() {
        QFETCH(QString, formula);
        QFETCH(int, index);
        QFETCH(double, value);
        QFETCH(QString, outcome);
        double v = 0;
        QCOMPARE(Resolve(Fixture().Ar, formula, index, v), outcome);
        // The value is checked only when the formula succeeded.
        if (outcome.isEmpty()) QCOMPARE(v, value);
    }

    void emptySlotFails() {
        // A copy of the shared pointers, so clearing a slot leaves the shared fixture intact for
        // the other tests.
        TAChartAr ar = Fixture().Ar;
        ar[1] = nullptr;
        double v = 0;
        QCOMPARE(Resolve(ar, "S1", 0, v), QString());
        // A null slot counts as a missing source and fails without a box.
        QCOMPARE(Resolve(ar, "S2", 0, v), QString("failed"));
        // RIGHT clamps at source 1's last sample: without source 1 there is no last sample.
        ar = Fixture().Ar;
        ar[0] = nullptr;
        QCOMPARE(Resolve(ar, "Right('S2', 1)", 0, v), QString("failed"));
        // LEFT needs no last sample: 1 - 1 = 0 gives S2[0] = 1.
        QCOMPARE(Resolve(ar, "Left('S2', 1)", 1, v), QString());
    }

    void senderRequired() {
        TVariant value;
        bool done = false;
        const TIdentifier name(QStringLiteral("S1"));
        try {
            // No Sender means no Tag to read the sample index from, so the call throws.
            TTamplate::CalckValue(Fixture().Ar, nullptr, name, value, {}, done);
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QString("Sender not assigned"));
        }
        // Done stays false when the call throws.
        QVERIFY(!done);
    }

    void zf_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("value");
        // One phase: Ia = 10 at 0°, K = 3: L = Ia + K·Ia/3 = 20.
        QTest::newRow("one phase") << "ZF(100, 10, 0, 0, 0, 0, 0, 3, 0, 1, -1)" << 5.0;
        // Ia = 10, equal to the current threshold 10, does not pass, so the default -1 is
        // returned.
        QTest::newRow("current at the threshold gives the default")
            << "ZF(100, 10, 0, 0, 0, 0, 0, 3, 0, 10, -1)" << -1.0;
        // K = -1.5: L = 10 - 5 = 5, equal to the threshold, which passes.
        QTest::newRow("loop at the threshold passes") << "ZF(100, 10, 0, 0, 0, 0, 0, -1.5, 0, 5, -1)" << 20.0;
        // L = 5 is below 5.5, giving the default.
        QTest::newRow("loop below the threshold") << "ZF(100, 10, 0, 0, 0, 0, 0, -1.5, 0, 5.5, -1)" << -1.0;
        // K = 0 has no angle; the product is zero and L is Ia.
        QTest::newRow("zero earth factor") << "ZF(100, 10, 0, 0, 0, 0, 0, 0, 0, 1, -1)" << 10.0;
        // The first argument minus the loop angle 30: 100 - 30 = 70.
        QTest::newRow("angle of the loop") << "Angle_ZF(100, 10, 30, 0, 0, 0, 0, 3, 0)" << 70.0;
        // 10 - 30 = -20 is brought into range as 340.
        QTest::newRow("angle wraps") << "Angle_ZF(10, 10, 30, 0, 0, 0, 0, 3, 0)" << 340.0;
    }
    void zf() {
        QFETCH(QString, formula);
        QFETCH(double, value);
        double v = 0;
        QCOMPARE(Resolve(Fixture().Ar, formula, 0, v), QString());
        QCOMPARE(v, value);
    }

    void angleZfWithoutLoop() {
        double v = 0;
        // With Ia = 0 the loop has no angle, so the result is NaN with no box.
        QCOMPARE(Resolve(Fixture().Ar, "Angle_ZF(100, 0, 0, 0, 0, 0, 0, 3, 0)", 0, v), QString());
        QVERIFY(std::isnan(v));
    }

    void rangeCheckMakesGaps() {
        TChartFixture f;
        // Doubled, the samples are 200, 1200, -1200, 600 and 1002.
        f.Sources.Add({100, 600, -600, 300, 501}, std::vector<double>(5, 1), std::vector<double>(5, 0));
        f.Analog.min = -1000;
        f.Analog.max = 1000;
        // S1*2 with the bounds inclusive; NaN (0/0 is refused, so Sqrt of a NaN RMS) is out of range.
        QVERIFY(f.Calc("S1 * 2"));
        QVERIFY(f.Messages.empty());
        QCOMPARE(f.Chart.Points, std::size_t(5));
        const TAnalogColumn& c = f.Chart.Column;
        // Points 1, 2 and 4 fall outside ±1000.
        QCOMPARE(c.GapCount(), std::size_t(3));
        QCOMPARE(c.IsGap(0), false);
        QCOMPARE(c.Value(0), 200.0);
        QCOMPARE(c.IsGap(1), true);
        QCOMPARE(c.Value(1), 0.0); // a gap point holds 0
        QCOMPARE(c.IsGap(2), true);
        QCOMPARE(c.Value(3), 600.0);
        QCOMPARE(c.IsGap(4), true); // 1002
        // Makes D1 at sample 2 NaN after the source was added; the chart reads the changed value.
        f.Sources.Current1[0][2] = NaN;
        // A fresh chart, so the second evaluation does not start from the first one's points and
        // gaps.
        f.Chart = TComputedChart();
        f.Analog.min = 0;
        f.Analog.max = 1;
        QVERIFY(f.Calc("Sqrt(D1)"));
        // D1 = 1 gives Sqrt 1, equal to the upper bound 1, so the point stays.
        QCOMPARE(f.Chart.Column.IsGap(1), false);
        QCOMPARE(f.Chart.Column.IsGap(2), true);
    }

    void plainSourceReproduced() {
        TChartFixture f;
        const std::vector<double> s = SineValues(200, 300, 30);
        f.Sources.Add(s, std::vector<double>(200, 0), std::vector<double>(200, 0));
        // A formula of one name reproduces the source's samples exactly, point for point.
        QVERIFY(f.Calc("S1"));
        QCOMPARE(f.Chart.Points, s.size());
        for (std::size_t i = 0; i < s.size(); ++i) QCOMPARE(f.Chart.Column.Value(i), s[i]);
        // The after-load step measured the new chart: RMS 300/√2 and the sine's phase.
        QVERIFY(f.Chart.AfterLoad);
        QVERIFY(std::abs(f.Chart.Measure.SCurrent1[100] - 300 / std::sqrt(2.0)) < 1e-9);
        QVERIFY(std::abs(f.Chart.Measure.SAngle[100] - 30) < 1e-9);
    }

    void angleFormulaReplacesEveryAngle() {
        TChartFixture f;
        f.Sources.Add(SineValues(100, 300), std::vector<double>(100, 0), std::vector<double>(100, 0));
        QVERIFY(f.Calc("S1", "S1 / 1000 + 7"));
        // The angle formula runs per sample on the values, replacing every measured angle.
        for (std::size_t i = 0; i < 100; ++i)
            QCOMPARE(f.Chart.Measure.SAngle[i], f.Chart.Column.Value(i) / 1000 + 7);
    }

    void angleFormulaFailingPartWay() {
        TChartFixture f;
        std::vector<double> s(100, 4.0);
        // Samples 60 to 99 are negative.
        for (std::size_t i = 60; i < 100; ++i) s[i] = -1;
        f.Sources.Add(s, std::vector<double>(100, 0), std::vector<double>(100, 0));
        // A lower bound of -10 keeps -1 in range, so only Sqrt can fail.
        f.Analog.min = -10;
        // Sqrt(-1) at sample 60 makes the whole call fail, though the value formula succeeded
        // everywhere.
        QVERIFY(!f.Calc("S1", "Sqrt(S1)"));
        QCOMPARE(f.Texts(),
                 QStringList({"Нельзя взять корень из отрицательного числа.", "График не создан."}));
        // The first message is the error box, the second the warning that the chart was not made.
        QCOMPARE(f.Messages[0].Icon, TChartMessage::miError);
        QCOMPARE(f.Messages[1], (TChartMessage{TChartMessage::miWarning, "Ошибка", "График не создан."}));
        // Points before the failure have the formula's angle, the others keep the measured one.
        QCOMPARE(f.Chart.Measure.SAngle[59], 2.0);
        // The same source evaluated without an angle formula gives the measured angles to compare
        // against.
        TChartFixture g;
        g.Sources.Add(s, std::vector<double>(100, 0), std::vector<double>(100, 0));
        g.Analog.min = -10;
        QVERIFY(g.Calc("S1"));
        for (std::size_t i = 60; i < 100; ++i) {
            const double a = f.Chart.Measure.SAngle[i], b = g.Chart.Measure.SAngle[i];
            // Equal, or NaN on both sides, since NaN never compares equal.
            QVERIFY(a == b || (std::isnan(a) && std::isnan(b)));
        }
    }

    void valueFormulaFailingPartWay() {
        TChartFixture f;
        std::vector<double> s(50, 9.0);
        // A single negative sample at index 30.
        s[30] = -9;
        f.Sources.Add(s, std::vector<double>(50, 0), std::vector<double>(50, 0));
        QVERIFY(!f.Calc("Sqrt(S1)", "S1"));
        // Evaluation stops at the failing sample and keeps points 0 to 29, each Sqrt(9) = 3.
        QCOMPARE(f.Chart.Points, std::size_t(30));
        QCOMPARE(f.Chart.Column.Count(), std::size_t(30));
        QCOMPARE(f.Chart.Column.Value(29), 3.0);
        // The after-load measurement is not run for a failed chart.
        QVERIFY(!f.Chart.AfterLoad);
    }

    // The interpreter's reason stands under "График не создан.", positions counted in the formula.
    void failureReasons_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("angle");
        QTest::addColumn<QString>("reason");
        // Positions are 1-based: the "*" is the fourth character.
        QTest::newRow("syntax")
            << "S1+*S2" << QString()
            << "Синтаксическая ошибка в позиции 4: ожидается число, строка, имя или \"(\".";
        // Position 5 is one past the last character of the four-character text.
        QTest::newRow("syntax at the end")
            << "S1 +" << QString()
            << "Синтаксическая ошибка в позиции 5: ожидается число, строка, имя "
               "или \"(\".";
        // A failing angle formula is reported the same way; position 4 is the end of "(S1".
        QTest::newRow("syntax in the angle") << "S1"
                                             << "(S1"
                                             << "Синтаксическая ошибка в позиции 4: ожидается \")\".";
        QTest::newRow("unknown name") << "S1 + Foo" << QString() << "Неизвестное имя \"Foo\".";
        // S2 is 1 at both samples, so the divisor is zero at sample 0.
        QTest::newRow("division by zero") << "S1 / (S2 - 1)" << QString() << "Деление на ноль.";
        // Only two sources exist, so naming source 3 fails.
        QTest::newRow("no such source") << "S3" << QString() << "Исходный график 3 не задан.";
    }
    void failureReasons() {
        QFETCH(QString, value);
        QFETCH(QString, angle);
        QFETCH(QString, reason);
        TChartFixture f;
        f.Sources.Add({1, 2}, {1, 1}, {0, 0});
        f.Sources.Add({1, 1}, {1, 1}, {0, 0});
        QVERIFY(!f.Calc(value, angle));
        // A single warning message: the heading, a line break, then the reason.
        QCOMPARE(f.Texts(), QStringList({"График не создан.\n" + reason}));
        QCOMPARE(f.Messages[0].Icon, TChartMessage::miWarning);
    }

    void limitBoxes() {
        TChartFixture f;
        f.Sources.Add({1, 2}, {1, 1}, {0, 0});
        // Parentheses nested 1000 deep around a single name.
        QVERIFY(!f.Calc(QString(1000, '(') + "S1" + QString(1000, ')')));
        QCOMPARE(f.Texts().size(), 2);
        // The first message carries the number 256; the second is the general refusal.
        QVERIFY(f.Texts()[0].contains("256"));
        QCOMPARE(f.Texts()[1], QString("График не создан."));
        // Refused before any sample is evaluated.
        QCOMPARE(f.Chart.Points, std::size_t(0));
    }

    // A chart's work is bounded before it starts: a long formula over many samples is refused at once, the
    // value formula and the angle formula counted together.
    void workIsBounded() {
        const std::size_t rows = 200000;
        TChartFixture f;
        f.Sources.Add(std::vector<double>(rows, 1), std::vector<double>(rows, 1),
                      std::vector<double>(rows, 0));
        QString sum = "S1";
        while (sum.size() < 60000) sum += "+S1";
        QVERIFY(!f.Calc(sum));
        // Refused before evaluation starts, so no point is made.
        QCOMPARE(f.Chart.Points, std::size_t(0));
        QCOMPARE(f.Texts().size(), 2);
        QVERIFY2(f.Texts()[0].startsWith("Формула слишком сложна для 200000 отсчётов"),
                 qPrintable(f.Texts()[0]));
        QCOMPARE(f.Messages[0].Icon, TChartMessage::miError);
        // Within the bound alone, the angle formula takes the rest of it.
        const QString half = sum.left(sum.size() / 3);
        f.Messages.clear();
        QVERIFY(!f.Calc("S1", half + "+" + half + "+" + half));
        // All rows exist, so the value formula was evaluated before the angle formula was refused.
        QCOMPARE(f.Chart.Points, rows);
        QVERIFY(f.Texts()[0].startsWith("Формула слишком сложна"));
    }

    // The series a formula reads first (D, ANGLE) stop when the evaluation is cancelled; nothing is said, and
    // the series are computed whole the next time.
    void cancelStopsTheFirstSeries() {
        const std::size_t rows = 300000;
        const std::vector<double> s = SineValues(rows, 100);
        std::vector<std::int32_t> time(rows);
        for (std::size_t i = 0; i < rows; ++i) time[i] = static_cast<std::int32_t>(i * 1000);
        TAnalogColumn column(1.0, 0.0, -99999, 99999);
        column.AssignValues(s.data(), rows);
        // No D or ANGLE arrays are given, so the source must compute both series from its samples.
        const auto source = std::make_shared<TSourceChart>(time.data(), column, 50.0);
        const TAChartAr sources{source};
        TAnalog analog;
        analog.min = -1000;
        analog.max = 1000;
        std::atomic<bool> cancel{true};
        // With the flag already set, computing the RMS series throws EAbort and leaves the series
        // not ready.
        QVERIFY_THROWS_EXCEPTION(EAbort, source->Current1(&cancel));
        QVERIFY(!source->SeriesReady());
        TComputedChart chart;
        chart.Frequency = 50;
        std::vector<TChartMessage> messages;
        // This overload takes the sources directly; the cancelled call fails without a message.
        QVERIFY(!TTamplate::CalcNewChart(chart, analog, sources, "D1", "", messages, {&cancel, nullptr, 0}));
        QVERIFY(messages.empty());
        cancel = false;
        // With the flag cleared, the same chart object is reused and the series are computed from
        // the start.
        QVERIFY(TTamplate::CalcNewChart(chart, analog, sources, "D1", "", messages, {&cancel, nullptr, 0}));
        QVERIFY(messages.empty());
        QVERIFY(source->SeriesReady());
        // RMS of a sine with amplitude 100, checked at the middle sample.
        QVERIFY(std::abs(chart.Column.Value(rows / 2) - 100 / std::sqrt(2.0)) < 1e-9);
    }

    void parallelEqualsOneThread() {
        // Samples beyond one chunk, a failure deep inside: the same points, values and boxes either way.
        const std::size_t rows = 100000;
        std::vector<double> s = SineValues(rows, 800, 10);
        // -5000 + 1000 = -4000 makes Sqrt fail at sample 77777. Elsewhere Left times 2 reaches
        // ±1600, beyond ±1000, so both runs also have gaps to compare.
        s[77777] = -5000;
        TChartFixture one, many;
        for (TChartFixture* f : {&one, &many})
            f->Sources.Add(s, std::vector<double>(rows, 1), std::vector<double>(rows, 0));
        QVERIFY(!one.Calc("Left('S1', 3) * 2 + Sqrt(S1 + 1000)", QString(), 1));
        QVERIFY(!many.Calc("Left('S1', 3) * 2 + Sqrt(S1 + 1000)", QString(), 4));
        // Points stop at the failing sample in both runs.
        QCOMPARE(one.Chart.Points, std::size_t(77777));
        QCOMPARE(many.Chart.Points, one.Chart.Points);
        QCOMPARE(many.Texts(), one.Texts());
        QCOMPARE(many.Chart.Column.GapCount(), one.Chart.Column.GapCount());
        for (std::size_t i = 0; i < one.Chart.Points; ++i) {
            QCOMPARE(many.Chart.Column.IsGap(i), one.Chart.Column.IsGap(i));
            QCOMPARE(many.Chart.Column.Value(i), one.Chart.Column.Value(i));
        }
    }

    void createNewChartAddsShowsAndRemoves() {
        TSources sources;
        sources.Add({1, 4, -1}, {1, 1, 1}, {0, 0, 0});
        // A view that only records how it was finished.
        struct TView : TNewChartView {
            int Finished = -1;
            // Stores Created as 1 or 0; -1 means Finish was never called.
            void Finish(bool Created) override { Finished = Created; }
        } view;
        TAnalog analog;
        analog.ch_id = "N";
        analog.min = -10;
        analog.max = 10;
        TFormulaProgram program;
        program.OnGetValue = [&](TFormulaProgram* Sender, const TIdentifier& Id, TVariant& V,
                                 TFormulaArgs Args, bool& Done) {
            TTamplate::CalckValue(sources.Ar, Sender, Id, V, Args, Done);
        };
        QStringList shown;
        QString added;
        // Sqrt(S1) fails at sample 2, where S1 is -1.
        const bool created = TTamplate::CreateNewChart(
            analog, program, "Sqrt(S1)", "", {sources.Time.data(), 3},
            [&](const TAnalog& a) -> TNewChartView* {
                // The factory receives the analog description and returns the view that will take
                // the points.
                added = a.ch_id;
                return &view;
            },
            [&](const TChartMessage& m) { shown.append(m.Text); });
        QVERIFY(!created);
        QCOMPARE(added, QString("N"));
        // The view was finished with Created false.
        QCOMPARE(view.Finished, 0);
        // The view keeps the two points before the failure.
        QCOMPARE(view.Data.Points, std::size_t(2));
        // Messages reach the caller through the callback in the same order as in Messages.
        QCOMPARE(shown, QStringList({"Нельзя взять корень из отрицательного числа.", "График не создан."}));
        try {
            // A factory that returns nullptr makes CreateNewChart throw; the message callback is
            // left empty.
            TTamplate::CreateNewChart(analog, program, "S1", "", {sources.Time.data(), 3},
                                      [](const TAnalog&) -> TNewChartView* { return nullptr; }, {});
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QString("Ошибка создания нового графика"));
        }
    }

    void cancelledEvaluationShowsNothing() {
        TChartFixture f;
        f.Sources.Add(SineValues(50000, 100), std::vector<double>(50000, 1), std::vector<double>(50000, 0));
        std::atomic<bool> cancel{true};
        TFormulaProgram program;
        const TAChartAr& ar = f.Sources.Ar;
        program.OnGetValue = [&ar](TFormulaProgram* Sender, const TIdentifier& Id, TVariant& V,
                                   TFormulaArgs Args,
                                   bool& Done) { TTamplate::CalckValue(ar, Sender, Id, V, Args, Done); };
        // Cancel is set before the call, with two threads.
        const TEvalControl control{&cancel, nullptr, 2};
        QVERIFY(!TTamplate::CalcNewChart(f.Chart, f.Analog, program, "S1", "", {f.Sources.Time.data(), 50000},
                                         f.Messages, control));
        // A cancelled evaluation fails and reports nothing.
        QVERIFY(f.Messages.empty());
    }
};

// Registers the class so the shared test runner executes its slots.
WAVELOOK_REGISTER_TEST(TestCalckValue)
#include "tst_calckvalue.moc"
