#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QMouseEvent;
class QPainter;
class TCustomChart;
class TChartAxis;
class TChartSeries;

// Base of the tools a chart draws over (or behind) its series and lets handle the mouse first. A tool is
// owned by whoever creates it (QObject parent); deleting it takes it out of its chart.
class TChartTool : public QObject {
public:
    explicit TChartTool(QObject* Owner = nullptr);
    ~TChartTool() override;

    TCustomChart* ParentChart() const { return fChart; }
    // Puts the tool into the chart's tool list (nullptr takes it out).
    void SetParentChart(TCustomChart* Chart);
    bool Active() const { return fActive; }
    void SetActive(bool Value);
    int Tag() const { return fTag; }
    void SetTag(int Value) { fTag = Value; }

    // Painting hooks, called by the chart in widget coordinates.
    virtual void DrawBehindSeries(QPainter& Painter, const QRect& Plot);
    virtual void DrawOverSeries(QPainter& Painter, const QRect& Plot);
    // A tool that returns true takes the press; the moves and the release then go to it alone.
    virtual bool MouseDown(QMouseEvent* Event);
    virtual void MouseMove(QMouseEvent* Event);
    virtual void MouseUp(QMouseEvent* Event);
    // Mouse cursor shape over a draggable part at Pos; false when the tool has none there.
    virtual bool HoverCursor(const QPoint& Pos, Qt::CursorShape& Shape) const;

protected:
    void Repaint();

private:
    friend class TChartTools;
    friend class TCustomChart;
    // Cleared by the chart when it goes first.
    TCustomChart* fChart = nullptr;
    bool fActive = true;
    int fTag = 0;
};

enum class TColorLineStyle { Custom, Maximum, Minimum, Center };

// A line across the plot at Value of an axis: vertical on a horizontal axis, horizontal on a vertical one.
class TColorLineTool : public TChartTool {
public:
    explicit TColorLineTool(QObject* Owner = nullptr);

    TChartAxis* Axis() const { return fAxis; }
    void SetAxis(TChartAxis* Axis);
    // With a Style other than Custom the line sticks to the axis minimum, maximum or centre.
    double Value() const;
    void SetValue(double Value);
    TColorLineStyle Style() const { return fStyle; }
    void SetStyle(TColorLineStyle Style);
    QColor Color() const { return fColor; }
    void SetColor(const QColor& Color);
    int PenWidth() const { return fPenWidth; }
    void SetPenWidth(int Width);
    Qt::PenStyle PenStyle() const { return fPenStyle; }
    void SetPenStyle(Qt::PenStyle Style);
    bool AllowDrag() const { return fAllowDrag; }
    void SetAllowDrag(bool Value) { fAllowDrag = Value; }
    // Lets a drag take the line beyond the axis range.
    bool NoLimitDrag() const { return fNoLimitDrag; }
    void SetNoLimitDrag(bool Value) { fNoLimitDrag = Value; }
    bool DrawBehind() const { return fDrawBehind; }
    void SetDrawBehind(bool Value);
    // Label drawn at the top of a vertical line (at the right end of a horizontal one); empty: none.
    QString Text() const { return fText; }
    void SetText(const QString& Text);
    // AlignLeft puts the label right of the line, AlignRight left of it.
    Qt::Alignment TextAlignment() const { return fTextAlignment; }
    void SetTextAlignment(Qt::Alignment Alignment);
    bool Dragging() const { return fDragging; }

    std::function<void(TColorLineTool*)> OnBeginDragLine;
    std::function<void(TColorLineTool*)> OnDragLine;
    std::function<void(TColorLineTool*)> OnEndDragLine;

    // Pixel of the line in the chart, or -1 when there is no axis.
    int LinePos() const;

    void DrawBehindSeries(QPainter& Painter, const QRect& Plot) override;
    void DrawOverSeries(QPainter& Painter, const QRect& Plot) override;
    bool MouseDown(QMouseEvent* Event) override;
    void MouseMove(QMouseEvent* Event) override;
    void MouseUp(QMouseEvent* Event) override;
    bool HoverCursor(const QPoint& Pos, Qt::CursorShape& Shape) const override;

private:
    void Paint(QPainter& Painter, const QRect& Plot);
    bool Near(const QPoint& Pos) const;

