#pragma once
// One analog channel as a chart strip: the samples over the common time axis, the caption, the red cursor
// and the readout of the value and the measurements at the cursor.

#include "TChart.h"
#include "uGlobal.h"
#include "uMeasure.h"
#include "uSampleStore.h"

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

// The measurement a frame shows at one sample.
struct TCursorMeasure {
    // Nothing when the measurement cannot be formed.
    std::optional<TCurrentValues> Values;
    // Degrees (NoAngle for a fundamental of zero); nothing when there is neither a stored nor a formed one.
    std::optional<double> Angle;
};

// The chart-click handler a list gives every chart of its frames.
using TChtClickEvent = std::function<void(TChart* Sender, const QPoint& Pos)>;

// Yellow, green or red for a phase designation holding a, b or c (in that order, any case); dark grey for
// anything else.
QColor PhaseColor(const TAnalog& Info);

class TAFrame1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int MinHeight = 50;

    explicit TAFrame1(QWidget* Parent = nullptr);
    ~TAFrame1() override;

    TChart* cht;
    // x = row time in ms, y = the value as the store holds it; read from the column, never copied.
    TFastLineSeries* Series;
    TColorLineTool* Cursor;
    TAxisScrollBarTool* AxScrolBar;
    TAnnotationTool* Anotation;
    TAnnotationTool* AnatationCaption;
    QWidget* pnlResize;
    // Whole measurement series, bound to computed columns by BindMeasureSeries; empty until then.
    TFastLineSeries* SCurrent1;
    TFastLineSeries* SCurrent2;
    TFastLineSeries* SCurrent3;
    TFastLineSeries* SCurrent5;
    TFastLineSeries* SAngle;
    bool StartResize = false;
    QPoint PMouse;
    TAnalog Info;
    // Position in the list's display order.
    int Tag = 0;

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
    // The measurement at sample Point; nothing when it cannot be formed (no column, no nominal frequency,
    // bad spacing, record too short).
    std::optional<TCurrentValues> CalcCurrentValues(int Point, double& Angle) const;
    // What the readout shows at sample Point: the measurement, and the angle stored in SAngle (a computed
    // channel keeps its own there) or else the measured one.
    TCursorMeasure MeasureAt(int Point) const;
    // The frame height, at least MinHeight.
    void SetFrameHeight(int Height);

    void chtAllowScroll(TChartAxis* Axis, double& AMin, double& AMax, bool& AllowScroll);
    void pnlResizeMouseDown(const QPoint& GlobalPos);
    void pnlResizeMouseMove(const QPoint& GlobalPos);
    void pnlResizeMouseUp();
    void chtResize();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void UnbindMeasureSeries();

    double fFrequency = 0.0;
    const TSampleStore* fStore = nullptr;
    const TAnalogColumn* fColumn = nullptr;
    std::unique_ptr<TCurrentCalc> fCalc;
    TMeasureSeries* fMeasure = nullptr;
};
