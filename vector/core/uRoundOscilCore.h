#pragma once
// What a phasor diagram shows at the cursor, without widgets: the reading of each channel, the legend row
// texts, the arrow tips, the scale and the geometry of the circle and the axes. The diagram window and
// wavelook-cli phasors both go through these functions.

#include "uMeasure.h"
#include "uSampleStore.h"

#include <QLineF>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// Angle mode of a legend row's text.
enum TAngelView { anReal, an180 };

// One channel at the cursor sample, as the diagram reads it.
struct TPhasorSample {
    // The instantaneous value (a gap keeps its stored number); nothing without a sample at the cursor.
    std::optional<double> Sample;
    // RMS of the fundamental; nothing when the measurement cannot be formed.
    std::optional<double> Current1;
    // Phase angle of the fundamental in degrees; nothing when the measurement cannot be formed or the
    // fundamental is zero.
    std::optional<double> Angle;
};

// The reading from the measurement at the sample: Values empty means no measurement, so no RMS and no
// angle; the kernel's NoAngle becomes no angle.
TPhasorSample MakePhasorSample(std::optional<double> Sample, const std::optional<TCurrentValues>& Values,
                               std::optional<double> Angle);
// The reading of sample Index of a stored channel (nothing beyond the column's end).
TPhasorSample ReadPhasorSample(const TCurrentCalc& Calc, const TAnalogColumn& Column, std::size_t Index);

// The row's value: the RMS of the fundamental in the RMS mode (UseCurentValue), else the sample.
std::optional<double> PhasorValue(const TPhasorSample& Sample, bool UseCurentValue);
// The angle the row text shows: own angle − BaseAngel, plus 360 once when negative, and in an180 minus 360
// when above 180. Nothing when either angle is missing.
std::optional<double> RowAngle(const TPhasorSample& Sample, std::optional<double> BaseAngel, TAngelView View);
// "#######0.##" ∠ "##0.##" °, with the channel's Units after the value ("57.3 kV∠120°"); "-" without a
// value, "∠-" without an angle.
QString RowText(std::optional<double> Value, std::optional<double> Angle, const QLocale& Locale,
                const QString& Units = QString());
// Tip of the row's arrow from the origin: value · (cos a, sin a) with a = own angle − BaseAngel, not
// normalised, so a negative value points the opposite way. Nothing without a value or an angle.
std::optional<QPointF> ArrowTip(const TPhasorSample& Sample, bool UseCurentValue,
                                std::optional<double> BaseAngel);

// The scale: the largest value among the given ones, at least the smallest positive double, so the
// diagram never divides by zero. Missing values do not count, nor do negative ones.
double PhasorScale(const std::vector<std::optional<double>>& Values);

// What a channel measures, for "Масштаб по типу": its units say it (V, kV, В, кВ: a voltage; A, kA, Amps,
// А, кА: a current), or else the first letter of its name (U or V, I).
enum class TPhasorKind { Voltage, Current, Other };
TPhasorKind PhasorKind(const QString& Units, const QString& ChId);

// One legend row as the diagram holds it.
struct TPhasorRowInput {
    QString ch_id;
    // The channel's units, as its readout shows them; they follow the row's value.
    QString Units;
    TPhasorKind Kind = TPhasorKind::Other;
    TPhasorSample Sample;
    bool ViewOnRoundOscil = true;
    TAngelView AngelView = anReal;
    bool UseCurentValue = true;
};

// One legend row as the diagram shows it.
struct TPhasorRow {
    std::optional<double> Value;
    // Unrounded, as the text shows it.
    std::optional<double> Angle;
    QString Text;
    // Only for rows whose arrow is drawn.
    std::optional<QPointF> Tip;
};

// A magnitude ring of "Масштаб по типу": at Radius (the circle's radius is 1) it marks the value of its
// Label, in one kind's scale.
struct TPhasorRing {
    TPhasorKind Kind = TPhasorKind::Other;
    double Radius = 0.0;
    QString Label;
};

struct TPhasorPicture {
    // The reference angle: 0 without a reference row, nothing when the reference has no angle.
    std::optional<double> BaseAngel;
    double Scale = 0.0;
    std::vector<TPhasorRow> Rows;
    // With a scale per kind: one ring per kind of shown arrows, voltages first.
    std::vector<TPhasorRing> Rings;
};

// The whole diagram at the cursor: BaseArrow is the reference row's index or -1; the scale takes the
// values of the rows whose arrow is shown, in the diagram's value mode UseCurentValue. ByKind ("Масштаб по
// типу"): every kind's arrows are scaled to the circle on their own, so the scale is 1 and each tip is its
// value over its kind's largest; Rings then say what the circle means for each kind.
TPhasorPicture CalcPhasorPicture(const std::vector<TPhasorRowInput>& Rows, bool UseCurentValue, int BaseArrow,
                                 const QLocale& Locale, bool ByKind = false);
// The ring of a kind whose largest value is Scale: the value below it with one significant digit (63.5
// gives 60), at its share of the circle, labelled with it and the units ("60 kV"; 2500 A gives "2 kA").
TPhasorRing PhasorRing(TPhasorKind Kind, double Scale, const QString& Units, const QLocale& Locale);

// The layers laid out for scale R: the circle of radius R, axes from -S to S with S = 1.1·R, the hidden
// cross, the dotted diagonals out to radius S and the two axis arrows.
struct TRoundOscilLayout {
    double R = 0.0;
    double S = 0.0;
    QRectF Round;
    QRectF Axis;
    QRectF AxisCross;
    QLineF VertArrow;
    QLineF HorzArrow;
};
TRoundOscilLayout RoundOscilLayout(double R);

// Where a phasor's label goes relative to its tip (in data units): none when x is 0, else by the
// direction: right in [-45, 45], above in (45, 135), left in [135, 225], below otherwise.
enum class TLabelPlace { None, Right, Above, Left, Below };
TLabelPlace PhasorLabelPlace(double X, double Y);

// Where the texts over the diagram go, none over another: each wants its place beside an anchor (a tip)
// and takes the nearest free one, moving outward from the anchor, then around it; Fixed boxes (the axis
// labels, the rings' labels) stay where they are and are kept clear of. Every box keeps inside Bounds.
struct TLabelWish {
    QPointF Anchor;
    QSizeF Size;
    TLabelPlace Place = TLabelPlace::Right;
    // Pixels between the anchor and the box in the wished direction.
    double Gap = 0.0;
    // The box's top-left corner where it is wished first; without it, Gap away in the Place direction.
    std::optional<QPointF> TopLeft;
};
std::vector<QRectF> PlaceLabels(const std::vector<TLabelWish>& Wishes, const std::vector<QRectF>& Fixed,
                                const QRectF& Bounds);

// "T=" + the cursor time in ms with "######0.0##".
QString CursorTimeText(double TimeMs, const QLocale& Locale);
