#include "uRoundOscilCore.h"

#include "uCmplx.h"
#include "uFormat.h"

#include <cmath>
#include <limits>

TPhasorSample MakePhasorSample(std::optional<double> Sample, const std::optional<TCurrentValues>& Values,
                               std::optional<double> Angle) {
    TPhasorSample s;
    s.Sample = Sample;
    if (!Values) return s;
    s.Current1 = Values->Current1;
    if (Angle && *Angle != NoAngle && std::isfinite(*Angle)) s.Angle = Angle;
    return s;
}

TPhasorSample ReadPhasorSample(const TCurrentCalc& Calc, const TAnalogColumn& Column, std::size_t Index) {
    if (Index >= Column.Count()) return {};
    double angle = NoAngle;
    const std::optional<TCurrentValues> v = Calc.CalcCurrentValues(Index, angle);
    return MakePhasorSample(Column.Value(Index), v, angle);
}

std::optional<double> PhasorValue(const TPhasorSample& Sample, bool UseCurentValue) {
    return UseCurentValue ? Sample.Current1 : Sample.Sample;
}

std::optional<double> RowAngle(const TPhasorSample& Sample, std::optional<double> BaseAngel,
                               TAngelView View) {
    if (!Sample.Angle || !BaseAngel) return std::nullopt;
    double a = *Sample.Angle - *BaseAngel;
    if (a < 0) a += 360;
    if (View == an180 && a > 180) a -= 360;
    return a;
}

QString RowText(std::optional<double> Value, std::optional<double> Angle, const QLocale& Locale) {
    if (!Value) return QStringLiteral("-");
    QString text = FormatFloat(QStringLiteral("#######0.##"), *Value, Locale) + QStringLiteral("∠");
    if (!Angle) return text + QLatin1Char('-');
    return text + FormatFloat(QStringLiteral("##0.##"), *Angle, Locale) + QStringLiteral("°");
}

std::optional<QPointF> ArrowTip(const TPhasorSample& Sample, bool UseCurentValue,
                                std::optional<double> BaseAngel) {
    const std::optional<double> v = PhasorValue(Sample, UseCurentValue);
    if (!v || !Sample.Angle || !BaseAngel) return std::nullopt;
    const double a = (*Sample.Angle - *BaseAngel) * DegToRad;
    return QPointF(*v * std::cos(a), *v * std::sin(a));
}

double PhasorScale(const std::vector<std::optional<double>>& Values) {
    double result = std::numeric_limits<double>::denorm_min();
    for (const std::optional<double>& v : Values)
        if (v && *v > result) result = *v;
    return result;
}

TPhasorPicture CalcPhasorPicture(const std::vector<TPhasorRowInput>& Rows, bool UseCurentValue, int BaseArrow,
                                 const QLocale& Locale) {
    TPhasorPicture p;
    if (BaseArrow < 0 || static_cast<std::size_t>(BaseArrow) >= Rows.size())
        p.BaseAngel = 0.0;
    else
        p.BaseAngel = Rows[static_cast<std::size_t>(BaseArrow)].Sample.Angle;
    std::vector<std::optional<double>> shown;
    for (const TPhasorRowInput& r : Rows)
        if (r.ViewOnRoundOscil) shown.push_back(PhasorValue(r.Sample, UseCurentValue));
    p.Scale = PhasorScale(shown);
    p.Rows.reserve(Rows.size());
    for (const TPhasorRowInput& r : Rows) {
        TPhasorRow row;
        row.Value = PhasorValue(r.Sample, r.UseCurentValue);
        row.Angle = RowAngle(r.Sample, p.BaseAngel, r.AngelView);
        row.Text = RowText(row.Value, row.Angle, Locale);
        if (r.ViewOnRoundOscil) row.Tip = ArrowTip(r.Sample, r.UseCurentValue, p.BaseAngel);
        p.Rows.push_back(row);
    }
    return p;
}

TRoundOscilLayout RoundOscilLayout(double R) {
    TRoundOscilLayout l;
    l.R = R;
    l.S = R + 0.1 * R;
    const double S = l.S;
    l.Round = QRectF(QPointF(-R, -R), QPointF(R, R));
    l.Axis = QRectF(QPointF(-S, -S), QPointF(S, S));
    const double d = S * std::cos(45 * DegToRad);
    l.AxisCross = QRectF(QPointF(-d, -d), QPointF(d, d));
    l.VertArrow = QLineF(0, -S, 0, S);
    l.HorzArrow = QLineF(-S, 0, S, 0);
    return l;
}

TLabelPlace PhasorLabelPlace(double X, double Y) {
    if (X == 0 || !std::isfinite(X) || !std::isfinite(Y)) return TLabelPlace::None;
    double theta = std::atan(Y / X) * RadToDeg;
    if (X < 0) theta += 180;
    if (theta >= -45 && theta <= 45) return TLabelPlace::Right;
    if (theta > 45 && theta < 135) return TLabelPlace::Above;
    if (theta >= 135 && theta <= 225) return TLabelPlace::Left;
    return TLabelPlace::Below;
}

QString CursorTimeText(double TimeMs, const QLocale& Locale) {
    return QStringLiteral("T=") + FormatFloat(QStringLiteral("######0.0##"), TimeMs, Locale);
}
