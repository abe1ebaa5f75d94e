/*
 * Implements interactive tools drawn over a TCustomChart's plot: a coloured line pinned to an axis
 * value, a shaded band between two axis values, a cursor that finds the nearest series point, a
 * multi-line text box, a scroll bar that pans an axis across its series' data extent, and a tool
 * that switches on a series' plot clipping. Each derives from TChartTool, whose default hooks draw
 * nothing and decline input. The chart calls DrawBehindSeries and DrawOverSeries while painting
 * and passes mouse events on. MouseDown returns true when a tool takes the press, and the drag
 * state it sets drives the MouseMove and MouseUp that follow. Setters store the value and call
 * Repaint, and positions convert between pixels and axis values through the axis's CalcPosValue
 * and CalcPosPointF.
 */
#include "TChartTools.h"

#include "TCustomChart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// How far from a line the mouse may be to grab it.
constexpr int GrabDistance = 3;

// Scales the colour's existing alpha by the opaque share, with Percent clamped to 0..100. For
// example, alpha 1.0 at 30 percent gives 0.7, and a colour already at alpha 0.5 gives 0.35.
QColor WithTransparency(QColor Color, int Percent) {
    Color.setAlphaF(Color.alphaF() * (100 - std::clamp(Percent, 0, 100)) / 100.0);
    return Color;
}

