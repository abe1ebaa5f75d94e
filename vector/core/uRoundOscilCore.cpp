/*
 * Turns channel readings at the cursor into what the phasor diagram draws. ReadPhasorSample and
 * MakePhasorSample form each channel's sample, RMS and angle. CalcPhasorPicture combines rows of
 * those into row texts, arrow tips, and either a common scale or per-kind scales with labelled
 * rings. Angles are measured from one reference row's angle, so a reference without an angle
 * removes every row's angle and arrow. RoundOscilLayout gives the circle and axes for a radius,
 * and PhasorLabelPlace and PlaceLabels choose where text boxes go around the tips without
 * overlapping; no function keeps state between calls.
 */
#include "uRoundOscilCore.h"

#include "uCmplx.h"
#include "uFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

TPhasorSample MakePhasorSample(std::optional<double> Sample, const std::optional<TCurrentValues>& Values,
                               std::optional<double> Angle) {
    TPhasorSample s;
    s.Sample = Sample;
    if (!Values) return s;
    s.Current1 = Values->Current1;
    // An angle is kept only with a measurement, and only when it is finite and not the kernel's
    // NoAngle marker; otherwise the sample has a value but no direction.
    if (Angle && *Angle != NoAngle && std::isfinite(*Angle)) s.Angle = Angle;
    return s;
}

TPhasorSample ReadPhasorSample(const TCurrentCalc& Calc, const TAnalogColumn& Column, std::size_t Index) {
    if (Index >= Column.Count()) return {};
    // Starts as NoAngle, so if the calculation leaves it unchanged, MakePhasorSample reads it as
    // no angle.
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
    // Worked: own 30°, base 300° gives −270, then 90; own 300°, base 30° gives 270, which an180
    // turns into −90.
    if (a < 0) a += 360;
    if (View == an180 && a > 180) a -= 360;
    return a;
}

QString RowText(std::optional<double> Value, std::optional<double> Angle, const QLocale& Locale,
                const QString& Units) {
    if (!Value) return QStringLiteral("-");
    QString text = FormatFloat(QStringLiteral("#######0.##"), *Value, Locale);
    if (!Units.isEmpty()) text += QLatin1Char(' ') + Units;
    text += QStringLiteral("∠");
    if (!Angle) return text + QLatin1Char('-');
    return text + FormatFloat(QStringLiteral("##0.##"), *Angle, Locale) + QStringLiteral("°");
}

std::optional<QPointF> ArrowTip(const TPhasorSample& Sample, bool UseCurentValue,
                                std::optional<double> BaseAngel) {
    const std::optional<double> v = PhasorValue(Sample, UseCurentValue);
    if (!v || !Sample.Angle || !BaseAngel) return std::nullopt;
    // Converts degrees to radians; the tip is not normalised here, so its length is the raw value
    // until a caller scales it.
    const double a = (*Sample.Angle - *BaseAngel) * DegToRad;
    return QPointF(*v * std::cos(a), *v * std::sin(a));
}

double PhasorScale(const std::vector<std::optional<double>>& Values) {
    // Starting at the smallest positive double means an empty list, all-missing values or only
    // non-positive ones give that floor instead of 0, so a division by the result never divides by
    // zero.
    double result = std::numeric_limits<double>::denorm_min();
    for (const std::optional<double>& v : Values)
        if (v && *v > result) result = *v;
    return result;
}

TPhasorKind PhasorKind(const QString& Units, const QString& ChId) {
    // Units decide first, by their last case-folded letter, so V, kV, В and кВ all end in a
    // voltage letter; amps and amp end in other letters and are matched whole.
    const QString u = Units.trimmed().toCaseFolded();
    if (!u.isEmpty()) {
        const QChar last = u.back();
        if (last == u'v' || last == u'в') return TPhasorKind::Voltage;
        if (last == u'a' || last == u'а' || u == QLatin1String("amps") || u == QLatin1String("amp"))
            return TPhasorKind::Current;
        return TPhasorKind::Other;
    }
    const QString name = ChId.trimmed();
    if (name.isEmpty()) return TPhasorKind::Other;
    // Without units, the name's first letter decides; the Cyrillic У counts as a voltage too.
    const QChar first = name.front().toUpper();
    if (first == u'U' || first == u'V' || first == u'У') return TPhasorKind::Voltage;
    if (first == u'I') return TPhasorKind::Current;
    return TPhasorKind::Other;
}

