/*
 * Implements a chart with no window. It keeps lists of series and tools it does not own, lays out
 * the plot rectangle lazily from margins, label sizes and scroll-bar room, and paints everything
 * in layers into any rectangle of a painter. Setters either notify the two axes (size, margins) or
 * go through Invalidate, which BeginUpdate/EndUpdate can hold back until the outermost EndUpdate.
 * TChartTools keeps each tool's back pointer in step with the list it is in. The destructor clears
 * every back pointer, so series and tools that outlive the chart never reach it.
 */
#include "TCustomChart.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Both values are reserved by EnsureLayout and used again by DrawAxes, so the labels land in the
// room the layout left for them.
constexpr int TickLength = 4;
constexpr int LabelGap = 2;
const QColor FrameColor(150, 150, 150);
const QColor LabelColor(50, 50, 50);

// A pixel size, not a point size, keeps label heights, and so the layout, in chart pixels.
QFont DefaultLabelFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    return f;
}
} // namespace

// A tool still in another chart is removed there first, so it sits in one list only; adding a tool
// twice keeps a single entry and only repaints.
void TChartTools::Add(TChartTool* Tool) {
    if (!Tool) return;
    if (Tool->fChart && Tool->fChart != fChart) Tool->fChart->Tools()->Remove(Tool);
    if (!fItems.contains(Tool)) fItems.append(Tool);
    Tool->fChart = fChart;
    fChart->Invalidate();
}

// A tool that is not in this list is ignored: no back pointer change, no ToolRemoved, no repaint.
void TChartTools::Remove(TChartTool* Tool) {
    if (!fItems.removeAll(Tool)) return;
    if (Tool->fChart == fChart) Tool->fChart = nullptr;
    fChart->ToolRemoved(Tool);
    fChart->Invalidate();
}

TCustomChart::TCustomChart()
    : fLeftAxis(new TChartAxis(this, false)), fBottomAxis(new TChartAxis(this, true)), fTools(this),
      fLabelFont(DefaultLabelFont()) {
}

TCustomChart::~TCustomChart() {
    // Series and tools may be deleted after the chart (a widget's QObject children go after this part of
    // it); they must not call back into it.
    for (TChartSeries* s : fSeries) s->fChart = nullptr;
    for (TChartTool* t : fTools.fItems) t->fChart = nullptr;
    fSeries.clear();
    fTools.fItems.clear();
    // Only the axes are owned and deleted here; series and tools are just detached.
    delete fLeftAxis;
    delete fBottomAxis;
}

// The early return compares the raw arguments, so negative sizes are clamped to 0 after the check.
void TCustomChart::SetSize(int Width, int Height) {
    if (Width == fWidth && Height == fHeight) return;
    fWidth = std::max(0, Width);
    fHeight = std::max(0, Height);
    SizeChanged();
}

