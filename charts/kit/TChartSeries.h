#pragma once

#include "TSeriesSource.h"

#include <QColor>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class TCustomChart;
class TChartAxis;

// Base of every series: points read through a TSeriesSource, the axes they are drawn on, colour and pen.
// Points come either from the built-in memory source (AddXY, AddNullXY) or from an external source given
// with SetSource; the series shares ownership of that source, so a column store can hand out adapters over
// its columns and nothing is copied.
class TChartSeries : public QObject {
public:
    explicit TChartSeries(QObject* Owner = nullptr);
    ~TChartSeries() override;

    TCustomChart* ParentChart() const { return fChart; }
    // Moves the series into the chart's list (nullptr takes it out).
    void SetParentChart(TCustomChart* Chart);

    // Appends to the built-in source and returns the index; -1 while an external source is set.
    int AddXY(double X, double Y);
    // Appends a gap point: kept with its values, never drawn, a line breaks there.
    int AddNullXY(double X, double Y);
    // Empties the built-in source and drops an external one.
    virtual void Clear();
    // Room for Count points in the built-in source, so a long run of additions does not reallocate.
    virtual void Reserve(int Count);
    int Count() const { return fSource->Count(); }
    double XValue(int Index) const;
    double YValue(int Index) const;
    // Writes go to the source; a read-only external source ignores them. Out-of-range indexes are ignored.
    void SetXValue(int Index, double Value);
    void SetYValue(int Index, double Value);
    bool IsNull(int Index) const;

    // Extremes over all points, gap points included; 0 for an empty series.
    virtual double MinXValue() const;
    virtual double MaxXValue() const;
    virtual double MinYValue() const;
    virtual double MaxYValue() const;

    // Pixel to value and back through the series' axes.
    double XScreenToValue(int Pixel) const;
    double YScreenToValue(int Pixel) const;
    int CalcXPos(int Index) const;
    int CalcYPos(int Index) const;

    // An axis of any chart (a bound chart draws on its master's axis); nullptr means the parent chart's
    // bottom (left) axis.
    TChartAxis* CustomHorizAxis() const { return fHorizAxis; }
    void SetCustomHorizAxis(TChartAxis* Axis);
    TChartAxis* CustomVertAxis() const { return fVertAxis; }
    void SetCustomVertAxis(TChartAxis* Axis);
    TChartAxis* GetHorizAxis() const;
    TChartAxis* GetVertAxis() const;

    QColor SeriesColor() const { return fColor; }
    void SetSeriesColor(const QColor& Color);
    int PenWidth() const { return fPenWidth; }
    void SetPenWidth(int Width);
    Qt::PenStyle PenStyle() const { return fPenStyle; }
    void SetPenStyle(Qt::PenStyle Style);
    bool Active() const { return fActive; }
    void SetActive(bool Value);
    QString Title() const { return fTitle; }
    void SetTitle(const QString& Title) { fTitle = Title; }
    // Drawn clipped to the plot rectangle even when the chart lets points out (see TClipSeriesTool).
    bool ClipToPlot() const { return fClipToPlot; }
    void SetClipToPlot(bool Value) { fClipToPlot = Value; }

    // Batches many changes into one repaint.
    void BeginUpdate();
    void EndUpdate();

    void SetSource(std::shared_ptr<TSeriesSource> Source);
    const TSeriesSource& Source() const { return *fSource; }
    bool HasExternalSource() const { return fSource != fMemory; }
    // Tells the series that the points of its source changed: caches are dropped and the chart repaints.
    void Changed();

    // Index range [First, Last] of the points that can appear in the plot rectangle (one neighbour on each
    // side, so lines reach the edges); false when there is none. Binary search when X is sorted.
    bool VisibleRange(const QRect& Plot, int& First, int& Last) const;
    // First index in [From, To) whose X is >= Value (X sorted).
    int LowerBoundX(double Value, int From, int To) const;
    // First index in [From, To) whose X is > Value (X sorted).
    int UpperBoundX(double Value, int From, int To) const;

