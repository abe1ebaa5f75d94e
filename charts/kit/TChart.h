#pragma once

#include "TChartAxis.h"
#include "TChartSeries.h"
#include "TChartTools.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QFontMetrics;

class TChart;

// The tools of one chart, in drawing order. The list owns nothing.
class TChartTools {
public:
    explicit TChartTools(TChart* Chart) : fChart(Chart) {}
    // Puts a tool made elsewhere into the chart (taking it out of any other chart).
    void Add(TChartTool* Tool);
    void Remove(TChartTool* Tool);
    int Count() const { return static_cast<int>(fItems.size()); }
    TChartTool* Items(int Index) const { return fItems[Index]; }
    const QList<TChartTool*>& List() const { return fItems; }

private:
    friend class TChart;
    TChart* fChart;
    QList<TChartTool*> fItems;
};

enum class TPanningMode { None, Horizontal, Vertical, Both };

// A chart widget: a plot rectangle inside pixel margins, a left (value) and a bottom axis, series and tools.
// Everything is painted by Draw, on screen and into any other rectangle.
class TChart : public QWidget {
public:
    explicit TChart(QWidget* Parent = nullptr);
    ~TChart() override;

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

    // The plot rectangle in widget coordinates (right and bottom inclusive).
    QRect ChartRect() const;
    // Renders the whole chart into Rect of any painter (printer page, PDF, image) through the same code as
    // the screen; a rectangle of another size scales the picture.
    void Draw(QPainter& Painter, const QRect& Rect);
    // Repaints at once.
    void Repaint();
    // Schedules a repaint, or defers it to EndUpdate.
    void Invalidate();
    void BeginUpdate();
    void EndUpdate();
    // Sets an axis range as a user scroll would, asking OnAllowScroll first; false when refused.
    bool ScrollAxis(TChartAxis* Axis, double Min, double Max);

    // Panning with a mouse button drag; off by default.
    TPanningMode AllowPanning() const { return fPanning; }
    void SetAllowPanning(TPanningMode Mode) { fPanning = Mode; }
    Qt::MouseButton ScrollButton() const { return fScrollButton; }
    void SetScrollButton(Qt::MouseButton Button) { fScrollButton = Button; }

    // Zooming with a mouse button drag; off by default. A rectangle dragged to the right and down zooms
    // both axes into it; a drag to the left or up restores the ranges from before the first zoom.
    bool AllowZoom() const { return fAllowZoom; }
    void SetAllowZoom(bool Value) { fAllowZoom = Value; }
    Qt::MouseButton ZoomButton() const { return fZoomButton; }
    void SetZoomButton(Qt::MouseButton Button) { fZoomButton = Button; }
    // Both axes to the values under a rectangle of widget pixels; the ranges before the first zoom are kept.
    void ZoomRect(const QRect& Rect);
    // Back to the ranges from before the first zoom; nothing when not zoomed.
    void UndoZoom();
    bool Zoomed() const { return fZoomed; }
    // The rectangle being dragged, empty when none.
    QRect ZoomDragRect() const;

    // A press and release at the same spot that no tool took.
    std::function<void(TChart* Sender, const QPoint& Pos)> OnClick;
    std::function<void(TChart* Sender)> OnDblClick;
    std::function<void(TChart* Sender, QPainter& Canvas)> OnBeforeDrawSeries;
    std::function<void(TChart* Sender, QPainter& Canvas)> OnAfterDraw;
    std::function<void(TChartAxis* Axis, double& Min, double& Max, bool& AllowScroll)> OnAllowScroll;
    // After a zoom into a rectangle and after an undone zoom.
    std::function<void(TChart* Sender)> OnZoom;
    std::function<void(TChart* Sender)> OnUndoZoom;
    std::function<void(TChart* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>
        OnMouseDown;
    std::function<void(TChart* Sender, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;
    std::function<void(TChart* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>
        OnMouseUp;

    // Called by axes, series and tools.
    void InvalidateLayout();
    void SeriesChanged();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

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
    bool fRepaintQueued = false;
    mutable bool fLayoutValid = false;
    mutable QRect fPlot;
    TPanningMode fPanning = TPanningMode::None;
    Qt::MouseButton fScrollButton = Qt::RightButton;
    QPointer<TChartTool> fCaptured;
    bool fPressed = false;
    bool fPanningNow = false;
    QPoint fPressPos;
    QPoint fLastPos;
    bool fAllowZoom = false;
    Qt::MouseButton fZoomButton = Qt::LeftButton;
    bool fZoomingNow = false;
    QPoint fZoomOrigin;
    QPoint fZoomCurrent;
    bool fZoomed = false;
    // Ranges and automatic flags of the bottom and the left axis before the first zoom.
    struct TAxisState {
        double Min = 0, Max = 0;
        bool Automatic = false;
    };
    TAxisState fUnzoomed[2];
};
