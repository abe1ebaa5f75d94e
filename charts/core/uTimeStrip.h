#pragma once
// What the time strip of a record shows, without a window: the master time axis in milliseconds from the
// trigger, the red cursor with its time, and the times of the first sample, the trigger and the last
// sample. The oscillogram window's time axis (TTimeLine) shows it above its overview; printouts and
// wavelook-cli render close every page with it.

#include "TCustomChart.h"
#include "uGlobal.h"
#include "uSampleStore.h"
#include "uTimeBase.h"

#include <QObject>

// A vertical line that labels itself with its own value, so a cursor moved from outside always shows the
// time it stands on.
class TValueLineTool : public TColorLineTool {
public:
    explicit TValueLineTool(QObject* Owner = nullptr) : TColorLineTool(Owner) {}
    void DrawOverSeries(QPainter& Painter, const QRect& Plot) override;
};

class TTimeStrip {
public:
    // Pixels of the strip.
    static constexpr int StripHeight = 49;
    static constexpr int StripMarginLeft = 224;
    static constexpr int StripMarginRight = 2;

    // Sets Chart up as the time strip; series and tools belong to Owner.
    TTimeStrip(QObject* Owner, TCustomChart* Chart);
    virtual ~TTimeStrip();
    TTimeStrip(const TTimeStrip&) = delete;
    TTimeStrip& operator=(const TTimeStrip&) = delete;

    TCustomChart* Chart() const { return fChart; }
    // One invisible point per row (time in ms, 1.0), for the nearest-sample search.
    TFastLineSeries* Series;
    TValueLineTool* Cursor;
    TCursorTool* Snap;
    // "Tмин", "Tсраб" and "Tмакс": three lines in the strip's margin, so a printed strip has all three.
    TAnnotationTool* MinTime;
    TAnnotationTool* Triger;
    TAnnotationTool* MaxTime;

    // The axis minimum at the first sample and the texts of the first sample and the trigger, once the
    // time base is known.
    void PlaceTrigger(const TRateTime& RateTime);
    // Binds the series to the store's time column (the store must outlive the binding), sets the axis
    // maximum from the rows and writes "Tмакс".
    void AfterAllDataLoad(const TSampleStore& Store, TDateTime FirstTime);

private:
    TCustomChart* fChart;
};