    QPointer<TChartAxis> fAxis;
    double fValue = 0;
    TColorLineStyle fStyle = TColorLineStyle::Custom;
    QColor fColor = Qt::black;
    int fPenWidth = 1;
    Qt::PenStyle fPenStyle = Qt::SolidLine;
    bool fAllowDrag = true;
    bool fNoLimitDrag = false;
    bool fDrawBehind = false;
    QString fText;
    Qt::Alignment fTextAlignment = Qt::AlignLeft;
    bool fDragging = false;
};

// A coloured band between StartValue and EndValue of an axis, drawn behind the series. Either edge can be
// dragged and the whole band moved.
class TColorBandTool : public TChartTool {
public:
    explicit TColorBandTool(QObject* Owner = nullptr);

    TChartAxis* Axis() const { return fAxis; }
    void SetAxis(TChartAxis* Axis);
    double StartValue() const { return fStart; }
    void SetStartValue(double Value);
    double EndValue() const { return fEnd; }
    void SetEndValue(double Value);
    QColor Color() const { return fColor; }
    void SetColor(const QColor& Color);
    // 0 opaque ... 100 invisible.
    int Transparency() const { return fTransparency; }
    void SetTransparency(int Percent);
    bool AllowDrag() const { return fAllowDrag; }
    void SetAllowDrag(bool Value) { fAllowDrag = Value; }
    bool Dragging() const { return fDrag != TDrag::None; }

    // On every step of a drag, after the values moved.
    std::function<void(TColorBandTool*)> OnDragging;
    // At the end of a drag.
    std::function<void(TColorBandTool*)> OnResized;

    void DrawBehindSeries(QPainter& Painter, const QRect& Plot) override;
    bool MouseDown(QMouseEvent* Event) override;
    void MouseMove(QMouseEvent* Event) override;
    void MouseUp(QMouseEvent* Event) override;
    bool HoverCursor(const QPoint& Pos, Qt::CursorShape& Shape) const override;

private:
    enum class TDrag { None, Start, End, Whole };
    TDrag HitTest(const QPoint& Pos) const;

    QPointer<TChartAxis> fAxis;
    double fStart = 0;
    double fEnd = 0;
    QColor fColor = QColor(182, 226, 250);
    int fTransparency = 0;
    bool fAllowDrag = true;
    TDrag fDrag = TDrag::None;
    double fGrabValue = 0;
    double fGrabStart = 0;
    double fGrabEnd = 0;
};

enum class TCursorToolStyle { Vertical, Horizontal, Both };

// Finds the point of a series nearest to XValue (vertical style), YValue (horizontal) or both (in pixels).
class TCursorTool : public TChartTool {
public:
    explicit TCursorTool(QObject* Owner = nullptr);

    TChartSeries* Series() const { return fSeries; }
    void SetSeries(TChartSeries* Series);
    double XValue() const { return fXValue; }
    void SetXValue(double Value);
    double YValue() const { return fYValue; }
    void SetYValue(double Value);
    TCursorToolStyle Style() const { return fStyle; }
    void SetStyle(TCursorToolStyle Style) { fStyle = Style; }
    // Draw the cursor lines; off by default, the tool then only searches.
    bool ShowLine() const { return fShowLine; }
    void SetShowLine(bool Value);
    QColor Color() const { return fColor; }
    void SetColor(const QColor& Color);

    // Index of the point nearest to the cursor among the series' points inside the visible range of its
    // axes (gap points included, they still stand for a sample); the first wins a tie; -1 when none.
    int NearestPoint() const;

    void DrawOverSeries(QPainter& Painter, const QRect& Plot) override;

private:
    int NearestVertical() const;

    QPointer<TChartSeries> fSeries;
    double fXValue = 0;
    double fYValue = 0;
    TCursorToolStyle fStyle = TCursorToolStyle::Vertical;
    bool fShowLine = false;
    QColor fColor = Qt::black;
};

// A text box at a fixed pixel position.
class TAnnotationTool : public TChartTool {
public:
    explicit TAnnotationTool(QObject* Owner = nullptr);

