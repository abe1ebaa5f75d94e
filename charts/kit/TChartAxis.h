#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class TCustomChart;

// A snapshot of an axis' value-to-pixel mapping for tight drawing loops.
struct TAxisMap {
    double Min = 0;
    double Start = 0; // pixel of Min
    double Scale = 0; // pixels per value unit; negative on a vertical axis
    double PosF(double Value) const { return Start + (Value - Min) * Scale; }
    // Rounded pixel, clamped far outside any widget so that no value overflows an int.
    int Pos(double Value) const;
};

// One axis of a chart. Horizontal axes grow to the right, vertical axes upwards.
class TChartAxis : public QObject {
public:
    TChartAxis(TCustomChart* Chart, bool Horizontal);
    ~TChartAxis() override;

    TCustomChart* ParentChart() const { return fChart; }
    bool Horizontal() const { return fHorizontal; }

    // A bound axis reports its master's range. Setting one end beyond the other moves the other end along,
    // so minimum <= maximum always holds whatever order a caller uses; non-finite values are ignored.
    // Setting either end switches Automatic off.
    double Minimum() const;
    double Maximum() const;
    void SetMinimum(double Value);
    void SetMaximum(double Value);
    // Both ends at once; swapped when given in reverse.
    void SetMinMax(double Min, double Max);

    // Pixels kept free inside the plot rectangle before the minimum and after the maximum.
    int MinimumOffset() const { return fMinimumOffset; }
    int MaximumOffset() const { return fMaximumOffset; }
    void SetMinimumOffset(int Pixels);
    void SetMaximumOffset(int Pixels);

    // An automatic axis takes its range from the active series drawn on it (gap points included).
    bool Automatic() const { return fAutomatic; }
    void SetAutomatic(bool Value);

    bool Visible() const { return fVisible; }
    void SetVisible(bool Value);
    bool Labels() const { return fLabels; }
    void SetLabels(bool Value);
    // Width (vertical axis) or height (horizontal axis) of the label column in pixels; 0 fits the labels.
    int LabelsSize() const { return fLabelsSize; }
    void SetLabelsSize(int Pixels);
    // Formatter of the label texts; an empty formatter gives the general format (15 significant digits).
    void SetLabelFormat(std::function<QString(double)> Formatter);
    QString FormatLabel(double Value) const;
    // Smallest step between labels; 0 lets the axis choose. Labels never overlap: the step grows by 2, 5,
    // 10, ... times when the texts would not fit.
    double Increment() const { return fIncrement; }
    void SetIncrement(double Value);

    bool GridVisible() const { return fGridVisible; }
    void SetGridVisible(bool Value);
    Qt::PenStyle GridStyle() const { return fGridStyle; }
    void SetGridStyle(Qt::PenStyle Style);
    QColor GridColor() const { return fGridColor; }
    void SetGridColor(const QColor& Color);

    // Copies range, offsets and look; neither the owner nor the binding.
    void Assign(const TChartAxis& Source);

    // Binding: with UsePartnerAxis the axis takes its pixel span from PartnerAxis, and with a master it
    // takes the master's range, so one pixel means one value in both charts. A binding that would make a
    // cycle is refused.
    bool UsePartnerAxis() const { return fUsePartnerAxis; }
    void SetUsePartnerAxis(bool Value);
    TChartAxis* PartnerAxis() const { return fPartnerAxis; }
    void SetPartnerAxis(TChartAxis* Axis);
    TChartAxis* Master() const { return fMaster; }
    void SetMaster(TChartAxis* Axis);
    // Partner and master at once, the usual way to bind a channel chart's time axis.
    void BindTo(TChartAxis* Master);

    // Value to pixel in the widget coordinates of the axis' chart (and of every chart bound to it).
    int CalcPosValue(double Value) const;
    int CalcXPosValue(double Value) const { return CalcPosValue(Value); }
    int CalcYPosValue(double Value) const { return CalcPosValue(Value); }
    // Pixel back to value.
    double CalcPosPoint(int Pixel) const;
    double CalcPosPointF(double Pixel) const;
    // Pixels of the minimum and of the maximum.
    double IStartPos() const;
    double IEndPos() const;
    TAxisMap Map() const;

    // Label positions for a span of the given length in pixels and label extent along the axis.
    std::vector<double> TickValues(double SpanPixels, double MinSpacing) const;

    // Called by the chart when series on the axis changed, so an automatic range is taken again.
    void InvalidateAutomatic() { fAutoDirty = true; }
    // Repaints the axis' chart and every chart bound to the axis.
    void Changed();

private:
    void UpdateAutomatic() const;
    bool WouldCycle(const TChartAxis* Candidate) const;
    void Attach(TChartAxis* Bound);
    void Detach(TChartAxis* Bound);

    TCustomChart* fChart;
    bool fHorizontal;
    mutable double fMinimum = 0;
    mutable double fMaximum = 10;
    int fMinimumOffset = 0;
    int fMaximumOffset = 0;
    bool fAutomatic = true;
    mutable bool fAutoDirty = true;
    bool fVisible = true;
    bool fLabels = true;
    int fLabelsSize = 0;
    std::function<QString(double)> fLabelFormat;
    double fIncrement = 0;
    bool fGridVisible = true;
    Qt::PenStyle fGridStyle = Qt::DashLine;
    QColor fGridColor = QColor(200, 200, 200);
    bool fUsePartnerAxis = false;
    QPointer<TChartAxis> fPartnerAxis;
    QPointer<TChartAxis> fMaster;
    // Axes that follow this one, repainted when its range changes.
    QList<QPointer<TChartAxis>> fBound;
};
