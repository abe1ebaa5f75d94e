#pragma once
// A complex quantity kept both as (Re, Im) and as (modulus, angle in degrees), with an explicit "no value"
// marker that survives every operation and prints as "-".

#include <QString>

#include <limits>

// Angles are kept in degrees everywhere; these turn them into radians for the trigonometric functions and
// back (the doubles nearest to pi / 180 and 180 / pi).
inline constexpr double DegToRad = 0.017453292519943295;
inline constexpr double RadToDeg = 57.29577951308232;

struct TCmplxValue {
    // The most negative finite double: a Double equal to it means "undefined" (tests are exact).
    static constexpr double NoValue = -std::numeric_limits<double>::max();

    double Re = 0.0;
    double Im = 0.0;
    double Modul = 0.0;
    QString FormatModul;
    QString FormatAngle;

    static TCmplxValue CreateByRI(double Re, double Im);
    static TCmplxValue CreateByMA(double Modul, double Angle);

    // Always in [0, 360) or NoValue.
    double Angle() const { return fAngle; }
    void SetAngle(double Value);

    void CalcMA();
    void CalcMA(double Re, double Im);
    void CalcRI();
    void CalcRI(double Modul, double Angle);

    static double CalcRe(double Modul, double Angle);
    static double CalcIm(double Modul, double Angle);
    static double CalcModul(double Re, double Im);
    // The exact axis directions come before the arc tangent, so (0, -5) is exactly 270.
    static double CalcAngle(double Re, double Im);
    void AngleTo360();
    // NoValue outside [-10000, 10000].
    static double AngleTo360(double Angle);

    // printf-style formats with one double; the decimal separator is the locale's.
    QString ModulToStr(const QString& FormatStr) const;
    QString ModulToStr() const { return ModulToStr(FormatModul); }
    QString AngleToStr(const QString& FormatStr) const;
    QString AngleToStr() const { return AngleToStr(FormatAngle); }

    void PlusValue(double Value);
    void PlusValue(const TCmplxValue& Value);
    // A zero or undefined divisor makes the modulus undefined; the angle stays.
    void DivOnValue(double Value);
    // Polar division: moduli divide, angles subtract.
    void DivOnValue(const TCmplxValue& Value);

private:
    double fAngle = 0.0;
};

// One double through a printf-style format ("%.2f", "%8.3e", …), with the locale's decimal separator.
QString FormatPrintf(const QString& FormatStr, double Value);
