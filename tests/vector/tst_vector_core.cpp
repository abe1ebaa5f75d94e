// What the phasor diagram and the characteristic compute, without their windows.

#include "uGlobal.h"
#include "uOZ_DZCore.h"
#include "uRoundOscilCore.h"
#include "uTestRegistry.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// Registers std::vector<double> as a metatype so the data tables below can carry it in a column
// and QFETCH can read it back.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// A NaN in a data table stands for a missing value; Opt turns it into an empty optional before it
// reaches the code under test.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The smallest positive double, which the tests expect as the scale when no value is positive or
// no row is shown.
constexpr double Tiny = std::numeric_limits<double>::denorm_min();
constexpr double DegToRad = 0.017453292519943295;

std::optional<double> Opt(double V) {
    return std::isnan(V) ? std::nullopt : std::optional<double>(V);
}

// Rows with RMS values and own angles (NaN: none), all shown in the RMS mode.
std::vector<TPhasorRowInput> Rows(const std::vector<double>& Values, const std::vector<double>& Angles,
                                  TAngelView View) {
    // Angles is indexed alongside Values and must be at least as long. Each channel is named C0,
    // C1 and so on, and its one number fills both the instantaneous sample and the RMS value, so
    // both modes start from the same magnitude.
    std::vector<TPhasorRowInput> rows;
    for (size_t i = 0; i < Values.size(); ++i) {
        TPhasorRowInput r;
        r.ch_id = QStringLiteral("C%1").arg(i);
        r.Sample.Sample = Values[i];
        r.Sample.Current1 = Opt(Values[i]);
        r.Sample.Angle = Opt(Angles[i]);
        r.AngelView = View;
        rows.push_back(r);
    }
    return rows;
}

// Runs the characteristic and, when Error is given, stores the Exception's message there. Out is
// returned even after a throw, so a test sees the points pushed before the failure.
TOZ_DZPoints Apply(int Type, double ZWork, double FMch, double K, double Rpr, double Fpr, double Xy,
                   QString* Error = nullptr) {
    TOZ_DZParams p;
    p.Type = Type;
    p.ZWork = ZWork;
    p.FMch = FMch;
    p.K = K;
    p.Rpr = Rpr;
    p.Fpr = Fpr;
    p.Xy = Xy;
    TOZ_DZPoints out;
    try {
        ApplyOZ_DZ(p, out);
    } catch (const Exception& e) {
        if (Error) *Error = e.Message();
    }
    return out;
}

// The point of angle L (degrees, one decimal) of an applied characteristic.
QPointF At(const TOZ_DZPoints& P, double L) {
    // There is one point per tenth of a degree, so L = 359 gives index 3590. Rounding instead of
    // truncating keeps a product that lands just under a whole number on the right index.
    return P.Points[static_cast<size_t>(std::lround(L * 10))];
}

// The tolerance is relative for values above 1 in size and absolute below: with B = 1000 the
// default allows 1e-6, and with B = 0.5 it allows 1e-9.
bool Near(double A, double B, double Eps = 1e-9) {
    return std::abs(A - B) <= Eps * std::max(1.0, std::abs(B));
}

// Each point goes in through Insert, which opens a new row at index 0. X is then set as a number
// and Y as text, so both of setData's parsing paths run, and Post closes the row.
void FillTable(TOZ_DZTable& T, const std::vector<QPointF>& Points) {
    for (const QPointF& p : Points) {
        const int row = T.Insert();
        QVERIFY(T.setData(T.index(row, 1), p.x()));
        QVERIFY(T.setData(T.index(row, 2), QString::number(p.y())));
        T.Post();
    }
}

} // namespace

