#pragma once
// What a digital channel's strip shows, without a window: a grey block wherever the signal is 1, the name
// at the left, the red cursor. The oscillogram window's strip (TDFrame1) shows it on screen; printouts and
// wavelook-cli render draw the same chart.

#include "TCustomChart.h"
#include "uGlobal.h"
#include "uSampleStore.h"

#include <QColor>
#include <QObject>

class TDChart {
public:
    static constexpr double LevelOn = 1.0;
    static constexpr double LevelOff = -5.0;
    static constexpr int DefaultHeight = 17;
    static constexpr int MarginLeft = 225;

    // Sets Chart up as a digital channel's strip on the Background colour (the window's); series and tools
    // belong to Owner.
    TDChart(QObject* Owner, TCustomChart* Chart, const QColor& Background);
    virtual ~TDChart();
    TDChart(const TDChart&) = delete;
    TDChart& operator=(const TDChart&) = delete;

    TCustomChart* Chart() const { return fChart; }
    // Steps: two points at every change, a few points per channel, so they live in the series itself.
    TAreaSeries* Series;
    TColorLineTool* Cursor;
    TColorLineTool* Axis;
    TAnnotationTool* Anotation;
    TClipSeriesTool* clpsrstl;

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

    // The name fills the strip's height: the largest font whose line fits.
    void chtResize();
    // The strip's background: Color, or the one it was made with.
    void SetBackground(const QColor& Color);
    void RestoreBackground();

private:
    TCustomChart* fChart;
    QColor fBackground;
    double fOldValue = LevelOff;
    TDigital fDigital;
};
