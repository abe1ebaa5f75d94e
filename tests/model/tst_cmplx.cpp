// Complex values with degree angles and the "no value" marker.

#include "uCmplx.h"

#include <QTest>

#include "uTestRegistry.h"

#include <cmath>

namespace {
// Shorthand for the library's no-value marker. The rows below use it as the expected angle or part
// wherever none is defined, and it is compared with == rather than with a tolerance.
constexpr double No = TCmplxValue::NoValue;
}

class TestCmplx : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test starts and ends with US English as the default locale. texts() switches the locale
    // per row, so without this the decimal separator in later text checks would depend on the row
    // that ran before.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void byRI_data() {
        QTest::addColumn<double>("re");
        QTest::addColumn<double>("im");
        QTest::addColumn<double>("modul");
        QTest::addColumn<double>("angle");
        // A zero vector has modulus 0 but no direction, so its angle is the marker rather than 0.
        QTest::newRow("zero") << 0.0 << 0.0 << 0.0 << No;
        // Angles come out in the range 0 to 360: straight down reads 270, not -90.
        QTest::newRow("down is 270") << 0.0 << -5.0 << 5.0 << 270.0;
        QTest::newRow("up") << 0.0 << 5.0 << 5.0 << 90.0;
        QTest::newRow("left") << -3.0 << 0.0 << 3.0 << 180.0;
        QTest::newRow("right") << 3.0 << 0.0 << 3.0 << 0.0;
        QTest::newRow("third quadrant") << -1.0 << -1.0 << std::sqrt(2.0) << 225.0;
        QTest::newRow("fourth quadrant") << 1.0 << -1.0 << std::sqrt(2.0) << 315.0;
        QTest::newRow("second quadrant") << -1.0 << 1.0 << std::sqrt(2.0) << 135.0;
    }
    void byRI() {
        QFETCH(double, re);
        QFETCH(double, im);
        QFETCH(double, modul);
        QFETCH(double, angle);
        const TCmplxValue v = TCmplxValue::CreateByRI(re, im);
        QCOMPARE(v.Modul, modul);
        // The marker is compared exactly. Real angles get a 1e-12 tolerance because degrees
        // derived from the parts, such as 225 for (-1, -1), need not land on the exact double.
        if (angle == No)
            QVERIFY(v.Angle() == No);
        else
            QVERIFY(std::abs(v.Angle() - angle) < 1e-12);
        // The parts given are kept as they are, not recomputed from modulus and angle.
        QCOMPARE(v.Re, re);
        QCOMPARE(v.Im, im);
    }

    void byMA_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("normalised");
        // Angles are wrapped into 0 to 360 by whole turns: -725 + 3·360 = 355, 10000 - 27·360 =
        // 280, -10000 + 28·360 = 80.
        QTest::newRow("-725") << -725.0 << 355.0;
        QTest::newRow("360") << 360.0 << 0.0;
        QTest::newRow("10000") << 10000.0 << 280.0;
        QTest::newRow("-10000") << -10000.0 << 80.0;
        // Just past ±10000 degrees, and for NaN or the marker itself, the angle is refused and
        // becomes the marker.
        QTest::newRow("10000.5") << 10000.5 << No;
        QTest::newRow("-10000.5") << -10000.5 << No;
        QTest::newRow("NaN") << std::nan("") << No;
        QTest::newRow("no value") << No << No;
    }
    void byMA() {
        QFETCH(double, angle);
        QFETCH(double, normalised);
        const TCmplxValue v = TCmplxValue::CreateByMA(10, angle);
        QCOMPARE(v.Angle(), normalised);
        // The modulus stays 10 even when the angle is refused.
        QCOMPARE(v.Modul, 10.0);
        if (normalised == No) {
            // With no angle neither part can be formed, so both parts are the marker and the angle
            // text is a dash.
            QVERIFY(v.Re == No && v.Im == No);
            QCOMPARE(v.AngleToStr(), QStringLiteral("-"));
        } else {
            // The constant turns degrees into radians, so Re is 10·cos of the wrapped angle.
            QCOMPARE(v.Re, 10 * std::cos(normalised * 0.017453292519943295));
        }
    }

    void rightAngleIsNotSnapped() {
        // cos of 90 degrees in doubles is a tiny nonzero number. CreateByMA keeps it instead of
        // rounding Re to 0, while Im comes out exactly 2.
        const TCmplxValue v = TCmplxValue::CreateByMA(2, 90);
        QCOMPARE(v.Re, 2 * std::cos(90 * 0.017453292519943295));
        QVERIFY(v.Re != 0.0);
        QCOMPARE(v.Im, 2.0);
    }

    void texts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("re");
        QTest::addColumn<double>("im");
        QTest::addColumn<QString>("modul");
        QTest::addColumn<QString>("angle");
        // Modulus text has two decimals with the locale's separator; angle text is in whole
        // degrees, or a dash when there is no angle.
        QTest::newRow("zero, en") << "en_US" << 0.0 << 0.0 << "0.00"
                                  << "-";
        QTest::newRow("zero, ru") << "ru_RU" << 0.0 << 0.0 << "0,00"
                                  << "-";
        // (3, 4) has modulus 5 and an angle of about 53.13 degrees, shown as 53.
        QTest::newRow("3-4-5, ru") << "ru_RU" << 3.0 << 4.0 << "5,00"
                                   << "53";
        // The double nearest 2.005 lies just below it, so two decimals give 2.00, not 2.01.
        QTest::newRow("rounding") << "en_US" << 0.0 << -2.005 << "2.00"
                                  << "270";
    }
    void texts() {
        QFETCH(QString, locale);
        QFETCH(double, re);
        QFETCH(double, im);
        QLocale::setDefault(QLocale(locale));
        const TCmplxValue v = TCmplxValue::CreateByRI(re, im);
        QTEST(v.ModulToStr(), "modul");
        QTEST(v.AngleToStr(), "angle");
    }

    void formats() {
        TCmplxValue never; // never passed through a constructor: no formats
        // Without formats the text is a null QString, not the dash used for the marker.
        QCOMPARE(never.ModulToStr(), QString());
        TCmplxValue v = TCmplxValue::CreateByRI(1, 1);
        // A format passed in replaces the default: √2 = 1.41421… reads 1.4142 with four decimals.
        QCOMPARE(v.ModulToStr(QStringLiteral("%.4f")), QStringLiteral("1.4142"));
        v.Modul = No;
        QCOMPARE(v.ModulToStr(), QStringLiteral("-"));
        // A format that would read arguments that are not there is shown as it stands.
        QCOMPARE(FormatPrintf(QStringLiteral("%s"), 1.0), QStringLiteral("%s"));
        // Two conversions with one argument also come back unchanged. Meanwhile %% is a literal
        // percent sign, so 12.34 reads "12.3 %".
        QCOMPARE(FormatPrintf(QStringLiteral("%.1f%.1f"), 1.0), QStringLiteral("%.1f%.1f"));
        QCOMPARE(FormatPrintf(QStringLiteral("%.1f %%"), 12.34), QStringLiteral("12.3 %"));
    }

    void arithmetic() {
        TCmplxValue v = TCmplxValue::CreateByRI(1, 2);
        // Adding the opposite vector leaves modulus 0 and, as for a zero built from parts, no
        // angle.
        v.PlusValue(TCmplxValue::CreateByRI(-1, -2));
        QCOMPARE(v.Modul, 0.0);
        QVERIFY(v.Angle() == No);

        v = TCmplxValue::CreateByRI(1, 0);
        // Adding a real number adds to the real part: 1 + 2 gives modulus 3 at 0 degrees.
        v.PlusValue(2.0);
        QCOMPARE(v.Modul, 3.0);
        QCOMPARE(v.Angle(), 0.0);

        v = TCmplxValue::CreateByMA(4, 30);
        // Dividing by real zero makes the modulus and both parts the marker but keeps the angle of
        // 30.
        v.DivOnValue(0.0);
        QVERIFY(v.Modul == No && v.Re == No && v.Im == No);
        QCOMPARE(v.Angle(), 30.0);

        v = TCmplxValue::CreateByMA(4, 30);
        v.DivOnValue(-2.0); // a negative modulus with the old angle: the pair points the other way
        // 4 / -2 = -2: the sign goes into the modulus and the angle stays 30, so Re = -2·cos 30°.
        QCOMPARE(v.Modul, -2.0);
        QCOMPARE(v.Angle(), 30.0);
        QVERIFY(std::abs(v.Re + 2 * std::cos(30 * 0.017453292519943295)) < 1e-12);

        v = TCmplxValue::CreateByMA(6, 10);
        // Complex division divides the moduli and subtracts the angles: 6 / 2 = 3, and 10 - 30 =
        // -20 wraps to 340.
        v.DivOnValue(TCmplxValue::CreateByMA(2, 30));
        QCOMPARE(v.Modul, 3.0);
        QCOMPARE(v.Angle(), 340.0);

        v = TCmplxValue::CreateByMA(6, 10);
        // Dividing by the zero vector leaves no angle either, unlike dividing by real zero.
        v.DivOnValue(TCmplxValue::CreateByRI(0, 0));
        QVERIFY(v.Modul == No && v.Angle() == No && v.Re == No);
    }
};

WAVELOOK_REGISTER_TEST(TestCmplx)
#include "tst_cmplx.moc"