// Takes the mouse coordinate along the axis's direction: x for a horizontal axis, y for a vertical
// one. It stays fractional so sub-pixel positions reach CalcPosPointF.
double MouseCoordinate(const TChartAxis* Axis, const QMouseEvent* Event) {
    const QPointF p = Event->position();
    return Axis->Horizontal() ? p.x() : p.y();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
TChartTool::TChartTool(QObject* Owner) : QObject(Owner) {
}

// Leaves the chart's tool list on destruction, so the list keeps no pointer to this tool.
TChartTool::~TChartTool() {
    if (fChart) fChart->Tools()->Remove(this);
}

// Moves the tool from its current chart's list to the new chart's list. Passing the same chart
// does nothing, and passing null only detaches.
void TChartTool::SetParentChart(TCustomChart* Chart) {
    if (Chart == fChart) return;
    if (fChart) fChart->Tools()->Remove(this);
    if (Chart) Chart->Tools()->Add(this);
}

void TChartTool::SetActive(bool Value) {
    fActive = Value;
    Repaint();
}

// Without a parent chart this does nothing, so setters on a detached tool only store their values.
void TChartTool::Repaint() {
    if (fChart) fChart->Invalidate();
}

// The base tool draws nothing in either pass, declines every press and reports no hover cursor.
void TChartTool::DrawBehindSeries(QPainter&, const QRect&) {
}
void TChartTool::DrawOverSeries(QPainter&, const QRect&) {
}
bool TChartTool::MouseDown(QMouseEvent*) {
    return false;
}
void TChartTool::MouseMove(QMouseEvent*) {
}
void TChartTool::MouseUp(QMouseEvent*) {
}
// The contract for overrides: return true and write Shape when the tool wants a cursor at Pos, and
// leave Shape untouched otherwise.
bool TChartTool::HoverCursor(const QPoint&, Qt::CursorShape&) const {
    return false;
}

// ---------------------------------------------------------------------------------------------------------
TColorLineTool::TColorLineTool(QObject* Owner) : TChartTool(Owner) {
}

void TColorLineTool::SetAxis(TChartAxis* Axis) {
    fAxis = Axis;
    Repaint();
}

// Without an axis the stored value is used. Maximum, Minimum and Center follow the axis's current
// range, so the line moves when the range changes. For example, an axis of 10..30 with Center
// gives 20. Custom falls through to fValue.
double TColorLineTool::Value() const {
    if (!fAxis) return fValue;
    switch (fStyle) {
    case TColorLineStyle::Maximum:
        return fAxis->Maximum();
    case TColorLineStyle::Minimum:
        return fAxis->Minimum();
    case TColorLineStyle::Center:
        return (fAxis->Minimum() + fAxis->Maximum()) / 2;
    case TColorLineStyle::Custom:
        break;
    }
    return fValue;
}

// NaN and infinities are dropped and the previous value is kept. fStyle is not changed, so while
// the style is not Custom, Value() still reports the axis-derived position.
void TColorLineTool::SetValue(double Value) {
    if (!std::isfinite(Value)) return;
    fValue = Value;
    Repaint();
}

void TColorLineTool::SetStyle(TColorLineStyle Style) {
    fStyle = Style;
    Repaint();
}

void TColorLineTool::SetColor(const QColor& Color) {
    fColor = Color;
    Repaint();
}

// Widths below 1 become 1.
void TColorLineTool::SetPenWidth(int Width) {
    fPenWidth = std::max(1, Width);
    Repaint();
}

void TColorLineTool::SetPenStyle(Qt::PenStyle Style) {
    fPenStyle = Style;
    Repaint();
}

void TColorLineTool::SetDrawBehind(bool Value) {
    fDrawBehind = Value;
    Repaint();
}

void TColorLineTool::SetText(const QString& Text) {
    fText = Text;
    Repaint();
}

void TColorLineTool::SetTextAlignment(Qt::Alignment Alignment) {
    fTextAlignment = Alignment;
    Repaint();
}

// Returns the line's pixel position on its axis, or -1 without an axis. For a horizontal axis this
// is an x coordinate.
int TColorLineTool::LinePos() const {
    return fAxis ? fAxis->CalcPosValue(Value()) : -1;
}

// Exactly one of the two passes paints the line, chosen by fDrawBehind.
void TColorLineTool::DrawBehindSeries(QPainter& Painter, const QRect& Plot) {
    if (fDrawBehind) Paint(Painter, Plot);
}

void TColorLineTool::DrawOverSeries(QPainter& Painter, const QRect& Plot) {
    if (!fDrawBehind) Paint(Painter, Plot);
}

void TColorLineTool::Paint(QPainter& Painter, const QRect& Plot) {
    if (!fAxis) return;
    const int p = LinePos();
    // A horizontal axis measures x, so its line runs vertically across the plot.
    const bool vertical = fAxis->Horizontal();
    // A wide pen centred on p must not spill over the plot's edge.
    const int half = fPenWidth / 2;
    // For example, with the plot's left edge at 50 and a pen width of 5 (half 2), p = 48 is still
    // drawn and p = 47 is skipped.
    if (vertical ? (p < Plot.left() - half || p > Plot.right() + half)
                 : (p < Plot.top() - half || p > Plot.bottom() + half))
        return;
    // save and restore bracket the clip, hint, pen and font changes, so drawing that follows sees
    // the painter unchanged.
    Painter.save();
    Painter.setClipRect(Plot, Qt::IntersectClip);
    // Antialiasing off, flat caps and the 0.5 offset below put a 1-px line on exactly pixel p. The
    // lines also end flush with the plot edges instead of running half a pen width past them.
    Painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(fColor, fPenWidth, fPenStyle);
    pen.setCapStyle(Qt::FlatCap);
    Painter.setPen(pen);
    // The ends at bottom()+1 and right()+1 reach the last pixel row or column, because QRect's
    // bottom and right are inclusive.
    if (vertical)
        Painter.drawLine(QPointF(p + 0.5, Plot.top()), QPointF(p + 0.5, Plot.bottom() + 1));
    else
        Painter.drawLine(QPointF(Plot.left(), p + 0.5), QPointF(Plot.right() + 1, p + 0.5));
    if (!fText.isEmpty()) {
        const QFont font = ParentChart() ? ParentChart()->LabelFont() : QFont();
        const QFontMetrics fm(font);
        // The 4 extra pixels pad the text by 2 on each side.
        const int w = fm.horizontalAdvance(fText) + 4;
        const int h = fm.height();
        QRect box;
        if (vertical) {
            // An alignment that contains AlignRight puts the box on the left of the line, 2 px
            // beyond the pen's half width. Otherwise the box starts 2 px past the line's right
            // half.
            const bool left = fTextAlignment & Qt::AlignRight;
            int x = left ? p - half - 2 - w : p + half + 2;
            // Keep the label inside the plot by flipping it to the other side of the line.
            if (x + w > Plot.right()) x = p - half - 2 - w;
            // If the left side also leaves the plot, the box goes back to the right and the plot
            // clip trims it. For example, with the plot at 0..100, p = 50, w = 60 and half 0: x =
            // 52 overflows (52 + 60 > 100), the flip gives -12, which is below 0, so x returns to
            // 52.
            if (x < Plot.left()) x = p + half + 2;
            box = QRect(x, Plot.top() + 1, w, h);
        } else {
            // For a horizontal line the label is right-aligned 2 px inside the plot, just above
            // the line, and moves below the line if it would cross the plot's top.
            box = QRect(Plot.right() - w - 2, p - half - h - 1, w, h);
            if (box.top() < Plot.top()) box.moveTop(p + half + 1);
        }
        // The translucent white backing keeps the text readable over series and grid.
        Painter.fillRect(box, QColor(255, 255, 255, 200));
        Painter.setFont(font);
        // Very light line colours, with lightness above 200 of 255, would vanish on the white
        // backing, so the text is black for them.
        Painter.setPen(fColor.lightness() > 200 ? Qt::black : fColor);
        Painter.drawText(box, Qt::AlignCenter, fText);
    }
    Painter.restore();
}

// Pos must first lie in the chart rectangle grown by GrabDistance on each side. It must then be
// within GrabDistance plus half the pen of the line, measured along the axis. For example, a pen
// width of 5 allows up to 5 px.
bool TColorLineTool::Near(const QPoint& Pos) const {
    if (!fAxis || !ParentChart() ||
        !ParentChart()
             ->ChartRect()
             .adjusted(-GrabDistance, -GrabDistance, GrabDistance, GrabDistance)
             .contains(Pos))
        return false;
    const int p = LinePos();
    const int at = fAxis->Horizontal() ? Pos.x() : Pos.y();
    return std::abs(at - p) <= GrabDistance + fPenWidth / 2;
}

// Only a left press near the line, with dragging allowed, starts a drag. OnBeginDragLine fires
// after fDragging is set.
bool TColorLineTool::MouseDown(QMouseEvent* Event) {
    if (!fAllowDrag || Event->button() != Qt::LeftButton || !Near(Event->position().toPoint())) return false;
    fDragging = true;
    if (OnBeginDragLine) OnBeginDragLine(this);
    return true;
}

void TColorLineTool::MouseMove(QMouseEvent* Event) {
    if (!fDragging || !fAxis) return;
    // The mouse position converts back to an axis value and is clamped to the axis's current range
    // unless fNoLimitDrag is set.
    double v = fAxis->CalcPosPointF(MouseCoordinate(fAxis, Event));
    if (!fNoLimitDrag) v = std::clamp(v, fAxis->Minimum(), fAxis->Maximum());
    // Switching to Custom makes the dragged value stick. Under Maximum, Minimum or Center, Value()
    // would keep ignoring fValue.
    fStyle = TColorLineStyle::Custom;
    SetValue(v);
    if (OnDragLine) OnDragLine(this);
}

// Ends only a drag this tool started, so OnEndDragLine fires once per drag.
void TColorLineTool::MouseUp(QMouseEvent*) {
    if (!fDragging) return;
    fDragging = false;
    if (OnEndDragLine) OnEndDragLine(this);
}

bool TColorLineTool::HoverCursor(const QPoint& Pos, Qt::CursorShape& Shape) const {
    if (!fAllowDrag || !Near(Pos)) return false;
    // fAxis is non-null here because Near returns false without an axis.
    Shape = fAxis->Horizontal() ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
TColorBandTool::TColorBandTool(QObject* Owner) : TChartTool(Owner) {
}

void TColorBandTool::SetAxis(TChartAxis* Axis) {
    fAxis = Axis;
    Repaint();
}

// Start and end may be given in either order. Drawing and hit testing use their pixel positions in
// sorted order.
void TColorBandTool::SetStartValue(double Value) {
    if (!std::isfinite(Value)) return;
    fStart = Value;
    Repaint();
}

void TColorBandTool::SetEndValue(double Value) {
    if (!std::isfinite(Value)) return;
    fEnd = Value;
    Repaint();
}

void TColorBandTool::SetColor(const QColor& Color) {
    fColor = Color;
    Repaint();
}

// 0 leaves the fill opaque and 100 makes it invisible. The edge lines are unaffected.
void TColorBandTool::SetTransparency(int Percent) {
    fTransparency = std::clamp(Percent, 0, 100);
    Repaint();
}

// The band is drawn only in the pass behind the series.
void TColorBandTool::DrawBehindSeries(QPainter& Painter, const QRect& Plot) {
    if (!fAxis) return;
    int a = fAxis->CalcPosValue(fStart), b = fAxis->CalcPosValue(fEnd);
    // After the swap, a is the smaller pixel whatever the order of fStart and fEnd.
    if (a > b) std::swap(a, b);
    QRect band = fAxis->Horizontal() ? QRect(QPoint(a, Plot.top()), QPoint(b, Plot.bottom()))
                                     : QRect(QPoint(Plot.left(), a), QPoint(Plot.right(), b));
    // The part outside the plot is dropped. A band wholly outside becomes empty and draws nothing,
    // not even edges.
    band &= Plot;
    if (band.isEmpty()) return;
    Painter.fillRect(band, WithTransparency(fColor, fTransparency));
    // The edges use a darker, fully opaque shade of the colour (darker(125)).
    Painter.setPen(fColor.darker(125));
    if (fAxis->Horizontal()) {
        // An edge is drawn only when it lies on or inside the plot on its side. An edge scrolled
        // off the plot is not drawn along the plot's border.
        if (a >= Plot.left()) Painter.drawLine(a, Plot.top(), a, Plot.bottom());
        if (b <= Plot.right()) Painter.drawLine(b, Plot.top(), b, Plot.bottom());
    } else {
        if (a >= Plot.top()) Painter.drawLine(Plot.left(), a, Plot.right(), a);
        if (b <= Plot.bottom()) Painter.drawLine(Plot.left(), b, Plot.right(), b);
    }
}

// Outside the chart rectangle the result is None. Within GrabDistance of an edge, that edge is
// returned. A position strictly between the edges moves the whole band.
TColorBandTool::TDrag TColorBandTool::HitTest(const QPoint& Pos) const {
    if (!fAxis || !ParentChart() || !ParentChart()->ChartRect().contains(Pos)) return TDrag::None;
    const int at = fAxis->Horizontal() ? Pos.x() : Pos.y();
    const int s = fAxis->CalcPosValue(fStart), e = fAxis->CalcPosValue(fEnd);
    // The nearer edge wins when the band is narrower than the grab distance.
    const int ds = std::abs(at - s), de = std::abs(at - e);
    // For example, with s = 100, e = 102 and at = 101, both distances are 1 and the tie goes to
    // Start. With at = 105, de = 3 gives End.
    if (std::min(ds, de) <= GrabDistance) return ds <= de ? TDrag::Start : TDrag::End;
    if (at > std::min(s, e) && at < std::max(s, e)) return TDrag::Whole;
    return TDrag::None;
}

// Records the axis value under the mouse and the band's ends at grab time. Later moves are offsets
// from these. fAxis is non-null here because HitTest returns None without an axis.
bool TColorBandTool::MouseDown(QMouseEvent* Event) {
    if (!fAllowDrag || Event->button() != Qt::LeftButton) return false;
    fDrag = HitTest(Event->position().toPoint());
    if (fDrag == TDrag::None) return false;
    fGrabValue = fAxis->CalcPosPointF(MouseCoordinate(fAxis, Event));
    fGrabStart = fStart;
    fGrabEnd = fEnd;
    return true;
}

void TColorBandTool::MouseMove(QMouseEvent* Event) {
    if (fDrag == TDrag::None || !fAxis) return;
    const double v = fAxis->CalcPosPointF(MouseCoordinate(fAxis, Event));
    // Values are written directly, without clamping, and an edge may be dragged past the other
    // one. Drawing and hit testing sort them.
    switch (fDrag) {
    case TDrag::Start:
        fStart = v;
        break;
    case TDrag::End:
        fEnd = v;
        break;
    case TDrag::Whole:
        // The band keeps its width and moves by the mouse's offset, so it does not jump to the
        // cursor. For example, grabbed at 10 with a band of 20..30, a mouse at 14 gives 24..34.
        fStart = fGrabStart + (v - fGrabValue);
        fEnd = fGrabEnd + (v - fGrabValue);
        break;
    case TDrag::None:
        break;
    }
    Repaint();
    if (OnDragging) OnDragging(this);
}

// OnResized fires once on release for every kind of drag, including a whole-band move.
void TColorBandTool::MouseUp(QMouseEvent*) {
    if (fDrag == TDrag::None) return;
    fDrag = TDrag::None;
    Repaint();
    if (OnResized) OnResized(this);
}

bool TColorBandTool::HoverCursor(const QPoint& Pos, Qt::CursorShape& Shape) const {
    if (!fAllowDrag) return false;
    switch (HitTest(Pos)) {
    case TDrag::Start:
    case TDrag::End:
        Shape = fAxis->Horizontal() ? Qt::SizeHorCursor : Qt::SizeVerCursor;
        return true;
    case TDrag::Whole:
        Shape = Qt::SizeAllCursor;
        return true;
    case TDrag::None:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
TCursorTool::TCursorTool(QObject* Owner) : TChartTool(Owner) {
}

void TCursorTool::SetSeries(TChartSeries* Series) {
    fSeries = Series;
    Repaint();
}

// Repaints only when the line is shown, since a hidden cursor draws nothing. NearestPoint still
// uses the new value.
void TCursorTool::SetXValue(double Value) {
    fXValue = Value;
    if (fShowLine) Repaint();
}

void TCursorTool::SetYValue(double Value) {
    fYValue = Value;
    if (fShowLine) Repaint();
}

void TCursorTool::SetShowLine(bool Value) {
    fShowLine = Value;
    Repaint();
}

void TCursorTool::SetColor(const QColor& Color) {
    fColor = Color;
    Repaint();
}

// Returns the index of the point whose X is nearest fXValue among points inside the horizontal
// axis's current range. It returns -1 with no axis, no points, a NaN fXValue, or nothing in range.
// NearestPoint has already checked that fSeries is set.
int TCursorTool::NearestVertical() const {
    const TChartSeries* s = fSeries;
    const TChartAxis* h = s->GetHorizAxis();
    const int n = s->Count();
    if (!h || n == 0 || std::isnan(fXValue)) return -1;
    const double lo = h->Minimum(), hi = h->Maximum();
    const TSeriesSource& src = s->Source();
    if (src.XSorted()) {
        // from and to bound the slice of sorted X values that lies in lo..hi. An empty slice means
        // no visible point.
        const int from = s->LowerBoundX(lo, 0, n);
        const int to = s->UpperBoundX(hi, from, n);
        if (from >= to) return -1;
        // Distances fall up to the first X >= XValue and rise after it; the best on each side is the
        // first point of its run of equal X, and a tie goes to the left (earlier) one.
        const int right = s->LowerBoundX(fXValue, from, to);
        int best = -1;
        double bestD = 0;
        if (right > from) {
            // The left candidate is the first of the run of points that share X(right - 1). For
            // example, with X = 1, 2, 2, 5 and fXValue 3: right = 3 and best = 1, at distance 1
            // against 2 on the right.
            best = s->LowerBoundX(src.X(right - 1), from, right);
            bestD = std::fabs(src.X(best) - fXValue);
        }
        if (right < to) {
            const double d = std::fabs(src.X(right) - fXValue);
            // The strict < keeps the left point on a tie. For example, X = 2 and 4 with fXValue 3
            // gives the point at 2.
            if (best < 0 || d < bestD) best = right;
        }
        return best;
    }
    // For unsorted X the scan is linear. Among equal distances the first index wins, and the
    // negated range test also skips NaN X values.
    int best = -1;
    double bestD = 0;
    for (int i = 0; i < n; ++i) {
        const double x = src.X(i);
        if (!(x >= lo && x <= hi)) continue;
        const double d = std::fabs(x - fXValue);
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

int TCursorTool::NearestPoint() const {
    if (!fSeries) return -1;
    // Vertical compares X only. Horizontal compares Y only. Any other style measures pixel
    // distance, so the two axes' different units are compared on the screen's scale.
    if (fStyle == TCursorToolStyle::Vertical) return NearestVertical();
    const TChartSeries* s = fSeries;
    const TChartAxis* h = s->GetHorizAxis();
    const TChartAxis* v = s->GetVertAxis();
    if (!h || !v) return -1;
    const double hlo = h->Minimum(), hhi = h->Maximum(), vlo = v->Minimum(), vhi = v->Maximum();
    // The maps are taken once before the loop. PosF gives fractional pixels, so for example a
    // cursor at (100, 50) and a point at (103, 54) are 5 apart.
    const TAxisMap hx = h->Map(), vy = v->Map();
    const double cx = hx.PosF(fXValue), cy = vy.PosF(fYValue);
    int best = -1;
    double bestD = 0;
    for (int i = 0; i < s->Count(); ++i) {
        const double x = s->XValue(i), y = s->YValue(i);
        // Points outside either axis's current range, or with NaN coordinates, are skipped.
        if (!(x >= hlo && x <= hhi && y >= vlo && y <= vhi)) continue;
        const double d = fStyle == TCursorToolStyle::Horizontal
                             ? std::fabs(y - fYValue)
                             : std::hypot(hx.PosF(x) - cx, vy.PosF(y) - cy);
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

// Draws a dashed 1-px vertical line at fXValue unless the style is Horizontal, and a horizontal
// line at fYValue unless it is Vertical. Any other style gets both lines.
void TCursorTool::DrawOverSeries(QPainter& Painter, const QRect& Plot) {
    if (!fShowLine || !fSeries) return;
    Painter.setClipRect(Plot, Qt::IntersectClip);
    Painter.setPen(QPen(fColor, 1, Qt::DashLine));
    if (fStyle != TCursorToolStyle::Horizontal && fSeries->GetHorizAxis()) {
        const int x = fSeries->GetHorizAxis()->CalcPosValue(fXValue);
        Painter.drawLine(x, Plot.top(), x, Plot.bottom());
    }
    if (fStyle != TCursorToolStyle::Vertical && fSeries->GetVertAxis()) {
        const int y = fSeries->GetVertAxis()->CalcPosValue(fYValue);
        Painter.drawLine(Plot.left(), y, Plot.right(), y);
    }
}

// ---------------------------------------------------------------------------------------------------------
TAnnotationTool::TAnnotationTool(QObject* Owner) : TChartTool(Owner) {
}

void TAnnotationTool::SetText(const QString& Text) {
    fText = Text;
    Repaint();
}

void TAnnotationTool::SetLeft(int Pixels) {
    fLeft = Pixels;
    Repaint();
}

void TAnnotationTool::SetTop(int Pixels) {
    fTop = Pixels;
    Repaint();
}

// A width or height of 0 makes Bounds size the box from the text. Negative values become 0.
void TAnnotationTool::SetWidth(int Pixels) {
    fWidth = std::max(0, Pixels);
    Repaint();
}

void TAnnotationTool::SetHeight(int Pixels) {
    fHeight = std::max(0, Pixels);
    Repaint();
}

// The font height is in pixels and is at least 1.
void TAnnotationTool::SetFontHeight(int Pixels) {
    fFontHeight = std::max(1, Pixels);
    Repaint();
}

void TAnnotationTool::SetBold(bool Value) {
    fBold = Value;
    Repaint();
}

void TAnnotationTool::SetTextColor(const QColor& Color) {
    fTextColor = Color;
    Repaint();
}

void TAnnotationTool::SetTransparent(bool Value) {
    fTransparent = Value;
    Repaint();
}

void TAnnotationTool::SetColor(const QColor& Color) {
    fColor = Color;
    Repaint();
}

void TAnnotationTool::SetFrameVisible(bool Value) {
    fFrameVisible = Value;
    Repaint();
}

void TAnnotationTool::SetRoundedCorners(bool Value) {
    fRounded = Value;
    Repaint();
}

void TAnnotationTool::SetTextAlignment(Qt::Alignment Alignment) {
    fAlignment = Alignment;
    Repaint();
}

// Starts from the chart's label font, or a named family when detached, then applies this tool's
// pixel size and weight. Measuring and painting both use it, so layout and drawing agree.
QFont TAnnotationTool::Font() const {
    QFont f = ParentChart() ? ParentChart()->LabelFont() : QFont(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(fFontHeight);
    f.setBold(fBold);
    return f;
}

QStringList TAnnotationTool::Lines() const {
    // The two-character breaks are listed first, so a CR LF or LF CR pair counts as one break.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n\r|\n|\r"));
    QStringList lines = fText.split(breaks);
    // A text that ends with a line break has no empty last line to show.
    while (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

void TAnnotationTool::SetColumns(int Value) {
    // At least 1, because LineRects divides by the column count.
    fColumns = std::max(1, Value);
    Repaint();
}

void TAnnotationTool::SetColumnGap(int Pixels) {
    fColumnGap = std::max(0, Pixels);
    Repaint();
}

// 0 means the font's own line spacing is used.
void TAnnotationTool::SetLineSpacing(int Pixels) {
    fLineSpacing = std::max(0, Pixels);
    Repaint();
}

// KeepTail is how many trailing characters of a too-wide line survive elision.
void TAnnotationTool::SetElide(Qt::TextElideMode Mode, int KeepTail) {
    fElide = Mode;
    fKeepTail = std::max(0, KeepTail);
    Repaint();
}

QStringList TAnnotationTool::ShownLines() const {
    QStringList lines = Lines();
    // Elision applies only with a mode set and a fixed width. The inner width is the box minus 4
    // px of padding on each side.
    if (fElide == Qt::ElideNone || fWidth <= 0) return lines;
    const QFontMetrics fm(Font());
    const int inner = fWidth - 8;
    for (QString& l : lines) {
        if (fm.horizontalAdvance(l) <= inner) continue;
        const qsizetype keep = std::min<qsizetype>(fKeepTail, l.size());
        const QString tail = l.right(keep);
        const int room = std::max(0, inner - fm.horizontalAdvance(tail));
        // The tail is kept whole and the head is elided into the remaining room. For example, with
        // inner 100 and a tail 20 px wide, the head gets 80 px. A KeepTail longer than the line
        // makes the whole line the tail, leaving an empty head.
        l = fm.elidedText(l.left(l.size() - keep), fElide, room) + tail;
    }
    return lines;
}

QRect TAnnotationTool::Bounds() const {
    const QFontMetrics fm(Font());
    int w = fWidth, h = fHeight;
    if (w <= 0 || h <= 0) {
        QRect all;
        for (const QRect& r : LineRects()) all |= r;
        if (w <= 0) w = all.isEmpty() ? 8 : all.right() + 1 - fLeft + 4;
        if (h <= 0) h = all.isEmpty() ? 4 : all.bottom() + 1 - fTop + 2;
    }
    return QRect(fLeft, fTop, w, h);
}

QList<QRect> TAnnotationTool::LineRects() const {
    const QFontMetrics fm(Font());
    const QStringList lines = ShownLines();
    const int count = static_cast<int>(lines.size());
    const int rows = (count + fColumns - 1) / fColumns;
    const int step = fLineSpacing > 0 ? fLineSpacing : fm.lineSpacing();
    QList<QRect> rects;
    int x = fLeft + 4;
    for (int c = 0; c * rows < count; ++c) {
        int width = 0;
        for (int r = 0; r < rows && c * rows + r < count; ++r)
            width = std::max(width, fm.horizontalAdvance(lines[c * rows + r]));
        for (int r = 0; r < rows && c * rows + r < count; ++r)
            rects.append(
                QRect(x, fTop + 2 + r * step, fm.horizontalAdvance(lines[c * rows + r]), fm.height()));
        // The next column starts past this column's widest line plus the gap.
        x += width + fColumnGap;
    }
    return rects;
}

void TAnnotationTool::DrawOverSeries(QPainter& Painter, const QRect&) {
    // Nothing is drawn when the text is empty and the box is transparent. An opaque box with empty
    // text is still drawn.
    if (fText.isEmpty() && fTransparent) return;
    const QRect box = Bounds();
    // Antialiasing is only needed for the rounded corners.
    Painter.setRenderHint(QPainter::Antialiasing, fRounded);
    if (!fTransparent || fFrameVisible) {
        Painter.setPen(fFrameVisible ? QPen(QColor(120, 120, 120), 1) : QPen(Qt::NoPen));
        Painter.setBrush(fTransparent ? QBrush() : QBrush(fColor));
        // The half-pixel inset puts the 1-px frame on whole pixels inside the box.
        const QRectF r = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
        if (fRounded)
            Painter.drawRoundedRect(r, 5, 5);
        else
            Painter.drawRect(r);
        // Clearing the brush keeps later shapes drawn with this painter unfilled.
        Painter.setBrush(Qt::NoBrush);
    }
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setFont(Font());
    Painter.setPen(fTextColor);
    // Clipping to the box cuts lines wider than the box when no elision is set.
    Painter.setClipRect(box, Qt::IntersectClip);
    const QStringList lines = ShownLines();
    // Both lists come from the same ShownLines, so index i matches in each.
    const QList<QRect> rects = LineRects();
    const int inner = box.width() - 8;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // One column aligns its lines in the box; several stand where the layout put them.
        const QRect r =
            fColumns == 1 ? QRect(box.left() + 4, rects[i].top(), inner, rects[i].height()) : rects[i];
        // A line's rectangle is the font's height, yet some sizes hint the underscore below the descent: the
        // box's clip bounds the text, not the line's rectangle.
        Painter.drawText(
            r, int((fColumns == 1 ? fAlignment : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextDontClip),
            lines[i]);
    }
}

// ---------------------------------------------------------------------------------------------------------
TAxisScrollBarTool::TAxisScrollBarTool(QObject* Owner) : TChartTool(Owner) {
}

void TAxisScrollBarTool::SetAxis(TChartAxis* Axis) {
    fAxis = Axis;
    // Axis and size changes call InvalidateLayout rather than only Repaint.
    if (ParentChart()) ParentChart()->InvalidateLayout();
}

void TAxisScrollBarTool::SetSize(int Pixels) {
    // The bar is at least 4 px thick.
    fSize = std::max(4, Pixels);
    if (ParentChart()) ParentChart()->InvalidateLayout();
}

// Combines the data extents of active, non-empty series attached to Axis in its own direction.
// When none match, it returns false and leaves Min and Max untouched.
bool TAxisScrollBarTool::GetAxisLimits(TChartAxis* Axis, double& Min, double& Max) const {
    if (!Axis || !Axis->ParentChart()) return false;
    const TCustomChart* c = Axis->ParentChart();
    bool any = false;
    double mn = 0, mx = 0;
    for (int i = 0; i < c->SeriesCount(); ++i) {
        const TChartSeries* s = c->Series(i);
        if (!s->Active() || s->Count() == 0) continue;
        double a, b;
        if (Axis->Horizontal() && s->GetHorizAxis() == Axis) {
            a = s->MinXValue();
            b = s->MaxXValue();
        } else if (!Axis->Horizontal() && s->GetVertAxis() == Axis) {
            a = s->MinYValue();
            b = s->MaxYValue();
        } else {
            continue;
        }
        mn = any ? std::min(mn, a) : a;
        mx = any ? std::max(mx, b) : b;
        any = true;
    }
    if (any) {
        Min = mn;
        Max = mx;
    }
    return any;
}

// Returns the scroll position as 0..1, or -1 without an axis or data, or when the view covers the
// whole extent. For example, data 0..100 viewed at 20..50 gives extra 70 and (100 - 50) / 70 ≈
// 0.714. A view of 70..100 gives 0.
double TAxisScrollBarTool::Fraction() const {
    double lo, hi;
    if (!fAxis || !GetAxisLimits(fAxis, lo, hi)) return -1;
    const double view = fAxis->Maximum() - fAxis->Minimum();
    const double extra = (hi - lo) - view;
    if (!(extra > 0)) return -1;
    // 0 shows the highest values (top of a vertical bar, right end of a horizontal one).
    return std::clamp((hi - fAxis->Maximum()) / extra, 0.0, 1.0);
}

int TAxisScrollBarTool::Position() const {
    const double f = Fraction();
    // When the axis cannot scroll, the last value given to SetPosition is reported instead.
    if (f < 0) return fStoredPosition;
    return static_cast<int>(std::lround(f * PositionMax));
}

void TAxisScrollBarTool::SetPosition(int Value) {
    fStoredPosition = std::clamp(Value, 0, PositionMax);
    // The clamped value is stored first, so Position still returns it if ScrollTo finds nothing to
    // scroll.
    ScrollTo(double(fStoredPosition) / PositionMax);
}

void TAxisScrollBarTool::ScrollTo(double Fraction) {
    double lo, hi;
    if (!fAxis || !GetAxisLimits(fAxis, lo, hi)) return;
    const double view = fAxis->Maximum() - fAxis->Minimum();
    const double extra = (hi - lo) - view;
    if (!(extra > 0)) return;
    // The view keeps its width and its top becomes hi - f × extra. For example, data 0..100, a
    // view width of 30 and f = 0.5 give 35..65.
    const double max = hi - std::clamp(Fraction, 0.0, 1.0) * extra;
    // Goes through the chart's ScrollAxis when the axis has a chart, and otherwise sets the range
    // directly.
    if (TCustomChart* c = fAxis->ParentChart())
        c->ScrollAxis(fAxis, max - view, max);
    else
        fAxis->SetMinMax(max - view, max);
}

QRect TAxisScrollBarTool::BarRect() const {
    if (!fAxis || !ParentChart()) return {};
    const QRect plot = ParentChart()->ChartRect();
    // A horizontal axis gets a bar 2 px below the plot, as wide as the plot.
    if (fAxis->Horizontal()) return QRect(plot.left(), plot.bottom() + 2, plot.width(), fSize);
    // Left of everything the axis draws: the chart keeps this room free at the plot's left.
    const int x = std::max(0, ParentChart()->MarginLeft());
    return QRect(x, plot.top(), fSize, plot.height());
}

// The thumb's length is the bar's length scaled by view over data, at least fMinThumb but never
// longer than the bar. For example, a 200-px bar with 30 of 100 visible gives 60 px.
QRect TAxisScrollBarTool::ThumbRect() const {
    const QRect bar = BarRect();
    double lo, hi;
    if (bar.isEmpty() || !GetAxisLimits(fAxis, lo, hi) || !(hi > lo)) return {};
    const double view = fAxis->Maximum() - fAxis->Minimum();
    const double f = Fraction();
    if (f < 0) return {};
    const int length = fAxis->Horizontal() ? bar.width() : bar.height();
    const int thumb = std::clamp(static_cast<int>(length * std::min(1.0, view / (hi - lo))),
                                 std::min(fMinThumb, length), length);
    // A horizontal thumb is placed from the bar's right end, because fraction 0 means the highest
    // values. A vertical thumb is placed from the top. For example, f = 0.5 with 140 px of travel
    // gives an offset of 70.
    const int offset = static_cast<int>(std::lround(f * (length - thumb)));
    if (fAxis->Horizontal()) return QRect(bar.right() + 1 - offset - thumb, bar.top(), thumb, bar.height());
    return QRect(bar.left(), bar.top() + offset, bar.width(), thumb);
}

// The track is light grey, and the thumb is darker while it is being dragged.
void TAxisScrollBarTool::DrawOverSeries(QPainter& Painter, const QRect&) {
    const QRect bar = BarRect();
    if (bar.isEmpty()) return;
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.fillRect(bar, QColor(236, 236, 236));
    const QRect thumb = ThumbRect();
    if (!thumb.isEmpty())
        Painter.fillRect(thumb.adjusted(2, 1, -2, -1),
                         fDragging ? QColor(120, 120, 120) : QColor(170, 170, 170));
}

bool TAxisScrollBarTool::MouseDown(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    // Every left press on the bar is taken, even when there is no thumb to move.
    if (Event->button() != Qt::LeftButton || !BarRect().contains(pos)) return false;
    const QRect thumb = ThumbRect();
    if (thumb.isEmpty()) return true;
    const bool vertical = !fAxis->Horizontal();
    if (thumb.contains(pos)) {
        fDragging = true;
        // The grab offset keeps the thumb from jumping so its edge meets the mouse.
        fGrabOffset = vertical ? pos.y() - thumb.top() : pos.x() - thumb.left();
        Repaint();
        return true;
    }
    // A press on the track pages by one view towards the press.
    const double view = fAxis->Maximum() - fAxis->Minimum();
    // High values lie above the thumb on a vertical bar and to its right on a horizontal one,
    // matching fraction 0.
    const bool towardsHigh = vertical ? pos.y() < thumb.top() : pos.x() > thumb.right();
    const double shift = towardsHigh ? view : -view;
    double lo, hi;
    if (GetAxisLimits(fAxis, lo, hi)) {
        // The clamp keeps the view inside the data. For example, with data 0..100 and a view of
        // 60..90, paging up asks for 120 and gets 100, giving 70..100.
        const double max = std::clamp(fAxis->Maximum() + shift, lo + view, hi);
        if (TCustomChart* c = fAxis->ParentChart()) c->ScrollAxis(fAxis, max - view, max);
    }
    return true;
}

// The thumb's leading edge follows the mouse minus the grab offset and is turned into a fraction
// of the travel. A horizontal bar flips it, since 0 is at the right. For example, travel 140 and
// start 35 give 0.25, flipped to 0.75. ScrollTo clamps the result.
void TAxisScrollBarTool::MouseMove(QMouseEvent* Event) {
    if (!fDragging) return;
    const QRect bar = BarRect(), thumb = ThumbRect();
    if (thumb.isEmpty()) return;
    const QPoint pos = Event->position().toPoint();
    const bool vertical = !fAxis->Horizontal();
    const int length = vertical ? bar.height() : bar.width();
    const int size = vertical ? thumb.height() : thumb.width();
    // A thumb that fills the bar has no travel left.
    if (length <= size) return;
    const int start = (vertical ? pos.y() - bar.top() : pos.x() - bar.left()) - fGrabOffset;
    double f = double(start) / (length - size);
    if (!vertical) f = 1 - f;
    ScrollTo(f);
}

// Repainting restores the thumb's idle colour.
void TAxisScrollBarTool::MouseUp(QMouseEvent*) {
    fDragging = false;
    Repaint();
}

// ---------------------------------------------------------------------------------------------------------
TClipSeriesTool::TClipSeriesTool(QObject* Owner) : TChartTool(Owner) {
}

TClipSeriesTool::~TClipSeriesTool() {
    // Turns clipping back off on the series the tool still holds.
    if (fSeries) fSeries->SetClipToPlot(false);
}

// The previous series loses clipping before the new one gains it. Passing the same series again
// turns clipping off and then back on.
void TClipSeriesTool::SetSeries(TChartSeries* Series) {
    if (fSeries) fSeries->SetClipToPlot(false);
    fSeries = Series;
    if (fSeries) fSeries->SetClipToPlot(true);
    Repaint();
}
