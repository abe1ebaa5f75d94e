#pragma once
// What a time label shows, without a window: its thin strip (the two lines in the label's colour, the bar
// between them, its time difference "∆T= ") laid out like the time strip, and a copy of each line in every
// chart of the record. The time label list of the oscillogram window shows it on screen; printouts and
// wavelook-cli render draw the same strips and lines.

#include "TCustomChart.h"
#include "uChartColors.h"
#include "uTimeStrip.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QRect>

#include <functional>

// ∆T of lines at Left and Right (milliseconds): row times are whole microseconds, so the difference is taken
// in whole microseconds and carries no rounding noise of the two values.
double DeltaT(double Left, double Right);

class TLableStrip {
public:
    static constexpr int StripHeight = 18;
    static constexpr int LinePenWidth = 2;

    // Sets Chart up as a label's strip on the Background colour (the window's); series and tools belong to
    // Owner.
    TLableStrip(QObject* Owner, TCustomChart* Chart, const QColor& Background);
    virtual ~TLableStrip();
    TLableStrip(const TLableStrip&) = delete;
    TLableStrip& operator=(const TLableStrip&) = delete;

    TCustomChart* Chart() const { return fStripChart; }
    TValueLineTool* LineLeft;
    TValueLineTool* LineRigth;
    TColorLineTool* Cursor;
    TAnnotationTool* lblDelta;
    TColor LableColor = clBlack;

    // Lays the strip out like TimeStrip (one time, one x pixel), takes Color and spans the lines over the
    // time strip's visible window.
    void InitStrip(TTimeStrip& TimeStrip, TColor Color);
    TTimeStrip* TimeStrip() const { return fTimeStrip; }
    // A copy of each line in chtForLine, following the lines when they are propagated.
    void AddTimeLabelToCht(TCustomChart* chtForLine);
    const QList<TColorLineTool*>& LeftLines() const { return fLeftLines; }
    const QList<TColorLineTool*>& RigthLines() const { return fRigthLines; }
    // Every copy of a line to the line's value, then the ∆T text.
    void PropagateLeft();
    void PropagateRigth();
    void WriteDelta();
    // "∆T= " and the time between the lines.
    static QString DeltaText(double LeftMs, double RightMs);
    // Where a line let go at Value comes to rest: on the sample of the record nearest to it (Nearest gives
    // its time, false when there is none), then on its own side of the other line, then inside the record
    // [Start, End]. The other line first: a line held at an end would otherwise cross a line inside the
    // record, and one held at the other line would follow it out of the record while a bar drag has moved
    // that line but not yet snapped it.
    double SnappedValue(double Value, bool IsLeft, const std::function<bool(double, double&)>& Nearest,
                        double Start, double End) const;

    // The bar between the lines in strip pixels, clipped to the visible window; right and bottom outside.
    QRect MidleRect() const;
    // The middle line and the bar, behind the lines.
    void chtBeforeDrawSeries(QPainter& Canvas);

protected:
    // The owner of the line copies.
    QObject* LineOwner() const { return fOwner; }

private:
    QObject* fOwner;
    TCustomChart* fStripChart;
    TTimeStrip* fTimeStrip = nullptr;
    QList<TColorLineTool*> fLeftLines;
    QList<TColorLineTool*> fRigthLines;
    int fLineId = 0;
    QRect fMidleRect;
};
