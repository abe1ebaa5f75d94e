/*
 * Implements TCmplxValue, keeping the pair (Re, Im) and the pair (Modul, angle in degrees) in
 * step: each arithmetic method changes one pair, then CalcMA or CalcRI derives the other from it.
 * Every stored angle passes through SetAngle or AngleTo360, which fold it into [0, 360). NoValue
 * in a modulus or angle carries through division and through CalcRe and CalcIm, and the string
 * methods print it as "-". FormatPrintf checks a printf format before handing it to snprintf.
 */
#include "uCmplx.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

// Both factories fill in the other representation at once and set the default formats: two
// decimals for the modulus, none for the angle.
TCmplxValue TCmplxValue::CreateByRI(double Re, double Im) {
    TCmplxValue v;
    v.Re = Re;
    v.Im = Im;
    v.CalcMA();
    v.FormatModul = QStringLiteral("%.2f");
    v.FormatAngle = QStringLiteral("%.0f");
    return v;
}

TCmplxValue TCmplxValue::CreateByMA(double Modul, double Angle) {
    TCmplxValue v;
    v.Modul = Modul;
    v.SetAngle(Angle);
    v.CalcRI();
    v.FormatModul = QStringLiteral("%.2f");
    v.FormatAngle = QStringLiteral("%.0f");
    return v;
}

void TCmplxValue::SetAngle(double Value) {
    fAngle = Value;
    AngleTo360();
}

void TCmplxValue::CalcMA() {
    CalcMA(Re, Im);
}

void TCmplxValue::CalcMA(double ARe, double AIm) {
    Modul = CalcModul(ARe, AIm);
    SetAngle(CalcAngle(ARe, AIm));
}

void TCmplxValue::CalcRI() {
    CalcRI(Modul, fAngle);
}

void TCmplxValue::CalcRI(double AModul, double AAngle) {
    Re = CalcRe(AModul, AAngle);
    Im = CalcIm(AModul, AAngle);
}

// A NoValue modulus or angle gives NoValue for both parts, so an undefined value stays undefined
// after CalcRI.
double TCmplxValue::CalcRe(double Modul, double Angle) {
    if (Modul == NoValue || Angle == NoValue) return NoValue;
    return Modul * std::cos(Angle * DegToRad);
}

double TCmplxValue::CalcIm(double Modul, double Angle) {
    if (Modul == NoValue || Angle == NoValue) return NoValue;
    return Modul * std::sin(Angle * DegToRad);
}

double TCmplxValue::CalcModul(double Re, double Im) {
    return std::sqrt(Re * Re + Im * Im);
}

// For (-1, 1) the arc tangent gives -45, and adding 180 yields 135. For (-1, -1) it gives 45,
// minus 180 is -135, and the loop turns that into 225. A zero vector has no direction and returns
// NoValue before the loop.
double TCmplxValue::CalcAngle(double Re, double Im) {
    double result;
    if (Re == 0 && Im > 0)
        result = 90;
    else if (Re == 0 && Im < 0)
        result = -90;
    else if (Re > 0 && Im == 0)
        result = 0;
    else if (Re < 0 && Im == 0)
        result = 180;
    else if (Re == 0 && Im == 0)
        return NoValue;
    else if (Re < 0 && Im > 0)
        result = std::atan(Im / Re) * RadToDeg + 180;
    else if (Re < 0 && Im < 0)
        result = std::atan(Im / Re) * RadToDeg - 180;
    else
        result = std::atan(Im / Re) * RadToDeg;
    // A NaN component gives NaN here; it must not spin the loop below.
    while (result < 0 || result >= 360) result += result < 0 ? 360 : -360;
    return result;
}

void TCmplxValue::AngleTo360() {
    fAngle = AngleTo360(fAngle);
}

// -30 becomes 330 and 725 becomes 5.
double TCmplxValue::AngleTo360(double Angle) {
    // The bound keeps the loop to at most 28 turns; NoValue and NaN fall outside it.
    if (!(Angle >= -10000 && Angle <= 10000)) return NoValue;
    while (Angle < 0 || Angle >= 360) Angle += Angle < 0 ? 360 : -360;
    return Angle;
}

QString TCmplxValue::ModulToStr(const QString& FormatStr) const {
    if (Modul == NoValue) return QStringLiteral("-");
    return FormatPrintf(FormatStr, Modul);
}

QString TCmplxValue::AngleToStr(const QString& FormatStr) const {
    if (fAngle == NoValue) return QStringLiteral("-");
    return FormatPrintf(FormatStr, fAngle);
}

void TCmplxValue::PlusValue(double Value) {
    Re += Value;
    CalcMA();
}

void TCmplxValue::PlusValue(const TCmplxValue& Value) {
    Re += Value.Re;
    Im += Value.Im;
    CalcMA();
}

// With modulus 10 at 30 degrees, dividing by 2 gives modulus 5, and CalcRI rebuilds Re as about
// 4.33 and Im as 2.5.
void TCmplxValue::DivOnValue(double Value) {
    if (Value == 0 || Value == NoValue || Modul == NoValue)
        Modul = NoValue;
    else
        Modul /= Value;
    CalcRI();
}

void TCmplxValue::DivOnValue(const TCmplxValue& Value) {
    if (Value.Modul == 0 || Value.Modul == NoValue || Modul == NoValue)
        Modul = NoValue;
    else
        Modul /= Value.Modul;
    // The difference goes through SetAngle, so 30 minus 90 is stored as 300.
    if (fAngle == NoValue || Value.fAngle == NoValue)
        SetAngle(NoValue);
    else
        SetAngle(fAngle - Value.fAngle);
    CalcRI();
}

// Returns an empty string for an empty format. The format comes back unformatted unless it holds
// exactly one floating conversion: "%.2f kV" formats, while "%d", "%lf" and "%.2f/%.2f" come back
// as written. "%%" is a literal percent.
QString FormatPrintf(const QString& FormatStr, double Value) {
    if (FormatStr.isEmpty()) return QString();
    // Only one conversion of a double is allowed: anything else would read arguments that are not there.
    const QByteArray format = FormatStr.toLatin1();
    int conversions = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < format.size() && QByteArrayView("-+ #0123456789.").contains(format[j])) ++j;
        if (j >= format.size() || !QByteArrayView("fFeEgGaA").contains(format[j])) return FormatStr;
        ++conversions;
        i = j;
    }
    if (conversions != 1) return FormatStr;
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format.constData(), Value);
    // snprintf reports the full length even when it truncates, so the count is clamped to the 511
    // characters the buffer holds; a negative result gives an empty string.
    QString text = QString::fromLatin1(buffer, n < 0 ? 0 : std::min<int>(n, sizeof buffer - 1));
    const QString point = QLocale().decimalPoint();
    // Every '.' is replaced, so "3.14" reads "3,14" under a comma locale.
    if (point != QLatin1String(".")) text.replace(QLatin1Char('.'), point);
    return text;
}