void TCustomChart::SizeChanged() {
    // Charts bound to these axes map values through this chart's pixels.
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TCustomChart::RequestRepaint(bool) {
}

void TCustomChart::ToolRemoved(TChartTool*) {
}

void TCustomChart::SetMarginLeft(int Pixels) {
    fMarginLeft = std::max(0, Pixels);
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TCustomChart::SetMarginRight(int Pixels) {
    fMarginRight = std::max(0, Pixels);
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TCustomChart::SetMarginTop(int Pixels) {
    fMarginTop = std::max(0, Pixels);
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TCustomChart::SetMarginBottom(int Pixels) {
    fMarginBottom = std::max(0, Pixels);
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TCustomChart::SetColor(const QColor& Color) {
    fColor = Color;
    Invalidate();
}

void TCustomChart::SetPlotColor(const QColor& Color) {
    fPlotColor = Color;
    Invalidate();
}

void TCustomChart::SetFrameVisible(bool Value) {
    fFrameVisible = Value;
    Invalidate();
}

void TCustomChart::SetAntiAlias(bool Value) {
    fAntiAlias = Value;
    Invalidate();
}

void TCustomChart::SetClipPoints(bool Value) {
    fClipPoints = Value;
    Invalidate();
}

void TCustomChart::SetLabelFont(const QFont& Font) {
    fLabelFont = Font;
    InvalidateLayout();
}

// A series already in this chart is ignored. One in another chart leaves it first, which clears
// its back pointer and that chart's list.
void TCustomChart::AddSeries(TChartSeries* Series) {
    if (!Series || Series->fChart == this) return;
    if (Series->fChart) Series->fChart->RemoveSeries(Series);
    fSeries.append(Series);
    Series->fChart = this;
    SeriesChanged();
}

// DetachSeries only drops the list entry. It is also reachable from TChartSeries (a friend) when
// the series has already cleared its own pointer.
void TCustomChart::RemoveSeries(TChartSeries* Series) {
    if (!Series || Series->fChart != this) return;
    Series->fChart = nullptr;
    DetachSeries(Series);
}

void TCustomChart::DetachSeries(TChartSeries* Series) {
    fSeries.removeAll(Series);
    SeriesChanged();
}

void TCustomChart::SeriesChanged() {
    for (TChartAxis* a : {fLeftAxis, fBottomAxis}) {
        // The cached automatic range is dropped on both axes, fixed ones included, so it is
        // rebuilt if an axis turns automatic later.
        a->InvalidateAutomatic();
        // Only an automatic range can move with the points; a fixed axis just repaints its own chart.
        if (a->Automatic()) a->Changed();
    }
    Invalidate();
}

void TCustomChart::InvalidateLayout() {
    fLayoutValid = false;
    Invalidate();
}

// Inside BeginUpdate/EndUpdate this only records that a repaint is owed.
void TCustomChart::Invalidate() {
    if (fUpdateCount > 0) {
        fUpdatePending = true;
        return;
    }
    RequestRepaint(false);
}

// A deferred Repaint is replayed by EndUpdate as Invalidate, not as an immediate repaint.
void TCustomChart::Repaint() {
    if (fUpdateCount > 0) {
        fUpdatePending = true;
        return;
    }
    RequestRepaint(true);
}

void TCustomChart::BeginUpdate() {
    ++fUpdateCount;
}

// An unmatched EndUpdate is ignored. With nested pairs only the outermost call flushes: Begin,
// Begin, Invalidate, End (count 1), End (count 0) gives one Invalidate.
void TCustomChart::EndUpdate() {
    if (fUpdateCount == 0) return;
    if (--fUpdateCount == 0 && fUpdatePending) {
        fUpdatePending = false;
        Invalidate();
    }
}

// OnAllowScroll receives Min and Max by reference, so it may change the range before it is
// applied, or veto the scroll by clearing allow.
bool TCustomChart::ScrollAxis(TChartAxis* Axis, double Min, double Max) {
    if (!Axis) return false;
    bool allow = true;
    if (OnAllowScroll) OnAllowScroll(Axis, Min, Max, allow);
    if (!allow) return false;
    SetUserRange(Axis, Min, Max);
    return true;
}

void TCustomChart::SetUserRange(TChartAxis* Axis, double Min, double Max) {
    // A bound axis without an OnBoundAxisRange handler gets the range set directly.
    if (Axis->Master() && OnBoundAxisRange)
        OnBoundAxisRange(Axis, Min, Max);
    else
        Axis->SetMinMax(Min, Max);
}

std::vector<double> TCustomChart::Ticks(const TChartAxis* Axis, const QFontMetrics& Metrics) const {
    const double span = std::fabs(Axis->IEndPos() - Axis->IStartPos());
    // A vertical axis needs no measuring: ticks are spaced by the label height plus 4 pixels.
    if (!Axis->Horizontal()) return Axis->TickValues(span, Metrics.height() + 4);
    // The spacing a label needs depends on the step chosen, so measure, choose, and measure again.
    auto widest = [&](const std::vector<double>& values) {
        int w = 0;
        for (double v : values) w = std::max(w, Metrics.horizontalAdvance(Axis->FormatLabel(v)));
        return w;
    };
    // The first guess comes from the labels at the range ends, plus 12 pixels of padding.
    double spacing = widest({Axis->Minimum(), Axis->Maximum()}) + 12;
    std::vector<double> ticks = Axis->TickValues(span, spacing);
    // At most three re-measures. Example: end labels 30 px give spacing 42; if the chosen ticks'
    // widest label is 40, need 52 > 42 and ticks are redone at 52; a widest of 35 then gives 47 ≤
    // 52 and the loop stops. After three passes the last ticks stand even if they still crowd.
    for (int pass = 0; pass < 3; ++pass) {
        const double need = widest(ticks) + 12;
        if (need <= spacing) break;
        spacing = need;
        ticks = Axis->TickValues(span, spacing);
    }
    return ticks;
}

// A fixed LabelsSize wins. Otherwise the result is the widest formatted tick label for a span of
// that many pixels, at least 8.
int TCustomChart::LabelColumnWidth(int SpanPixels) const {
    if (fLeftAxis->LabelsSize() > 0) return fLeftAxis->LabelsSize();
    const QFontMetrics fm(fLabelFont);
    int w = 0;
    for (double v : fLeftAxis->TickValues(SpanPixels, fm.height() + 4))
        w = std::max(w, fm.horizontalAdvance(fLeftAxis->FormatLabel(v)));
    return std::max(w, 8);
}

// Only active scroll bars on the left axis count: the widest one plus 2 pixels of gap.
int TCustomChart::ScrollBarRoom() const {
    int room = 0;
    for (const TChartTool* t : fTools.fItems)
        if (const auto* bar = dynamic_cast<const TAxisScrollBarTool*>(t);
            bar && bar->Active() && bar->Axis() == fLeftAxis)
            room = std::max(room, bar->Size() + 2);
    return room;
}

// The result is cached in mutable members and recomputed only after InvalidateLayout clears
// fLayoutValid.
void TCustomChart::EnsureLayout() const {
    if (fLayoutValid) return;
    fLayoutValid = true;
    const QFontMetrics fm(fLabelFont);
    QRect r(fMarginLeft, fMarginTop, Width() - fMarginLeft - fMarginRight,
            Height() - fMarginTop - fMarginBottom);
    if (fBottomAxis->Visible() && fBottomAxis->Labels()) {
        const int h = fBottomAxis->LabelsSize() > 0 ? fBottomAxis->LabelsSize() : fm.height();
        r.setBottom(r.bottom() - h - TickLength - LabelGap);
    }
    int left = ScrollBarRoom();
    if (fLeftAxis->Visible() && fLeftAxis->Labels()) {
        // The left axis offsets are left out of the span used to pick ticks, and the span never
        // drops below 1.
        const int span = std::max(1, r.height() - fLeftAxis->MinimumOffset() - fLeftAxis->MaximumOffset());
        left += LabelColumnWidth(span) + TickLength + LabelGap;
    }
    // Example: a 400-pixel width with margins 8 and 12 leaves 380; labels 30 wide plus tick 4 and
    // gap 2 move the left edge to 44, so the plot is 344 wide.
    r.setLeft(r.left() + left);
    // A widget too small for its margins still gets a one-pixel plot: no negative spans, no division by 0.
    if (r.width() < 1) r.setWidth(1);
    if (r.height() < 1) r.setHeight(1);
    fPlot = r;
}

QRect TCustomChart::ChartRect() const {
    EnsureLayout();
    return fPlot;
}

// Grid lines are drawn strictly inside the plot, so none overdraws the frame edges.
void TCustomChart::DrawGrid(QPainter& Painter, const QRect& Plot) {
    const QFontMetrics fm(fLabelFont);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TChartAxis* a : {fBottomAxis, fLeftAxis}) {
        if (!a->Visible() || !a->GridVisible()) continue;
        QPen pen(a->GridColor(), 1, a->GridStyle());
        Painter.setPen(pen);
        const TAxisMap m = a->Map();
        for (double v : Ticks(a, fm)) {
            const int p = m.Pos(v);
            if (a->Horizontal()) {
                if (p > Plot.left() && p < Plot.right()) Painter.drawLine(p, Plot.top(), p, Plot.bottom());
            } else if (p > Plot.top() && p < Plot.bottom()) {
                Painter.drawLine(Plot.left(), p, Plot.right(), p);
            }
        }
    }
}

void TCustomChart::DrawAxes(QPainter& Painter, const QRect& Plot) {
    const QFontMetrics fm(fLabelFont);
    Painter.setFont(fLabelFont);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect whole(0, 0, Width(), Height());
    if (fBottomAxis->Visible() && fBottomAxis->Labels()) {
        const TAxisMap m = fBottomAxis->Map();
        // Starting far left lets the first label pass the overlap test. Each tick mark is drawn,
        // but a label is skipped when it would leave the chart or come within 4 pixels of the last
        // label drawn.
        int lastRight = -1000000;
        for (double v : Ticks(fBottomAxis, fm)) {
            const int p = m.Pos(v);
            if (p < Plot.left() || p > Plot.right()) continue;
            const QString text = fBottomAxis->FormatLabel(v);
            const int w = fm.horizontalAdvance(text);
            const QRect box(p - w / 2, Plot.bottom() + 2 + TickLength, w, fm.height());
            Painter.setPen(FrameColor);
            Painter.drawLine(p, Plot.bottom() + 1, p, Plot.bottom() + TickLength);
            if (box.left() < whole.left() || box.right() > whole.right() || box.left() <= lastRight + 4)
                continue;
            Painter.setPen(LabelColor);
            Painter.drawText(box, Qt::AlignCenter, text);
            lastRight = box.right();
        }
    }
    if (fLeftAxis->Visible() && fLeftAxis->Labels()) {
        const TAxisMap m = fLeftAxis->Map();
        const int right = Plot.left() - 2 - TickLength;
        const int w = LabelColumnWidth(std::max(1, Plot.height()));
        // Labels are tested against the top of the last label drawn; a label whose bottom reaches
        // to within one pixel of it is skipped.
        int lastTop = 1000000;
        for (double v : Ticks(fLeftAxis, fm)) {
            const int p = m.Pos(v);
            if (p < Plot.top() || p > Plot.bottom()) continue;
            const QRect box(right - w, p - fm.height() / 2, w, fm.height());
            Painter.setPen(FrameColor);
            Painter.drawLine(Plot.left() - TickLength - 1, p, Plot.left() - 2, p);
            if (box.top() < whole.top() || box.bottom() > whole.bottom() || box.bottom() >= lastTop - 1)
                continue;
            Painter.setPen(LabelColor);
            Painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                             fm.elidedText(fLeftAxis->FormatLabel(v), Qt::ElideRight, w));
            lastTop = box.top();
        }
    }
}

// Layers, bottom to top: panel, plot fill, grid, behind-series tools, OnBeforeDrawSeries, series,
// frame, axis labels, over-series tools, OnAfterDraw. Each callback and tool runs between save and
// restore, so its painter changes do not reach the next layer.
void TCustomChart::Draw(QPainter& Painter, const QRect& Rect) {
    if (Rect.isEmpty() || Width() <= 0 || Height() <= 0) return;
    Painter.save();
    Painter.setClipRect(Rect, Painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    Painter.translate(Rect.topLeft());
    // Layout stays in chart pixels and the painter scales: a 400×300 chart drawn into 800×600 is
    // scaled by 2 on both axes.
    if (Rect.size() != QSize(Width(), Height()))
        Painter.scale(double(Rect.width()) / Width(), double(Rect.height()) / Height());
    const QRect whole(0, 0, Width(), Height());
    const QRect plot = ChartRect();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.fillRect(whole, fColor);
    Painter.fillRect(plot, fPlotColor);
    DrawGrid(Painter, plot);
    for (TChartTool* t : fTools.fItems)
        if (t->Active()) t->DrawBehindSeries(Painter, plot);
    if (OnBeforeDrawSeries) {
        Painter.save();
        OnBeforeDrawSeries(this, Painter);
        Painter.restore();
    }
    for (TChartSeries* s : fSeries) {
        if (!s->Active()) continue;
        Painter.save();
        // A series is clipped to the plot when the chart clips points or the series asks for it;
        // otherwise only the outer clip set above applies.
        if (fClipPoints || s->ClipToPlot()) Painter.setClipRect(plot, Qt::IntersectClip);
        s->Draw(Painter, plot);
        Painter.restore();
    }
    Painter.setRenderHint(QPainter::Antialiasing, false);
    if (fFrameVisible) {
        Painter.setPen(FrameColor);
        Painter.setBrush(Qt::NoBrush);
        // The frame starts one pixel left of and above the plot and ends on its right and bottom
        // edges.
        Painter.drawRect(QRect(QPoint(plot.left() - 1, plot.top() - 1), QPoint(plot.right(), plot.bottom())));
    }
    DrawAxes(Painter, plot);
    for (TChartTool* t : fTools.fItems)
        if (t->Active()) {
            Painter.save();
            t->DrawOverSeries(Painter, plot);
            Painter.restore();
        }
    if (OnAfterDraw) {
        Painter.save();
        Painter.setFont(fLabelFont);
        OnAfterDraw(this, Painter);
        Painter.restore();
    }
    Painter.restore();
}