    // Lines are split at CR LF, LF CR, LF or CR.
    QString Text() const { return fText; }
    void SetText(const QString& Text);
    int Left() const { return fLeft; }
    int Top() const { return fTop; }
    void SetLeft(int Pixels);
    void SetTop(int Pixels);
    // 0 fits the box to the text.
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    void SetWidth(int Pixels);
    void SetHeight(int Pixels);
    int FontHeight() const { return fFontHeight; }
    void SetFontHeight(int Pixels);
    bool Bold() const { return fBold; }
    void SetBold(bool Value);
    QColor TextColor() const { return fTextColor; }
    void SetTextColor(const QColor& Color);
    bool Transparent() const { return fTransparent; }
    void SetTransparent(bool Value);
    QColor Color() const { return fColor; }
    void SetColor(const QColor& Color);
    bool FrameVisible() const { return fFrameVisible; }
    void SetFrameVisible(bool Value);
    bool RoundedCorners() const { return fRounded; }
    void SetRoundedCorners(bool Value);
    // Horizontal alignment of the lines in the box.
    Qt::Alignment TextAlignment() const { return fAlignment; }
    void SetTextAlignment(Qt::Alignment Alignment);
    // The lines fill Columns columns top to bottom, then left to right; each column is as wide as its
    // widest line, ColumnGap pixels apart.
    int Columns() const { return fColumns; }
    void SetColumns(int Value);
    int ColumnGap() const { return fColumnGap; }
    void SetColumnGap(int Pixels);
    // Pixels from one line to the next; 0: the font's line spacing.
    int LineSpacing() const { return fLineSpacing; }
    void SetLineSpacing(int Pixels);
    // A line wider than the box is elided (Qt::ElideNone: cut at the box) in all but its last KeepTail
    // characters, which always stay whole.
    void SetElide(Qt::TextElideMode Mode, int KeepTail = 0);

    QFont Font() const;
    QStringList Lines() const;
    // The lines as drawn: elided where they do not fit.
    QStringList ShownLines() const;
    // The box in chart pixels.
    QRect Bounds() const;
    // Where each line's text stands in chart pixels, as wide as the text.
    QList<QRect> LineRects() const;

    void DrawOverSeries(QPainter& Painter, const QRect& Plot) override;

private:
    QString fText;
    int fLeft = 0;
    int fTop = 0;
    int fWidth = 0;
    int fHeight = 0;
    int fFontHeight = 11;
    bool fBold = false;
    QColor fTextColor = Qt::black;
    bool fTransparent = false;
    QColor fColor = Qt::white;
    bool fFrameVisible = true;
    bool fRounded = false;
    Qt::Alignment fAlignment = Qt::AlignLeft;
    int fColumns = 1;
    int fColumnGap = 8;
    int fLineSpacing = 0;
    Qt::TextElideMode fElide = Qt::ElideNone;
    int fKeepTail = 0;
};

// A thin scroll bar beside a value axis that scrolls the axis over the range of the series drawn on it.
// Position runs from 0 (the highest values in view) to 1000 (the lowest); scrolling goes through the chart's
// OnAllowScroll.
class TAxisScrollBarTool : public TChartTool {
public:
    static constexpr int PositionMax = 1000;

    explicit TAxisScrollBarTool(QObject* Owner = nullptr);

    TChartAxis* Axis() const { return fAxis; }
    void SetAxis(TChartAxis* Axis);
    int Position() const;
    void SetPosition(int Value);
    // Bar width in pixels; the chart keeps that much room beside the axis labels.
    int Size() const { return fSize; }
    void SetSize(int Pixels);
    int MinThumbSize() const { return fMinThumb; }
    void SetMinThumbSize(int Pixels) { fMinThumb = Pixels; }
    // Lowest and highest value of the active series on the axis; false when they hold no point.
    bool GetAxisLimits(TChartAxis* Axis, double& Min, double& Max) const;

    // Bar and thumb in chart pixels (empty when there is nothing to scroll).
    QRect BarRect() const;
    QRect ThumbRect() const;

    void DrawOverSeries(QPainter& Painter, const QRect& Plot) override;
    bool MouseDown(QMouseEvent* Event) override;
    void MouseMove(QMouseEvent* Event) override;
    void MouseUp(QMouseEvent* Event) override;

private:
    void ScrollTo(double Fraction);
    double Fraction() const;

    QPointer<TChartAxis> fAxis;
    int fSize = 14;
    int fMinThumb = 8;
    int fStoredPosition = 0;
    bool fDragging = false;
    int fGrabOffset = 0;
};

// Keeps a series inside the plot rectangle whatever the chart's clipping.
class TClipSeriesTool : public TChartTool {
public:
    explicit TClipSeriesTool(QObject* Owner = nullptr);
    ~TClipSeriesTool() override;

    TChartSeries* Series() const { return fSeries; }
    void SetSeries(TChartSeries* Series);

private:
    QPointer<TChartSeries> fSeries;
};
