#pragma once
// What an analog channel's chart shows, without a window: the samples over the common time axis, the
// caption with the channel's name and units, the red cursor and the readout of the value and the
// measurements at the cursor. The oscillogram window's frame (TAFrame1) shows it on screen; printouts and
// wavelook-cli render draw the same chart where no widget exists.

#include "TCustomChart.h"
#include "uGlobal.h"
#include "uMeasure.h"
#include "uSampleStore.h"

#include <QColor>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

// The measurement a chart shows at one sample.
struct TCursorMeasure {
    // Nothing when the measurement cannot be formed.
    std::optional<TCurrentValues> Values;
    // Degrees (NoAngle for a fundamental of zero); nothing when there is neither a stored nor a formed one.
    std::optional<double> Angle;
};

// The phase of a channel: a, b or c of its phase designation (in that order, any case); without one there,
// the phase its name spells (the letter after the quantity, "Ia", "Ub", "IBURC1", or a name part of its
// own, "IBUR_SUM_A"); 0 for none.
char PhaseOf(const TAnalog& Info);
// Yellow, green or red for phase a, b or c; dark grey for a channel without a phase.
QColor PhaseColor(const TAnalog& Info);
// The units as the readout and the captions show them: without the blanks around.
QString UnitsOf(const TAnalog& Info);

// Caption and readout positions for a chart height: all six readout lines show at every height a frame
// can take, in one column while they fit, else in two or three, with the font as large as the room allows.
struct TReadoutLayout {
    int CaptionTop = 5;
    int CaptionHeight = 22;
    int CaptionFont = 13;
    int Top = 35;
    int Font = 13;
    int LineSpacing = 15;
    int Columns = 1;
    // The readout's box: as wide as its columns.
    int Width = 0;
    // The margin is too small at this height: the box reaches over the plot, on a background of its own.
    bool Overlay = false;
};
// The layout for a chart Height pixels high whose readout lines are Lines, within Width pixels from the
// chart's left edge; LabelFont is the chart's label font (family of the texts).
TReadoutLayout LayoutReadout(int Height, int Width, const QStringList& Lines, const QFont& LabelFont);

class TAChart {
public:
    // The frame on screen: never lower than this, with a resize handle of ResizeStrip pixels below the
    // chart.
    static constexpr int MinHeight = 50;
    static constexpr int ResizeStrip = 2;
    // Room left of the value axis for the caption and the readout. The time axis places the first sample
    // 274 pixels in (its 224-pixel margin and 50-pixel offset); the plot starts there, no earlier.
    static constexpr int MarginLeft = 200;

    // Sets Chart up as an analog channel's chart; series and tools belong to Owner.
    TAChart(QObject* Owner, TCustomChart* Chart);
    virtual ~TAChart();
    TAChart(const TAChart&) = delete;
    TAChart& operator=(const TAChart&) = delete;

    TCustomChart* Chart() const { return fChart; }
    // x = row time in ms, y = the value as the store holds it; read from the column, never copied.
    TFastLineSeries* Series;
    TColorLineTool* Cursor;
    TAxisScrollBarTool* AxScrolBar;
    TAnnotationTool* Anotation;
    TAnnotationTool* AnatationCaption;
    // Whole measurement series, bound to computed columns by BindMeasureSeries; empty until then.
    TFastLineSeries* SCurrent1;
    TFastLineSeries* SCurrent2;
    TFastLineSeries* SCurrent3;
    TFastLineSeries* SCurrent5;
    TFastLineSeries* SAngle;
    TAnalog Info;

    void Init(TChartAxis* BottomAxis, const TAnalog& ChanelInfo, double Frequency);
    double Frequency() const { return fFrequency; }

    // Draws Column of Store (no copy) and measures it at the cursor. Store and Column must outlive the
    // binding; a later call rebinds, and drops measurement series bound before.
    void SetColumn(const TSampleStore& Store, const TAnalogColumn& Column);
    // After the samples of the bound column were (re)written: drops the measurement series of the old
    // samples and repaints. The series themselves are computed by whoever shows them.
    void AfterAllDataLoad();
    // Binds SCurrent1 ... SAngle to the computed columns of Values (no copy); a kind not computed (its
    // column does not hold one value per sample) stays empty. Values must outlive the binding.
    void BindMeasureSeries(TMeasureSeries& Values);
    bool HasMeasureSeries() const { return fMeasure != nullptr; }
    // Shows or hides the curve of harmonic 1, 2, 3 or 5; other numbers are ignored.
    void SetHarmonicVisible(int Harmonic, bool Visible);
    TFastLineSeries* HarmonicSeries(int Harmonic) const;

    // Puts the cursor on sample ArPoint and rewrites the readout; an index outside the series is ignored.
    void SetCursor(int ArPoint);
    // The readout's lines at sample Point, as the chart shows them.
    QStringList ReadoutLines(int Point) const;
    // The measurement at sample Point; nothing when it cannot be formed (no column, no nominal frequency,
    // bad spacing, record too short).
    std::optional<TCurrentValues> CalcCurrentValues(int Point, double& Angle) const;
    // What the readout shows at sample Point: the measurement, and the angle stored in SAngle (a computed
    // channel keeps its own there) or else the measured one.
    TCursorMeasure MeasureAt(int Point) const;

    // Lowest and highest y over every point, gap points included; both 0 without a value.
    void GetYMinMax(double& Min, double& Max) const;
    // The value axis to Min ... Max, ends set in an order that never puts the minimum above the maximum.
    void SetYMinMax(double Min, double Max);

    void chtAllowScroll(TChartAxis* Axis, double& AMin, double& AMax, bool& AllowScroll);
    // Lays the caption and the readout out for the chart's height.
    void chtResize();
    // The caption does not fit its box: its name is elided.
    bool CaptionElided() const;

private:
    void UnbindMeasureSeries();
    bool ReadoutFits() const;

    TCustomChart* fChart;
    double fFrequency = 0.0;
    const TSampleStore* fStore = nullptr;
    const TAnalogColumn* fColumn = nullptr;
    std::unique_ptr<TCurrentCalc> fCalc;
    TMeasureSeries* fMeasure = nullptr;
};