TPhasorRing PhasorRing(TPhasorKind Kind, double Scale, const QString& Units, const QLocale& Locale) {
    TPhasorRing ring;
    ring.Kind = Kind;
    if (!(Scale > 0) || !std::isfinite(Scale)) return ring;
    // The largest value with one significant digit not above the scale.
    const double unit = std::pow(10.0, std::floor(std::log10(Scale)));
    // The tiny tolerance keeps a quotient that rounding left just below a whole number from losing
    // a digit; the min below caps a nice value nudged past Scale at the full circle.
    double nice = std::floor(Scale / unit + 1e-9) * unit;
    if (!(nice > 0)) nice = Scale;
    ring.Radius = std::min(1.0, nice / Scale);
    // A base unit of thousands is written with its kilo: 2000 A is "2 kA".
    QString units = Units.trimmed();
    double shown = nice;
    // Only exactly V, A, В or А get a kilo; units that already carry a prefix, such as kV, are
    // shown as they are.
    const bool base = units == QLatin1String("V") || units == QLatin1String("A") ||
                      units == QStringLiteral("В") || units == QStringLiteral("А");
    if (base && nice >= 1000) {
        shown = nice / 1000;
        // A Latin unit gets a Latin k, a Cyrillic one the Cyrillic к.
        units.prepend(units.front().unicode() < 128 ? QLatin1Char('k') : QChar(u'к'));
    }
    ring.Label = RoundedFloatToStr(shown, ReadingDigits, Locale) +
                 (units.isEmpty() ? QString() : QLatin1Char(' ') + units);
    return ring;
}

