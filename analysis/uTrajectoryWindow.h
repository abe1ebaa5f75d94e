#pragma once
// "Годограф сопротивления": the loop impedances of a bay as trajectories on the R-X plane over the visible
// time window or between the lines of a time label, against the characteristic applied in the record's phasor
// diagram: one colour per loop, a dot per period (its time in the tool tip), the point at the cursor marked,
// and the time each loop first enters the characteristic.

#include "uAnalysisWindow.h"
#include "uLoops.h"

#include <QPointF>
#include <QPointer>

#include <optional>
#include <vector>

class TChart;
class TLineSeries;
class TPointSeries;
class TTimeLable;

class TfrmTrajectory : public TAnalysisWindow {
    Q_OBJECT

public:
    TfrmTrajectory(TRecordAnalysis& Analysis, QWidget* Owner);

    // "Видимое окно", then "Метка 1", "Метка 2"… for the record's time labels.
    QComboBox* cbbSpan;
    TChart* cht;
    QLabel* lblZone;
    QLabel* lblEntry;

    struct TTrace {
        TLoop Loop = lpAB;
        std::vector<TTrajectoryPoint> Points;
        // The first point inside the characteristic, ms.
        std::optional<double> EntryMs;
        // The impedance at the cursor.
        std::optional<TPhasor> AtCursor;
        TLineSeries* Line = nullptr;
        TPointSeries* Dots = nullptr;
        TPointSeries* Mark = nullptr;
    };
    // The loops of the chosen bay whose channels are all given.
    const std::vector<TTrace>& Traces() const { return fTraces; }
    // The outline the trajectories are checked against; empty without a characteristic.
    const std::vector<QPointF>& Characteristic() const { return fZone; }

    // Refresh, then the cursor's points.
    void CursorChangePos() override;
    // Reads the characteristic and the span again and computes the trajectories when they or the bay
    // changed. Neither a characteristic applied nor a label's line dragged tells anyone, so the window
    // also looks every few hundred milliseconds; an unchanged view costs a comparison. True when it
    // computed anew.
    bool Refresh();
    // The samples' span in ms: the visible window or the chosen label's lines.
    std::optional<std::pair<double, double>> SpanMs() const;
    // The tool tip at Pos (in the chart): the loop, time and impedance of the nearest dot; empty when none
    // is within a few pixels.
    QString DotTip(const QPoint& Pos) const;

protected:
    QString TableText() const override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void ReadCharacteristic();
    void FillSpans();
    QString Key() const;
    void Recompute();
    void MarkCursor();
    // The cursor's points, its time and the axes, repainted.
    void ShowCursor();
    void FitAxes();
    // Where an impedance is drawn: itself, or one far off the characteristic at fFar in its direction.
    TPhasor Shown(TPhasor Z) const;
    void chtAfterDraw(QPainter& Canvas);

    std::vector<TTrace> fTraces;
    // The labels in cbbSpan's order after its first item.
    QList<QPointer<TTimeLable>> fLabels;
    std::vector<QPointF> fZone;
    TLineSeries* sZone = nullptr;
    // What the trajectories were computed for: bay, span and characteristic.
    QString fKey;
    double fExtent = 1.0;
    double fFar = 1e5;
};