    // Called by the chart with the clip already set.
    virtual void Draw(QPainter& Painter, const QRect& Plot) = 0;

protected:
    // Extremes of the non-gap Y in [From, To), through a min/max pyramid built once for long series.
    bool RangeMinMaxY(int From, int To, double& Min, double& Max) const;
    void Repaint();
    QPen MakePen() const;
    bool CanDraw() const;

private:
    friend class TCustomChart;
    void UpdateStats() const;

    // Cleared by the chart when it goes first.
    TCustomChart* fChart = nullptr;
    std::shared_ptr<TMemorySeriesSource> fMemory;
    std::shared_ptr<TSeriesSource> fSource;
    QPointer<TChartAxis> fHorizAxis;
    QPointer<TChartAxis> fVertAxis;
    QColor fColor = Qt::red;
    int fPenWidth = 1;
    Qt::PenStyle fPenStyle = Qt::SolidLine;
    bool fActive = true;
    bool fClipToPlot = false;
    QString fTitle;
    int fUpdateCount = 0;
    bool fUpdatePending = false;

    mutable TMinMaxPyramid fPyramid;
    mutable bool fStatsValid = false;
    mutable double fMinX = 0, fMaxX = 0, fMinY = 0, fMaxY = 0;
};

// One pixel column of a decimated trace: the extremes of its non-gap points and whether the trace joins
// the column before it (both neighbouring points are not gaps).
struct TLineColumn {
    int X = 0;
    int First = 0;
    int Last = 0;
    bool HasValue = false;
    double MinY = 0;
    double MaxY = 0;
    double FirstY = 0;
    double LastY = 0;
    bool JoinPrev = false;
};

// A plain line through the points. When the visible range holds more points than the plot has pixel
// columns, each column is drawn as one vertical segment from its lowest to its highest point, joined to
// its neighbours, so a repaint costs about the number of pixels.
class TFastLineSeries : public TChartSeries {
public:
    explicit TFastLineSeries(QObject* Owner = nullptr);

    void Draw(QPainter& Painter, const QRect& Plot) override;
    // The columns of the index range [First, Last]; a point's column is its pixel on the horizontal axis.
    // Requires X sorted. Public so that the decimation can be checked against a scan.
    std::vector<TLineColumn> CalcColumns(int First, int Last) const;
    // Whether Draw decimates the given visible range on a plot of this width.
    bool Decimates(int First, int Last, const QRect& Plot) const;

private:
    void DrawPlain(QPainter& Painter, int First, int Last);
    void DrawDecimated(QPainter& Painter, int First, int Last);
};

// A line with optional point markers.
class TLineSeries : public TFastLineSeries {
public:
    explicit TLineSeries(QObject* Owner = nullptr);

    bool PointerVisible() const { return fPointerVisible; }
    void SetPointerVisible(bool Value);
    int PointerSize() const { return fPointerSize; }
    void SetPointerSize(int Pixels);

    void Draw(QPainter& Painter, const QRect& Plot) override;

private:
    bool fPointerVisible = false;
    int fPointerSize = 3;
};

// A filled area between the points and a baseline: the plot's bottom edge, or Origin with UseOrigin. With
// Stairs each point holds its level until the next X; without it the area follows straight lines, which
// draws steps when the points already hold both corners of every edge.
class TAreaSeries : public TChartSeries {
public:
    explicit TAreaSeries(QObject* Owner = nullptr);

    bool Stairs() const { return fStairs; }
    void SetStairs(bool Value);
    bool UseOrigin() const { return fUseOrigin; }
    void SetUseOrigin(bool Value);
    double Origin() const { return fOrigin; }
    void SetOrigin(double Value);
    // Colour of the outline; invalid means no outline.
    QColor LineColor() const { return fLineColor; }
    void SetLineColor(const QColor& Color);

    void Draw(QPainter& Painter, const QRect& Plot) override;

private:
    bool fStairs = false;
    bool fUseOrigin = false;
    double fOrigin = 0;
    QColor fLineColor;
};