TPhasorPicture CalcPhasorPicture(const std::vector<TPhasorRowInput>& Rows, bool UseCurentValue, int BaseArrow,
                                 const QLocale& Locale, bool ByKind) {
    TPhasorPicture p;
    // An out-of-range or −1 reference measures angles from 0; a valid reference with no angle
    // leaves BaseAngel empty, which empties every row's angle and tip below.
    if (BaseArrow < 0 || static_cast<std::size_t>(BaseArrow) >= Rows.size())
        p.BaseAngel = 0.0;
    else
        p.BaseAngel = Rows[static_cast<std::size_t>(BaseArrow)].Sample.Angle;
    const TPhasorKind kinds[] = {TPhasorKind::Voltage, TPhasorKind::Current, TPhasorKind::Other};
    // The scale of each kind (or of all when not by kind) and the units its ring is labelled with.
    double scales[3] = {0, 0, 0};
    QString units[3];
    // By kind, a row's slot is its kind's enum index, matching kinds[]; otherwise every row falls
    // in slot 0, so slots 1 and 2 gather nothing.
    auto slot = [&](const TPhasorRowInput& r) { return ByKind ? static_cast<int>(r.Kind) : 0; };
    for (int k = 0; k < 3; ++k) {
        std::vector<std::optional<double>> shown;
        for (const TPhasorRowInput& r : Rows)
            if (r.ViewOnRoundOscil && slot(r) == k) {
                shown.push_back(PhasorValue(r.Sample, UseCurentValue));
                // A ring is labelled with the units of the first shown row of its kind that has
                // any.
                if (units[k].isEmpty()) units[k] = r.Units;
            }
        scales[k] = PhasorScale(shown);
        // A ring is made only for a kind with shown arrows and a largest value above PhasorScale's
        // floor; the loop order puts voltages first.
        if (ByKind && !shown.empty() && scales[k] > std::numeric_limits<double>::denorm_min())
            p.Rings.push_back(PhasorRing(kinds[k], scales[k], units[k], Locale));
    }
    // By kind, the tips are already divided by their kind's scale below, so the drawing uses 1.
    p.Scale = ByKind ? 1.0 : scales[0];
    p.Rows.reserve(Rows.size());
    for (const TPhasorRowInput& r : Rows) {
        TPhasorRow row;
        // Each row's value, text and tip use the row's own value mode.
        row.Value = PhasorValue(r.Sample, r.UseCurentValue);
        row.Angle = RowAngle(r.Sample, p.BaseAngel, r.AngelView);
        row.Text = RowText(row.Value, row.Angle, Locale, r.Units);
        if (r.ViewOnRoundOscil) {
            row.Tip = ArrowTip(r.Sample, r.UseCurentValue, p.BaseAngel);
            // Worked: a current of 400 with a largest current of 500 gets its tip at 0.8 of the
            // unit circle.
            if (ByKind && row.Tip) *row.Tip /= scales[slot(r)];
        }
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
    // S·cos 45° puts the cross's corners on the diagonals at radius S.
    const double d = S * std::cos(45 * DegToRad);
    l.AxisCross = QRectF(QPointF(-d, -d), QPointF(d, d));
    l.VertArrow = QLineF(0, -S, 0, S);
    l.HorzArrow = QLineF(-S, 0, S, 0);
    return l;
}

TLabelPlace PhasorLabelPlace(double X, double Y) {
    if (X == 0 || !std::isfinite(X) || !std::isfinite(Y)) return TLabelPlace::None;
    // atan covers −90..90, and adding 180 for a negative X spreads the angle over −90..270, so
    // Below takes (225, 270) and (−90, −45). Worked: (1, −2) gives −63.4, below; (−1, −1) gives
    // 225, left.
    double theta = std::atan(Y / X) * RadToDeg;
    if (X < 0) theta += 180;
    if (theta >= -45 && theta <= 45) return TLabelPlace::Right;
    if (theta > 45 && theta < 135) return TLabelPlace::Above;
    if (theta >= 135 && theta <= 225) return TLabelPlace::Left;
    return TLabelPlace::Below;
}

std::vector<QRectF> PlaceLabels(const std::vector<TLabelWish>& Wishes, const std::vector<QRectF>& Fixed,
                                const QRectF& Bounds) {
    std::vector<QRectF> placed;
    auto inside = [&](QRectF Box) {
        // Right and bottom are pulled in before left and top, so a box larger than Bounds ends up
        // aligned to Bounds' top-left.
        if (Box.right() > Bounds.right()) Box.moveRight(Bounds.right());
        if (Box.bottom() > Bounds.bottom()) Box.moveBottom(Bounds.bottom());
        if (Box.left() < Bounds.left()) Box.moveLeft(Bounds.left());
        if (Box.top() < Bounds.top()) Box.moveTop(Bounds.top());
        return Box;
    };
    auto free = [&](const QRectF& Box) {
        for (const QRectF& f : Fixed)
            if (f.intersects(Box)) return false;
        for (const QRectF& o : placed)
            if (o.intersects(Box)) return false;
        return true;
    };
    // The box of size Size whose side or corner faces the anchor from direction (dx, dy), Gap away.
    auto beside = [](const QPointF& Anchor, const QSizeF& Size, double Dx, double Dy, double Gap) {
        // Y is negated because the boxes are in pixels, where a positive Dy (up) means a smaller
        // y. Worked: direction (1, 0) puts the box's left edge Gap to the right of the anchor,
        // centred on it vertically.
        const QPointF c = Anchor + QPointF(Dx * (Size.width() / 2 + Gap), -Dy * (Size.height() / 2 + Gap));
        return QRectF(c - QPointF(Size.width() / 2, Size.height() / 2), Size);
    };
    for (const TLabelWish& w : Wishes) {
        // The wished side as a direction, then the others by closeness to it.
        double base = 0;
        switch (w.Place) {
        case TLabelPlace::Above:
            base = 90;
            break;
        case TLabelPlace::Left:
            base = 180;
            break;
        case TLabelPlace::Below:
            base = 270;
            break;
        default:
            break;
        }
        QRectF first = inside(w.TopLeft ? QRectF(*w.TopLeft, w.Size)
                                        : beside(w.Anchor, w.Size, std::cos(base * DegToRad),
                                                 std::sin(base * DegToRad), w.Gap));
        // Boxes are claimed in the order of Wishes, so an earlier wish takes a contested place.
        bool done = free(first);
        if (done) placed.push_back(first);
        // Farther out step by step; at each distance every direction, the wished one first.
        for (int ring = 0; ring < 12 && !done; ++ring) {
            // Each ring steps out by 0.6 of the box height plus 2 pixels, with twelve rings at
            // most.
            const double gap = w.Gap + ring * (w.Size.height() * 0.6 + 2);
            for (int turn = 0; turn <= 8 && !done; ++turn) {
                // turn 0..8 gives offsets 0, +45, −45, +90, −90, +135, −135, +180, −180 from the
                // wished direction, alternating sides as they widen.
                const double a = (base + (turn % 2 ? 1 : -1) * ((turn + 1) / 2) * 45.0) * DegToRad;
                const QRectF box = inside(beside(w.Anchor, w.Size, std::cos(a), std::sin(a), gap));
                if (free(box)) {
                    placed.push_back(box);
                    done = true;
                }
            }
        }
        // No free place within reach (more texts than room): where it wished to be.
        if (!done) placed.push_back(first);
    }
    // Holds one box per wish, in the order of Wishes.
    return placed;
}

QString CursorTimeText(double TimeMs, const QLocale& Locale) {
    return QStringLiteral("T=") + FormatFloat(QStringLiteral("######0.0##"), TimeMs, Locale);
}
