#pragma once
// A chart without a window: a plot rectangle inside pixel margins, a left (value) and a bottom axis, series
// and tools, painted by Draw into any rectangle. The screen's TChart is this chart in a widget; printouts
// and wavelook-cli draw charts of this kind where no widget exists.

#include "TChartAxis.h"
#include "TChartSeries.h"
#include "TChartTools.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>

#include <functional>
#include <vector>

class QFontMetrics;
class QPainter;
class TCustomChart;

// The tools of one chart, in drawing order. The list owns nothing.
class TChartTools {
public:
    explicit TChartTools(TCustomChart* Chart) : fChart(Chart) {}
    // Puts a tool made elsewhere into the chart (taking it out of any other chart).
    void Add(TChartTool* Tool);
    void Remove(TChartTool* Tool);
    int Count() const { return static_cast<int>(fItems.size()); }
    TChartTool* Items(int Index) const { return fItems[Index]; }
    const QList<TChartTool*>& List() const { return fItems; }

private:
    friend class TCustomChart;
    TCustomChart* fChart;
    QList<TChartTool*> fItems;
};

class TCustomChart {
public:
    TCustomChart();
    TCustomChart(const TCustomChart&) = delete;
    TCustomChart& operator=(const TCustomChart&) = delete;
    // Series and tools outlive their chart only detached: they never call back into it.
    virtual ~TCustomChart();

    // The chart's size in pixels; a widget's is its own.
    virtual int Width() const { return fWidth; }
    virtual int Height() const { return fHeight; }
    virtual void SetSize(int Width, int Height);

    TChartAxis* LeftAxis() const { return fLeftAxis; }
    TChartAxis* BottomAxis() const { return fBottomAxis; }

    int MarginLeft() const { return fMarginLeft; }
    int MarginRight() const { return fMarginRight; }
    int MarginTop() const { return fMarginTop; }
    int MarginBottom() const { return fMarginBottom; }
    void SetMarginLeft(int Pixels);
    void SetMarginRight(int Pixels);
    void SetMarginTop(int Pixels);
    void SetMarginBottom(int Pixels);

    // Colour of the panel around the plot, and of the plot itself.
    QColor Color() const { return fColor; }
    void SetColor(const QColor& Color);
    QColor PlotColor() const { return fPlotColor; }
    void SetPlotColor(const QColor& Color);
    bool FrameVisible() const { return fFrameVisible; }
    void SetFrameVisible(bool Value);
    // Smooths arrows, shapes and markers; line traces always stay one crisp pixel.
    bool AntiAlias() const { return fAntiAlias; }
    void SetAntiAlias(bool Value);
    // Clips every series to the plot rectangle; on by default. Off, only series under a TClipSeriesTool
    // are clipped (all drawing still stays inside the chart).
    bool ClipPoints() const { return fClipPoints; }
    void SetClipPoints(bool Value);
    QFont LabelFont() const { return fLabelFont; }
    void SetLabelFont(const QFont& Font);

    // Series in drawing order; a series joins with TChartSeries::SetParentChart or AddSeries.
    void AddSeries(TChartSeries* Series);
    void RemoveSeries(TChartSeries* Series);
    int SeriesCount() const { return static_cast<int>(fSeries.size()); }
    TChartSeries* Series(int Index) const { return fSeries[Index]; }
    TChartTools* Tools() { return &fTools; }

    // The plot rectangle in chart pixels (right and bottom inclusive).
    QRect ChartRect() const;
    // Renders the whole chart into Rect of any painter (screen, printer page, PDF, image); a rectangle of
    // another size scales the picture.
    void Draw(QPainter& Painter, const QRect& Rect);
    // Repaints at once (a widget on screen).
    void Repaint();
    // Schedules a repaint, or defers it to EndUpdate.
    void Invalidate();
    void BeginUpdate();
    void EndUpdate();
    // Sets an axis range as a user scroll would, asking OnAllowScroll first; false when refused.
    bool ScrollAxis(TChartAxis* Axis, double Min, double Max);
    // A range the user sets (scroll, zoom): on an axis bound to a master, which only reports its master's
    // range, it goes to OnBoundAxisRange, for whoever owns the master to apply; elsewhere to the axis.
    void SetUserRange(TChartAxis* Axis, double Min, double Max);

    std::function<void(TCustomChart* Sender, QPainter& Canvas)> OnBeforeDrawSeries;
    std::function<void(TCustomChart* Sender, QPainter& Canvas)> OnAfterDraw;
    std::function<void(TChartAxis* Axis, double& Min, double& Max, bool& AllowScroll)> OnAllowScroll;
    std::function<void(TChartAxis* Axis, double Min, double Max)> OnBoundAxisRange;

    // Called by axes, series and tools.
    void InvalidateLayout();
    void SeriesChanged();

protected:
    // A widget puts the picture on screen (Now: at once); a chart without one has nothing to do.
    virtual void RequestRepaint(bool Now);
    // A tool left the chart.
    virtual void ToolRemoved(TChartTool* Tool);
    // The size changed: this chart's layout and every chart bound to its axes follow.
    void SizeChanged();
    const QList<TChartTool*>& ToolList() const { return fTools.fItems; }

private:
    friend class TChartTools;
    friend class TChartSeries;
    void EnsureLayout() const;
    int LabelColumnWidth(int SpanPixels) const;
    int ScrollBarRoom() const;
    void DrawGrid(QPainter& Painter, const QRect& Plot);
    void DrawAxes(QPainter& Painter, const QRect& Plot);
    std::vector<double> Ticks(const TChartAxis* Axis, const QFontMetrics& Metrics) const;
    void DetachSeries(TChartSeries* Series);

    TChartAxis* fLeftAxis;
    TChartAxis* fBottomAxis;
    QList<TChartSeries*> fSeries;
    TChartTools fTools;
    int fWidth = 0;
    int fHeight = 0;
    int fMarginLeft = 8;
    int fMarginRight = 12;
    int fMarginTop = 8;
    int fMarginBottom = 4;
    QColor fColor = Qt::white;
    QColor fPlotColor = Qt::white;
    bool fFrameVisible = true;
    bool fAntiAlias = false;
    bool fClipPoints = true;
    QFont fLabelFont;
    int fUpdateCount = 0;
    bool fUpdatePending = false;
    mutable bool fLayoutValid = false;
    mutable QRect fPlot;
};