// Dot: one pixel per point, drawn in batches, for outlines made of thousands of points.
enum class TPointerStyle { Circle, Rectangle, Cross, Dot };

// Markers only, each point in its own colour.
class TPointSeries : public TChartSeries {
public:
    explicit TPointSeries(QObject* Owner = nullptr);

    using TChartSeries::AddXY;
    // Appends a point drawn in Color (an invalid colour draws it in the series colour).
    int AddXY(double X, double Y, const QColor& Color);
    QColor PointColor(int Index) const;
    void SetPointColor(int Index, const QColor& Color);
    int PointerSize() const { return fPointerSize; }
    void SetPointerSize(int Pixels);
    TPointerStyle PointerStyle() const { return fStyle; }
    void SetPointerStyle(TPointerStyle Style);
    // The darker outline of circles and rectangles; on by default.
    bool PointerPenVisible() const { return fPointerPen; }
    void SetPointerPenVisible(bool Value);
    void Reserve(int Count) override;

    void Clear() override;
    void Draw(QPainter& Painter, const QRect& Plot) override;

private:
    void DrawDots(QPainter& Painter, const QRect& Plot, int First, int Last);

    std::vector<QColor> fColors;
    int fPointerSize = 3;
    TPointerStyle fStyle = TPointerStyle::Circle;
    bool fPointerPen = true;
};

// Arrows from (X, Y) to (EndX, EndY), each with a label and a colour.
class TArrowSeries : public TChartSeries {
public:
    explicit TArrowSeries(QObject* Owner = nullptr);

    int AddArrow(double X0, double Y0, double X1, double Y1, const QString& Label, const QColor& Color);
    const std::vector<double>& EndXValues() const { return fEndX; }
    const std::vector<double>& EndYValues() const { return fEndY; }
    double EndXValue(int Index) const;
    double EndYValue(int Index) const;
    QString Label(int Index) const;
    QColor ArrowColor(int Index) const;

    // Head size in pixels.
    int ArrowWidth() const { return fArrowWidth; }
    int ArrowHeight() const { return fArrowHeight; }
    void SetArrowSize(int Width, int Height);
    // 0 opaque ... 100 invisible. The arrows are mixed with the plot colour and drawn opaque: translucent
    // smoothed strokes are many times slower, and an arrow layer lies on the plot, so it looks the same
    // except where arrows cross one another.
    int Transparency() const { return fTransparency; }
    void SetTransparency(int Percent);
    bool ShowLabels() const { return fShowLabels; }
    void SetShowLabels(bool Value);

    void Clear() override;
    double MinXValue() const override;
    double MaxXValue() const override;
    double MinYValue() const override;
    double MaxYValue() const override;
    void Draw(QPainter& Painter, const QRect& Plot) override;

private:
    std::vector<double> fEndX;
    std::vector<double> fEndY;
    std::vector<QString> fLabels;
    std::vector<QColor> fColors;
    int fArrowWidth = 6;
    int fArrowHeight = 12;
    int fTransparency = 0;
    bool fShowLabels = false;
};

enum class TChartShapeStyle { Circle, Cross, DiagCross, Rectangle };

// A figure in a bounding box given in axis values; the box is kept as the series' two points.
class TChartShape : public TChartSeries {
public:
    explicit TChartShape(QObject* Owner = nullptr);

    TChartShapeStyle Style() const { return fStyle; }
    void SetStyle(TChartShapeStyle Style);
    void SetBounds(double X0, double Y0, double X1, double Y1);
    double X0() const;
    double Y0() const;
    double X1() const;
    double Y1() const;
    // Fill of circle and rectangle; invalid means no fill.
    QColor BrushColor() const { return fBrushColor; }
    void SetBrushColor(const QColor& Color);
    // 0 opaque ... 100 invisible, for the fill.
    int Transparency() const { return fTransparency; }
    void SetTransparency(int Percent);

    void Draw(QPainter& Painter, const QRect& Plot) override;

private:
    TChartShapeStyle fStyle = TChartShapeStyle::Circle;
    QColor fBrushColor;
    int fTransparency = 0;
};
