#pragma once
// The common time axis of one record: the strip whose bottom axis every channel chart is bound to, the
// overview of the whole record with the band that selects the visible window, and the nearest-sample search.

#include "TChart.h"
#include "uGlobal.h"
#include "uSampleStore.h"
#include "uTimeBase.h"
#include "uTimeStrip.h"

#include <QFrame>

#include <cstdint>
#include <functional>

class TTimeLine;

using TTimeLineNotifyEvent = std::function<void(TTimeLine* Sender)>;

// The strip (TTimeStrip) on screen above the overview.
class TTimeLine : public QFrame, public TTimeStrip {
public:
    // The 5 ms below which the visible window never shrinks.
    static constexpr double MinWindow = 5.0;

    explicit TTimeLine(QWidget* Parent = nullptr);
    ~TTimeLine() override;

    // Stores the record's time base and places the trigger; raises "nrates не равен одному" (through the
    // model's rule) unless exactly one rate is given, and then sets nothing up.
    void CreateTimeLine(int nrates, double samp, double timemult, TDateTime FirstTime, TDateTime TrigerTime);
    // Extended reading: the same with the record's rate segments or time stamps (TRateTime's rule).
    void CreateRateSegments(const TCfgFile& Cfg);
    // Row time in µs from the trigger; the data reader calls the same rule through RateTime().
    std::int32_t GetRateTime(std::int32_t timestamp, std::int32_t n) const;
    const TRateTime& RateTime() const { return fRateTime; }
    // Binds both invisible series to the store's time column (the store must outlive the binding), sets the
    // strip's range from the rows, and lays the overview and its band over the whole record.
    void AfterAllDataLoad(const TSampleStore& Store);

    // Nearest row (0-based) to XValue ms among the rows in the strip's visible window / among all rows;
    // XNerestValue receives its time in ms. -1, XNerestValue untouched, when there is none.
    int GetNerestPoint(double XValue, double& XNerestValue) const;
    int GetTotalNerestPoint(double XValue, double& XNerestValue) const;

    // Takes the band's edges as the new visible window within the limits, and fires OnXZoom.
    void AreaResized();
    // The visible window to Start ... End ms, as a drag of the band would set it.
    void SetArea(double Start, double End);
    // Moves the visible window, keeping its width, just far enough for Time ms to stand in it.
    void ShowTime(double Time);
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();

    const TTimeLineNotifyEvent& OnXZoom() const { return fOnXZoom; }
    void SetOnXZoom(TTimeLineNotifyEvent Handler) { fOnXZoom = std::move(Handler); }

    // The record's time base as given to CreateTimeLine; the values the model's rule derives are read from
    // it.
    int nrates() const { return fRateTime.nrates(); }
    double samp() const { return fRateTime.samp(); }
    double ftimemult() const { return fRateTime.TimeMult(); }
    TDateTime FirstTime() const { return fRateTime.FirstTime(); }
    TDateTime TrigerTime() const { return fRateTime.TrigerTime(); }
    bool fUseSamp() const { return fRateTime.UseSamp(); }
    double fT() const { return fRateTime.T(); }
    std::int64_t fBefo() const { return fRateTime.Befo(); }
    // The visible window (ms) as last accepted.
    double AreaMin() const { return fAreaMin; }
    double AreaMax() const { return fAreaMax; }

    // The time strip; its bottom axis is the master time axis.
    TChart* cht;
    // The overview of the whole record.
    TChart* chtXZoomControl;
    TFastLineSeries* SeriesXZoomControl;
    TCursorTool* SnapXZoomControl;
    TColorBandTool* Area;
    TColorLineTool* CursorZoom;
    TColorLineTool* LineMin;
    TColorLineTool* LineMax;

    QSize sizeHint() const override;

private:
    // The model keeps these four privately; the rest of the time base is read from fRateTime.
    TRateTime fRateTime;
    TTimeLineNotifyEvent fOnXZoom;
    double fAreaMin = 0.0;
    double fAreaMax = 0.0;
    const TSampleStore* fStore = nullptr;
};