// Each private slot is one test, and a slot with a _data twin runs once per row of that table.
class TestVectorCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reference and angle modes: own angles 30, 120, 300 and none; the texts and tips follow.
    void phasorRows_data() {
        // ref is the index of the row whose angle becomes zero, or -1 for none; expected holds the
        // angles after the reference and the view mode are applied, with NaN for none.
        QTest::addColumn<std::vector<double>>("angles");
        QTest::addColumn<int>("ref");
        QTest::addColumn<int>("view");
        QTest::addColumn<std::vector<double>>("expected");
        QTest::addColumn<QStringList>("texts");
        const std::vector<double> own{30, 120, 300, NaN};
        QTest::newRow("own angles") << own << -1 << int(anReal) << std::vector<double>{30, 120, 300, NaN}
                                    << QStringList{"10∠30°", "20∠120°", "5∠300°", "0∠-"};
        // With C0 at 30° as reference, 120 − 30 = 90 and 300 − 30 = 270, and anReal keeps them
        // within 0..360.
        QTest::newRow("reference 0..360") << own << 0 << int(anReal) << std::vector<double>{0, 90, 270, NaN}
                                          << QStringList{"10∠0°", "20∠90°", "5∠270°", "0∠-"};
        // Under an180 the same 270 comes out as −90.
        QTest::newRow("reference -180..180") << own << 0 << int(an180) << std::vector<double>{0, 90, -90, NaN}
                                             << QStringList{"10∠0°", "20∠90°", "5∠-90°", "0∠-"};
        // 210 − 30 = 180 must stay 180 rather than turn into −180, and 179.999 rounds to 180 in
        // the two-decimal text.
        QTest::newRow("180 stays 180")
            << std::vector<double>{30, 210, 209.999, NaN} << 0 << int(an180)
            << std::vector<double>{0, 180, 179.999, NaN} << QStringList{"10∠0°", "20∠180°", "5∠180°", "0∠-"};
        // 0 − 359.9999999 normalises to 1e-7 and 90 − 359.9999999 to 90.0000001; the texts round
        // these to 0 and 90.
        QTest::newRow("kernel angle just below 360")
            << std::vector<double>{359.9999999, 0, 90, NaN} << 0 << int(an180)
            << std::vector<double>{0, 1e-7, 90.0000001, NaN} << QStringList{"10∠0°", "20∠0°", "5∠90°", "0∠-"};
        // Row 3 has no angle, so taking it as reference removes every row's angle, while the
        // values keep their texts.
        QTest::newRow("reference without angle")
            << own << 3 << int(anReal) << std::vector<double>{NaN, NaN, NaN, NaN}
            << QStringList{"10∠-", "20∠-", "5∠-", "0∠-"};
    }
    void phasorRows() {
        QFETCH(std::vector<double>, angles);
        QFETCH(int, ref);
        QFETCH(int, view);
        QFETCH(std::vector<double>, expected);
        QFETCH(QStringList, texts);
        // The fourth RMS value is zero. Mode true is the RMS mode, and the C locale keeps the
        // point as the decimal separator.
        const std::vector<TPhasorRowInput> rows = Rows({10, 20, 5, 0}, angles, TAngelView(view));
        const TPhasorPicture p = CalcPhasorPicture(rows, true, ref, QLocale::c());
        // The scale is the largest shown RMS value, 20.
        QCOMPARE(p.Scale, 20.0);
        for (size_t i = 0; i < rows.size(); ++i) {
            const TPhasorRow& r = p.Rows[i];
            QCOMPARE(r.Text, texts[int(i)]);
            QCOMPARE(r.Angle.has_value(), !std::isnan(expected[i]));
            if (r.Angle)
                QVERIFY2(Near(*r.Angle, expected[i]), qPrintable(QString::number(*r.Angle, 'g', 17)));
            QCOMPARE(r.Tip.has_value(), r.Angle.has_value());
            // The tip turns by the reference angle, unnormalised.
            if (r.Tip) {
                // The expected tip uses the raw difference of angles: with reference C0 at 30° and
                // C2 at 300°, a = 270° and the tip is about (0, −5).
                const double a = (angles[i] - (ref < 0 ? 0 : angles[size_t(ref)])) * DegToRad;
                QCOMPARE(r.Tip->x(), rows[i].Sample.Current1.value() * std::cos(a));
                QCOMPARE(r.Tip->y(), rows[i].Sample.Current1.value() * std::sin(a));
            }
        }
        if (ref == 0) QCOMPARE(p.Rows[0].Tip->y(), 0.0); // the reference lies on the positive axis
    }

    void kindsOfChannels_data() {
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // Units are tried first, with spaces trimmed and in Latin or Cyrillic letters; only empty
        // units fall back to the channel name.
        const int v = int(TPhasorKind::Voltage), i = int(TPhasorKind::Current), o = int(TPhasorKind::Other);
        QTest::newRow("kV") << " kV "
                            << "UA" << v;
        QTest::newRow("Cyrillic кВ") << "кВ"
                                     << "Ua" << v;
        QTest::newRow("A") << "A"
                           << "IA" << i;
        QTest::newRow("Amps") << "Amps"
                              << "IBURA1" << i;
        QTest::newRow("Cyrillic кА") << "кА"
                                     << "Ia" << i;
        // Units that are neither volts nor amperes give Other even though the name begins with U.
        QTest::newRow("other units win over the name") << "Hz"
                                                       << "U_freq" << o;
        QTest::newRow("no units: the name's U") << ""
                                                << "Ua_SUB_A_VT2" << v;
        QTest::newRow("no units: the name's I") << ""
                                                << "IBUR_SUM12_A" << i;
        QTest::newRow("no units, another name") << ""
                                                << "P" << o;
    }
    void kindsOfChannels() {
        QFETCH(QString, units);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(int(PhasorKind(units, name)), kind);
    }

    // Voltages of tens of kV beside currents of a few kA: each kind fills the circle, with a ring saying
    // what it means.
    void scaleByKind() {
        std::vector<TPhasorRowInput> rows = Rows({63.5, 40, 2300, 900}, {0, 120, 30, 150}, anReal);
        rows[0].Units = rows[1].Units = QStringLiteral("kV");
        rows[0].Kind = rows[1].Kind = TPhasorKind::Voltage;
        rows[2].Units = rows[3].Units = QStringLiteral("A");
        rows[2].Kind = rows[3].Kind = TPhasorKind::Current;
        // A common scale takes the largest value of any kind, 2300, so 63.5 kV would reach under
        // three hundredths of the radius, and no rings are made.
        const TPhasorPicture common = CalcPhasorPicture(rows, true, -1, QLocale::c());
        QCOMPARE(common.Scale, 2300.0);
        QVERIFY(common.Rings.empty());
        QCOMPARE(common.Rows[0].Text, QStringLiteral("63.5 kV∠0°"));
        // The extra true asks for a scale per kind. The picture scale becomes 1 and each kind is
        // divided by its own largest value, so 63.5 kV and 2300 A both reach the circle.
        const TPhasorPicture byKind = CalcPhasorPicture(rows, true, -1, QLocale::c(), true);
        QCOMPARE(byKind.Scale, 1.0);
        QVERIFY(Near(byKind.Rows[0].Tip->x(), 1.0));
        QVERIFY(Near(std::hypot(byKind.Rows[1].Tip->x(), byKind.Rows[1].Tip->y()), 40 / 63.5));
        QVERIFY(Near(std::hypot(byKind.Rows[2].Tip->x(), byKind.Rows[2].Tip->y()), 1.0));
        QVERIFY(Near(std::hypot(byKind.Rows[3].Tip->x(), byKind.Rows[3].Tip->y()), 900 / 2300.0));
        // The texts stay the values themselves.
        QCOMPARE(byKind.Rows[2].Text, QStringLiteral("2300 A∠30°"));
        // Each shown kind gets one ring at a round value below its largest: 60 kV at 60/63.5 of
        // the radius, and 2 kA, written in kA, at 2000/2300.
        QCOMPARE(byKind.Rings.size(), std::size_t(2));
        QCOMPARE(byKind.Rings[0].Label, QStringLiteral("60 kV"));
        QVERIFY(Near(byKind.Rings[0].Radius, 60 / 63.5));
        QCOMPARE(byKind.Rings[1].Label, QStringLiteral("2 kA"));
        QVERIFY(Near(byKind.Rings[1].Radius, 2000 / 2300.0));
        // A hidden kind has no ring.
        rows[2].ViewOnRoundOscil = rows[3].ViewOnRoundOscil = false;
        QCOMPARE(CalcPhasorPicture(rows, true, -1, QLocale::c(), true).Rings.size(), std::size_t(1));
        // Called alone, PhasorRing writes 0.0457 as 0.04 in the given units and 11500 В as 10 кВ.
        QCOMPARE(PhasorRing(TPhasorKind::Current, 0.0457, QStringLiteral("А"), QLocale::c()).Label,
                 QStringLiteral("0.04 А"));
        QCOMPARE(PhasorRing(TPhasorKind::Voltage, 11500, QStringLiteral("В"), QLocale::c()).Label,
                 QStringLiteral("10 кВ"));
    }

    // Texts wished at crowded tips (three phases of currents near the origin) never cover one another nor
    // the fixed texts, and stay in the chart.
    void labelsNeverOverlap() {
        const QRectF bounds(0, 0, 300, 300);
        // The chart's y axis points down and the centre is at (150, 150). The fixed boxes stand
        // for texts already drawn: one right of the centre on the horizontal, one at the top edge.
        const std::vector<QRectF> fixed = {QRectF(270, 150, 20, 14), QRectF(155, 0, 26, 14)};
        std::vector<TLabelWish> wishes;
        for (int i = 0; i < 9; ++i) {
            // Nine tips 40° apart on a circle of radius 6 around the centre are far too close for
            // 52 by 14 texts to sit at them. y is turned to screen direction here and back again
            // for PhasorLabelPlace.
            const QPointF tip(150 + 6 * std::cos(i * 40 * DegToRad), 150 - 6 * std::sin(i * 40 * DegToRad));
            wishes.push_back(
                {tip, QSizeF(52, 14), PhasorLabelPlace(tip.x() - 150, 150 - tip.y()), 6, std::nullopt});
        }
        // A tenth wish sits beside the fixed box on the right and gives its own point, (296, 150).
        wishes.push_back({QPointF(290, 150), QSizeF(40, 14), TLabelPlace::Right, 6, QPointF(296, 150)});
        const std::vector<QRectF> boxes = PlaceLabels(wishes, fixed, bounds);
        QCOMPARE(boxes.size(), wishes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            QVERIFY(bounds.contains(boxes[i]));
            QCOMPARE(boxes[i].size(), wishes[i].Size);
            for (const QRectF& f : fixed) QVERIFY(!boxes[i].intersects(f));
            for (std::size_t j = 0; j < i; ++j) QVERIFY(!boxes[i].intersects(boxes[j]));
        }
        // A free wished place is taken as it is.
        const std::vector<QRectF> alone = PlaceLabels(
            {{QPointF(50, 50), QSizeF(30, 10), TLabelPlace::Right, 4, QPointF(60, 50)}}, {}, bounds);
        // With nothing in the way and a point given, the box's top-left corner is that point.
        QCOMPARE(alone[0], QRectF(60, 50, 30, 10));
    }

    void rowTextAndTips() {
        // Locale's decimal separator, up to two decimals; the units after the value.
        QCOMPARE(RowText(57.3, 120.0, QLocale(QLocale::Russian)), QStringLiteral("57,3∠120°"));
        QCOMPARE(RowText(57.3, 120.0, QLocale(QLocale::Russian), QStringLiteral("кВ")),
                 QStringLiteral("57,3 кВ∠120°"));
        // No group separators are added, and both the value and the angle round to two decimals:
        // 1234567.891 becomes 1234567.89 and 0.125 becomes 0.13.
        QCOMPARE(RowText(1234567.891, 0.125, QLocale::c()), QStringLiteral("1234567.89∠0.13°"));
        // A missing value makes the whole text a dash, whatever the angle.
        QCOMPARE(RowText(std::nullopt, 10.0, QLocale::c()), QStringLiteral("-"));
        // A negative instantaneous value points the opposite way.
        TPhasorSample s;
        s.Sample = -10;
        s.Current1 = 7;
        s.Angle = 90;
        // In the instantaneous mode the tip takes the sample −10 along 90°, giving (0, −10); the
        // RMS mode takes Current1 = 7 along the same angle.
        const QPointF tip = ArrowTip(s, false, 0.0).value();
        QVERIFY(Near(tip.y(), -10) && std::abs(tip.x()) < 1e-12);
        QCOMPARE(ArrowTip(s, true, 0.0)->y(), 7.0);
        // Without a measurement: no RMS and no angle, the instantaneous value stays.
        const TPhasorSample none = MakePhasorSample(3.5, std::nullopt, 45.0);
        QCOMPARE(none.Sample, std::optional<double>(3.5));
        QVERIFY(!none.Current1 && !none.Angle);
        QVERIFY(!ArrowTip(none, false, 0.0));
        // The instantaneous value still makes a text, with a dash where the angle would be.
        QCOMPARE(RowText(PhasorValue(none, false), RowAngle(none, 0.0, anReal), QLocale::c()),
                 QStringLiteral("3.5∠-"));
        // The kernel's angle of a zero fundamental is no angle.
        QVERIFY(!MakePhasorSample(0.0, TCurrentValues{}, NoAngle).Angle);
        // Cursor times keep at least one decimal and at most three: −3 shows as −3.0, and 0.12345
        // shows as 0,123 in the Russian locale.
        QCOMPARE(CursorTimeText(12.5, QLocale::c()), QStringLiteral("T=12.5"));
        QCOMPARE(CursorTimeText(-3.0, QLocale::c()), QStringLiteral("T=-3.0"));
        QCOMPARE(CursorTimeText(0.12345, QLocale(QLocale::Russian)), QStringLiteral("T=0,123"));
    }

    void scale_data() {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<double>("scale");
        QTest::newRow("largest") << std::vector<double>{3, 7.5, 2} << 7.5;
        QTest::newRow("no values") << std::vector<double>{} << Tiny;
        // Zero and negative values never set the scale, so the smallest positive double is used,
        // as for an empty list.
        QTest::newRow("negative and zero") << std::vector<double>{-5, 0, -0.1} << Tiny;
        QTest::newRow("missing ones do not count") << std::vector<double>{NaN, 4, NaN} << 4.0;
    }
    void scale() {
        QFETCH(std::vector<double>, values);
        QFETCH(double, scale);
        std::vector<std::optional<double>> v;
        for (double x : values) v.push_back(Opt(x));
        QCOMPARE(PhasorScale(v), scale);
    }

    void hiddenRows() {
        std::vector<TPhasorRowInput> rows = Rows({10, 20}, {0, 90}, anReal);
        rows[1].ViewOnRoundOscil = false;
        TPhasorPicture p = CalcPhasorPicture(rows, true, -1, QLocale::c());
        // A hidden row keeps its text but has no arrow and no say in the scale.
        QCOMPARE(p.Scale, 10.0);
        QVERIFY(!p.Rows[1].Tip);
        QCOMPARE(p.Rows[1].Text, QStringLiteral("20∠90°"));
        rows[0].ViewOnRoundOscil = false;
        // With every row hidden nothing is left to size the circle, so the scale falls to the
        // smallest positive double.
        p = CalcPhasorPicture(rows, true, -1, QLocale::c());
        QCOMPARE(p.Scale, Tiny);
        // Instantaneous mode: the scale takes the samples.
        rows = Rows({10, 20}, {0, 90}, anReal);
        rows[0].Sample.Sample = -30;
        rows[1].Sample.Sample = 2;
        // In mode false the samples −30 and 2 give a scale of 2. The negative sample does not
        // count despite its size, and the RMS values 10 and 20 are ignored.
        QCOMPARE(CalcPhasorPicture(rows, false, -1, QLocale::c()).Scale, 2.0);
    }

    void labelPlace_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("place");
        // A tip on the vertical axis, or at the origin, gets no place.
        QTest::newRow("x = 0 gets none") << 0.0 << 5.0 << int(TLabelPlace::None);
        QTest::newRow("origin") << 0.0 << 0.0 << int(TLabelPlace::None);
        QTest::newRow("0") << 1.0 << 0.0 << int(TLabelPlace::Right);
        // Exactly 45° goes to Right and a hair above it to Above; the rows at 135°, 225° and −45°
        // show that every diagonal belongs to the side sectors.
        QTest::newRow("45 right") << 1.0 << 1.0 << int(TLabelPlace::Right);
        QTest::newRow("just above 45") << 1.0 << 1.001 << int(TLabelPlace::Above);
        QTest::newRow("near 90 from the left") << -0.001 << 1.0 << int(TLabelPlace::Above);
        QTest::newRow("135 left") << -1.0 << 1.0 << int(TLabelPlace::Left);
        QTest::newRow("180") << -1.0 << 0.0 << int(TLabelPlace::Left);
        QTest::newRow("225 left") << -1.0 << -1.0 << int(TLabelPlace::Left);
        QTest::newRow("between 225 and 270") << -0.5 << -1.0 << int(TLabelPlace::Below);
        QTest::newRow("-45 right") << 1.0 << -1.0 << int(TLabelPlace::Right);
        QTest::newRow("below -45") << 1.0 << -1.001 << int(TLabelPlace::Below);
    }
    void labelPlace() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, place);
        QCOMPARE(int(PhasorLabelPlace(x, y)), place);
    }

    void layout() {
        // For a radius of 10 the circle spans ±10, the axes and their arrows reach S = 11, and the
        // diagonal cross ends at 11·cos 45° ≈ 7.78.
        const TRoundOscilLayout l = RoundOscilLayout(10);
        QCOMPARE(l.S, 11.0);
        QCOMPARE(l.Round, QRectF(QPointF(-10, -10), QPointF(10, 10)));
        QCOMPARE(l.Axis, QRectF(QPointF(-11, -11), QPointF(11, 11)));
        const double d = 11 * std::cos(45 * DegToRad);
        QCOMPARE(l.AxisCross, QRectF(QPointF(-d, -d), QPointF(d, d)));
        QCOMPARE(l.VertArrow, QLineF(0, -11, 0, 11));
        QCOMPARE(l.HorzArrow, QLineF(-11, 0, 11, 0));
    }

    void circle() {
        // The circle of Zср 10 puts every point at distance 10 and every release point at 10.5.
        const TOZ_DZPoints p = Apply(otCircle, 10, 0, 0, 0, 0, 0);
        QCOMPARE(int(p.Points.size()), OZ_DZSteps);
        QCOMPARE(int(p.Release.size()), OZ_DZSteps);
        for (size_t i = 0; i < p.Points.size(); ++i) {
            QVERIFY(Near(std::hypot(p.Points[i].x(), p.Points[i].y()), 10));
            QVERIFY(Near(std::hypot(p.Release[i].x(), p.Release[i].y()), 10.5));
        }
        QCOMPARE(At(p, 359.0), QPointF(10 * std::cos(359 * DegToRad), 10 * std::sin(359 * DegToRad)));
        // The scale takes the largest x (10 at 0°) and the largest y (10 at 90°) from different
        // points: √(10² + 10²) = √200.
        QCOMPARE(p.Scale.value(), std::sqrt(200.0));
        // The start values: every point at the origin.
        const TOZ_DZPoints zero = Apply(otCircle, 0, 0, 0, 0, 0, 0);
        QCOMPARE(int(zero.Points.size()), OZ_DZSteps);
        QCOMPARE(zero.Points.back(), QPointF(0, 0));
        // All-zero parameters still make a valid circle: a full set of points, a scale of 0 and no
        // error.
        QCOMPARE(zero.Scale.value(), 0.0);
    }

    void ellipse() {
        // K = 1: the circle of diameter 10 through the origin and (10, 0); rays pointing away give the
        // origin.
        TOZ_DZPoints p = Apply(otEllipse, 10, 0, 1, 0, 0, 0);
        for (size_t i = 0; i < p.Points.size(); ++i) {
            const double l = i / 10.0;
            // The radius 10·cos L is negative between 90° and 270° and is clipped to 0, so those
            // rays stop at the origin; the others lie on the circle of centre (5, 0) and radius 5.
            if (l > 90 && l < 270)
                QCOMPARE(p.Points[i], QPointF(0, 0));
            else
                QVERIFY(Near(std::hypot(p.Points[i].x() - 5, p.Points[i].y()), 5));
        }
        p = Apply(otEllipse, 10, 0, 0.5, 0, 0, 0);
        QVERIFY(Near(At(p, 0).x(), 10));
        // For K = 0.5 at 60°: cos = 0.5, sin² = 0.75, D = 0.25 + 0.75/0.25 = 3.25, and the radius
        // is 10·0.5/3.25 ≈ 1.538.
        QVERIFY(Near(std::hypot(At(p, 60).x(), At(p, 60).y()), 10 * 0.5 / 3.25));
        QVERIFY(std::abs(std::hypot(At(p, 60).x(), At(p, 60).y()) - 1.538) < 0.001);
        // The main axis turns with Фмч.
        p = Apply(otEllipse, 10, 90, 0.5, 0, 0, 0);
        // At L = 90 the ray lies on the turned axis, so the radius is the full 10 and the point is
        // (0, 10).
        QVERIFY(Near(At(p, 90).y(), 10));
    }

    void polygon() {
        const TOZ_DZParams params{otPoligon, 0, 0, 0, 10, 60, 5};
        // With Rпр 10, Фпр 60 and Xy 5: for e, 10 + 5/tan 60 ≈ 12.89 and atan(5/12.89) ≈ 21.2°; d
        // = atan(10/10) + 90 = 135; b = 360 − 135; for a, 10 − 2.89 = 7.11 and atan(7.11/5) + 270
        // ≈ 324.9.
        const TPoligonAngles g = PoligonAngles(params);
        QVERIFY(std::abs(g.e - 21.2) < 0.05);
        QVERIFY(Near(g.d, 135));
        QVERIFY(Near(g.b, 225));
        QVERIFY(std::abs(g.a - 324.9) < 0.05);
        const TOZ_DZPoints p = Apply(otPoligon, 0, 0, 0, 10, 60, 5);
        // 0° lies below e, so the right line gives the radius 10·tan 60/(tan 60 − 0) = 10.
        QVERIFY(Near(At(p, 0).x(), 10) && At(p, 0).y() == 0);
        QVERIFY(std::abs(At(p, 90).x()) < 1e-12 && Near(At(p, 90).y(), 5));
        QVERIFY(Near(At(p, 180).x(), -5) && std::abs(At(p, 180).y()) < 1e-12); // left edge at -Rпр/2
        QVERIFY(std::abs(At(p, 270).x()) < 1e-12 && Near(At(p, 270).y(), -5)); // bottom edge
        // Every point lies on one of the four lines.
        const double t = std::tan(60 * DegToRad);
        for (const QPointF& q : p.Points) {
            const bool onLine = Near(q.y(), 5, 1e-9) || Near(q.x(), -5, 1e-9) || Near(q.y(), -5, 1e-9) ||
                                std::abs(q.y() - t * (q.x() - 10)) < 1e-8;
            QVERIFY2(onLine, qPrintable(QString("%1 %2").arg(q.x()).arg(q.y())));
        }
        // b >= a: the right line cuts the left one above the bottom line, so no bottom edge.
        const TPoligonAngles g2 = PoligonAngles(TOZ_DZParams{otPoligon, 0, 0, 0, 2, 30, 10});
        // With Rпр 2, Фпр 30 and Xy 10: 10/tan 30 ≈ 17.32, so q ≈ −15.32 and a ≈ 270 − 56.9 =
        // 213.1, while b ≈ 360 − 95.7 = 264.3; c = 270 + atan(−1/(3·tan 30)) = 240.
        QVERIFY(g2.b >= g2.a);
        QVERIFY(Near(g2.c, 240));
        const TOZ_DZPoints p2 = Apply(otPoligon, 0, 0, 0, 2, 30, 10);
        QCOMPARE(int(p2.Points.size()), OZ_DZSteps);
        for (const QPointF& q : p2.Points) QVERIFY(std::abs(q.y() + 10) > 1e-6);
        QVERIFY(Near(At(p2, 239.9).x(), -1)); // still on the left line just before c
    }

    // A parameter set that divides by zero stops with the floating-point error; the points computed
    // before it stay, and nothing infinite or undefined is ever among them.
    void characteristicFailures_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<std::vector<double>>("params"); // Zср, Фмч, K, Rпр, Фпр, Xy
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("points"); // -1: some, fewer than all
        const QString zero = QStringLiteral("Ошибка вычисления характеристики: деление на ноль.");
        const QString overflow = QStringLiteral("Ошибка вычисления характеристики: переполнение.");
        // With K = 0, the divisor K² is zero on the very first ray, so no point is kept.
        QTest::newRow("ellipse with start values")
            << int(otEllipse) << std::vector<double>{0, 0, 0, 0, 0, 0} << zero << 0;
        QTest::newRow("ellipse K = 0")
            << int(otEllipse) << std::vector<double>{10, 0, 0, 0, 0, 0} << zero << 0;
        // With Фпр 0, the corner angle c divides by 3·tan 0 = 0 inside PoligonAngles, before any
        // ray is cast.
        QTest::newRow("polygon with start values")
            << int(otPoligon) << std::vector<double>{0, 0, 0, 0, 0, 0} << zero << 0;
        QTest::newRow("polygon Фпр = 0")
            << int(otPoligon) << std::vector<double>{0, 0, 0, 10, 0, 5} << zero << 0;
        // Xy 0 fails on the bottom corner, in q/Xy with q = 10.
        QTest::newRow("polygon Xy = 0")
            << int(otPoligon) << std::vector<double>{0, 0, 0, 10, 60, 0} << zero << 0;
        // Near 90° the ellipse radius nears 1.75e308, and the release radius, 1.05 times as long,
        // passes the largest double first; the points up to there stay.
        QTest::newRow("overflow on the way")
            << int(otEllipse) << std::vector<double>{1.75e308, 90, 1, 0, 0, 0} << overflow << -1;
        // An unknown type returns before any work: no message, no points and no scale.
        QTest::newRow("no type") << -1 << std::vector<double>{10, 0, 0, 0, 0, 0} << QString() << 0;
    }
    void characteristicFailures() {
        QFETCH(int, type);
        QFETCH(std::vector<double>, params);
        QFETCH(QString, error);
        QFETCH(int, points);
        QString message;
        const TOZ_DZPoints p =
            Apply(type, params[0], params[1], params[2], params[3], params[4], params[5], &message);
        QCOMPARE(message, error);
        // A failure never leaves a scale, because the scale is set only after the last point.
        QVERIFY(!p.Scale);
        QCOMPARE(p.Points.size(), p.Release.size());
        if (points >= 0)
            QCOMPARE(int(p.Points.size()), points);
        else
            QVERIFY(!p.Points.empty() && int(p.Points.size()) < OZ_DZSteps);
        for (size_t i = 0; i < p.Points.size(); ++i)
            QVERIFY(std::isfinite(p.Points[i].x()) && std::isfinite(p.Release[i].y()));
    }

    void tableOrderAndOutline() {
        TOZ_DZTable t;
        // An empty table outlines to the origin alone.
        QCOMPARE(t.Outline(), std::vector<QPointF>{QPointF(0, 0)});
        QSignalSpy posts(&t, &TOZ_DZTable::AfterPost);
        FillTable(t, {{1, 1}, {2, 1}, {2, 2}});
        QCOMPARE(posts.count(), 3);
        // New rows go on top, so the third point, Id 3, is row 0.
        QCOMPARE(t.data(t.index(0, 0)).toInt(), 3);
        QCOMPARE(t.data(t.index(2, 0)).toInt(), 1);
        QCOMPARE(t.headerData(0, Qt::Horizontal).toString(), QStringLiteral("№"));
        QVERIFY(!(t.flags(t.index(0, 0)) & Qt::ItemIsEditable));
        // From the highest Id down, closed back to the first drawn point.
        QCOMPARE(t.Outline(), (std::vector<QPointF>{{2, 2}, {2, 1}, {1, 1}, {2, 2}}));
        // An edit of a row stays open until posted; editing another row posts it.
        QVERIFY(t.setData(t.index(2, 1), 5.0));
        QCOMPARE(t.State(), TOZ_DZTable::dsEdit);
        QCOMPARE(posts.count(), 3);
        // Editing row 0 while row 2 is open posts row 2 first, which is one more AfterPost, and
        // then opens row 0.
        QVERIFY(t.setData(t.index(0, 2), 7.0));
        QCOMPARE(posts.count(), 4);
        QCOMPARE(t.EditRow(), 0);
        // Cancel rolls back only the open row 0, to its saved Y of 2; the posted X = 5 of row 2
        // stays.
        t.Cancel();
        QCOMPARE(t.Rows()[0], (TOZ_DZPoint{3, 2, 2}));
        QCOMPARE(t.Rows()[2], (TOZ_DZPoint{1, 5, 1}));
        // Text that neither the default nor the C locale reads as a number is refused.
        QVERIFY(!t.setData(t.index(0, 1), QStringLiteral("abc")));
        // A cancelled insert leaves nothing; a deleted row's Id is not given again.
        t.Insert();
        QCOMPARE(t.rowCount(), 4);
        t.Cancel();
        QCOMPARE(t.rowCount(), 3);
        t.Delete(0);
        QCOMPARE(t.rowCount(), 2);
        // Ids 1 to 3 came from the fill and 4 went to the cancelled insert, so the next row takes
        // 5.
        QCOMPARE(t.Insert(), 0);
        QCOMPARE(t.Rows()[0].Id, 5);
        // Deleting the open inserted row only cancels it; no second row is removed.
        t.Delete(0);
        QCOMPARE(t.rowCount(), 2);
        QCOMPARE(t.State(), TOZ_DZTable::dsBrowse);
        QSignalSpy refreshes(&t, &TOZ_DZTable::AfterRefresh);
        // With no open edit, Refresh posts nothing and emits AfterRefresh once.
        t.Refresh();
        QCOMPARE(refreshes.count(), 1);
    }

    void jsonRoundTrip() {
        QTemporaryDir dir;
        const QString file = dir.filePath("points.json");
        TOZ_DZTable t;
        FillTable(t, {{1.5, -2.25}, {0.1, 1e-7}, {-3, 4}});
        // Deleting row 1, which holds Id 2, leaves a gap in the Ids; the negative X and the tiny Y
        // test that the numbers come back from the JSON text.
        t.Delete(1);
        t.SaveToFile(file);
        TOZ_DZTable u;
        u.LoadFromFile(file);
        QCOMPARE(u.Rows(), t.Rows());
        QCOMPARE(u.Insert(), 0);
        QCOMPARE(u.Rows()[0].Id, 4); // the next Id after the highest loaded
        // A file holding the largest number a row may have: the rows are numbered afresh in their order so
        // the new row's number neither overflows nor repeats one.
        u.SetRows(TOZ_DZTable::RowsFromJson(R"({"columns":["Id","X","Y"],"rows":[[5,1,1],[2147483646,2,2]]})",
                                            file));
        // 2147483646 and 5 are renumbered 2 and 1 in that order, and the new row takes 3.
        QCOMPARE(u.Insert(), 0);
        QCOMPARE(u.Rows(), (std::vector<TOZ_DZPoint>{{3, 0, 0}, {2, 2, 2}, {1, 1, 1}}));
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Each message is only the tail that follows the common prefix checked in badFiles.
        QTest::newRow("not JSON") << QByteArray("{\"columns\": [") << "текст не в формате JSON";
        QTest::newRow("wrong columns")
            << QByteArray("{\"columns\": [\"Id\", \"R\", \"X\"], \"rows\": []}") << "нужны столбцы Id, X, Y.";
        // A top-level array has no columns to read, so it fails the columns check.
        QTest::newRow("array at top") << QByteArray("[1, 2, 3]") << "нужны столбцы Id, X, Y.";
        QTest::newRow("no rows") << QByteArray("{\"columns\": [\"Id\", \"X\", \"Y\"]}")
                                 << "нет строк таблицы.";
        QTest::newRow("text value") << QByteArray(
                                           "{\"columns\": [\"Id\", \"X\", \"Y\"], \"rows\": [[1, \"a\", 2]]}")
                                    << "неверные данные в строке 1 таблицы.";
        // Row numbers in messages count from 1, so the fractional Id is reported in row 2.
        QTest::newRow("fractional Id")
            << QByteArray("{\"columns\": [\"Id\", \"X\", \"Y\"], \"rows\": [[1, 0, 0], [2.5, 1, 2]]}")
            << "неверные данные в строке 2 таблицы.";
        QTest::newRow("short row") << QByteArray("{\"columns\": [\"Id\", \"X\", \"Y\"], \"rows\": [[1, 2]]}")
                                   << "неверные данные в строке 1 таблицы.";
        QTest::newRow("repeated Id")
            << QByteArray("{\"columns\": [\"Id\", \"X\", \"Y\"], \"rows\": [[4, 0, 0], [4, 1, 2]]}")
            << "номер 4 встречается дважды.";
    }
    void badFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath("bad.json");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        TOZ_DZTable t;
        // A table with one row shows that a failed load leaves the rows as they were.
        FillTable(t, {{1, 2}});
        const std::vector<TOZ_DZPoint> before = t.Rows();
        try {
            t.LoadFromFile(file);
            QFAIL("the file was taken");
        } catch (const Exception& e) {
            QVERIFY2(
                e.Message().startsWith(QStringLiteral("Файл «") + file + QStringLiteral("» не является")),
                qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
        QCOMPARE(t.Rows(), before);
        try {
            // A missing file fails before any parsing, with the open message rather than the
            // not-a-points-file one.
            t.LoadFromFile(dir.filePath("missing.json"));
            QFAIL("a missing file was taken");
        } catch (const Exception& e) {
            QVERIFY(e.Message().startsWith(QStringLiteral("Не удалось открыть файл")));
        }
    }
};

WAVELOOK_REGISTER_TEST(TestVectorCore)
#include "tst_vector_core.moc"
