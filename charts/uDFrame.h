#pragma once
// One digital channel as a thin strip: a grey block wherever the signal is 1, the name at the left.

#include "TChart.h"
#include "uGlobal.h"
#include "uSampleStore.h"

#include <QWidget>

class QEnterEvent;

class TDFrame1 : public QWidget {
    Q_OBJECT

public:
    static constexpr double LevelOn = 1.0;
    static constexpr double LevelOff = -5.0;

    explicit TDFrame1(QWidget* Parent = nullptr);

    TChart* cht;
    // Steps: two points at every change, a few points per channel, so they live in the series itself.
    TAreaSeries* Series;
    TColorLineTool* Cursor;
    TColorLineTool* Axis;
    TAnnotationTool* Anotation;
    TClipSeriesTool* clpsrstl;
    // Position in the list's display order.
    int Tag = 0;

    void Init(TChartAxis* BottomAxis);
    const TDigital& Info() const { return fDigital; }
    void SetInfo(const TDigital& Value);

    // One value at a row time in ms: a change appends the edge (TimeValue, old level), (TimeValue, new
    // level). Values were checked by the loader: anything but 0 counts as 1.
    void AddPoint(double TimeValue, double YValue);
    // Feeds the first row and the change rows of Column, then closes the steps at the last row's time.
    void LoadColumn(const TSampleStore& Store, const TDigitalColumn& Column);
    // Cursor on the trigger; closes the steps with (M, last level), (M, -5), M the last row's time in ms.
    void AfterAllDataLoad(double M);
    double OldValue() const { return fOldValue; }

    void chtResize();
    void FrameMouseEnter();
    void FrameMouseLeave();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    double fOldValue = LevelOff;
    TDigital fDigital;
};
