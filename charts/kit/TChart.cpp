#include "TChart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int TickLength = 4;
constexpr int LabelGap = 2;
// A zoom drag shorter than this in either direction is taken as a click.
constexpr int MinZoomDrag = 4;
const QColor FrameColor(150, 150, 150);
const QColor LabelColor(50, 50, 50);

QFont DefaultLabelFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    return f;
}
} // namespace

void TChartTools::Add(TChartTool* Tool) {
    if (!Tool) return;
    if (Tool->fChart && Tool->fChart != fChart) Tool->fChart->Tools()->Remove(Tool);
    if (!fItems.contains(Tool)) fItems.append(Tool);
    Tool->fChart = fChart;
    fChart->Invalidate();
}

void TChartTools::Remove(TChartTool* Tool) {
    if (!fItems.removeAll(Tool)) return;
    if (Tool->fChart == fChart) Tool->fChart = nullptr;
    if (fChart->fCaptured == Tool) fChart->fCaptured = nullptr;
    fChart->Invalidate();
}

TChart::TChart(QWidget* Parent)
    : QWidget(Parent), fLeftAxis(new TChartAxis(this, false)), fBottomAxis(new TChartAxis(this, true)),
      fTools(this), fLabelFont(DefaultLabelFont()) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart::~TChart() {
    // Series and tools may die with this widget as their QObject parent; they must not call back into it.
    for (TChartSeries* s : fSeries) s->fChart = nullptr;
    for (TChartTool* t : fTools.fItems) t->fChart = nullptr;
    fSeries.clear();
    fTools.fItems.clear();
}

void TChart::SetMarginLeft(int Pixels) {
    fMarginLeft = std::max(0, Pixels);
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TChart::SetMarginRight(int Pixels) {
    fMarginRight = std::max(0, Pixels);
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TChart::SetMarginTop(int Pixels) {
    fMarginTop = std::max(0, Pixels);
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TChart::SetMarginBottom(int Pixels) {
    fMarginBottom = std::max(0, Pixels);
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TChart::SetColor(const QColor& Color) {
    fColor = Color;
    Invalidate();
}

void TChart::SetPlotColor(const QColor& Color) {
    fPlotColor = Color;
    Invalidate();
}

void TChart::SetFrameVisible(bool Value) {
    fFrameVisible = Value;
    Invalidate();
}

void TChart::SetAntiAlias(bool Value) {
    fAntiAlias = Value;
    Invalidate();
}

void TChart::SetClipPoints(bool Value) {
    fClipPoints = Value;
    Invalidate();
}

void TChart::SetLabelFont(const QFont& Font) {
    fLabelFont = Font;
    InvalidateLayout();
}

void TChart::AddSeries(TChartSeries* Series) {
    if (!Series || Series->fChart == this) return;
    if (Series->fChart) Series->fChart->RemoveSeries(Series);
    fSeries.append(Series);
    Series->fChart = this;
    SeriesChanged();
}

void TChart::RemoveSeries(TChartSeries* Series) {
    if (!Series || Series->fChart != this) return;
    Series->fChart = nullptr;
    DetachSeries(Series);
}

void TChart::DetachSeries(TChartSeries* Series) {
    fSeries.removeAll(Series);
    SeriesChanged();
}

void TChart::SeriesChanged() {
    for (TChartAxis* a : {fLeftAxis, fBottomAxis}) {
        a->InvalidateAutomatic();
        // Only an automatic range can move with the points; a fixed axis just repaints its own chart.
        if (a->Automatic()) a->Changed();
    }
    Invalidate();
}

void TChart::InvalidateLayout() {
    fLayoutValid = false;
    Invalidate();
}

void TChart::Invalidate() {
    if (fUpdateCount > 0) {
        fUpdatePending = true;
        return;
    }
    // Loading appends points one by one; a repaint already queued need not be asked for again.
    if (fRepaintQueued || !isVisible()) return;
    fRepaintQueued = true;
    update();
}

void TChart::Repaint() {
    if (fUpdateCount > 0) {
        fUpdatePending = true;
        return;
    }
    if (isVisible()) repaint();
}

void TChart::BeginUpdate() {
    ++fUpdateCount;
}

void TChart::EndUpdate() {
    if (fUpdateCount == 0) return;
    if (--fUpdateCount == 0 && fUpdatePending) {
        fUpdatePending = false;
        Invalidate();
    }
}

bool TChart::ScrollAxis(TChartAxis* Axis, double Min, double Max) {
    if (!Axis) return false;
    bool allow = true;
    if (OnAllowScroll) OnAllowScroll(Axis, Min, Max, allow);
    if (!allow) return false;
    Axis->SetMinMax(Min, Max);
    return true;
}

std::vector<double> TChart::Ticks(const TChartAxis* Axis, const QFontMetrics& Metrics) const {
    const double span = std::fabs(Axis->IEndPos() - Axis->IStartPos());
    if (!Axis->Horizontal()) return Axis->TickValues(span, Metrics.height() + 4);
    // The spacing a label needs depends on the step chosen, so measure, choose, and measure again.
    auto widest = [&](const std::vector<double>& values) {
        int w = 0;
        for (double v : values) w = std::max(w, Metrics.horizontalAdvance(Axis->FormatLabel(v)));
        return w;
    };
    double spacing = widest({Axis->Minimum(), Axis->Maximum()}) + 12;
    std::vector<double> ticks = Axis->TickValues(span, spacing);
    for (int pass = 0; pass < 3; ++pass) {
        const double need = widest(ticks) + 12;
        if (need <= spacing) break;
        spacing = need;
        ticks = Axis->TickValues(span, spacing);
    }
    return ticks;
}

int TChart::LabelColumnWidth(int SpanPixels) const {
    if (fLeftAxis->LabelsSize() > 0) return fLeftAxis->LabelsSize();
    const QFontMetrics fm(fLabelFont);
    int w = 0;
    for (double v : fLeftAxis->TickValues(SpanPixels, fm.height() + 4))
        w = std::max(w, fm.horizontalAdvance(fLeftAxis->FormatLabel(v)));
    return std::max(w, 8);
}

int TChart::ScrollBarRoom() const {
    int room = 0;
    for (const TChartTool* t : fTools.fItems)
        if (const auto* bar = dynamic_cast<const TAxisScrollBarTool*>(t);
            bar && bar->Active() && bar->Axis() == fLeftAxis)
            room = std::max(room, bar->Size() + 2);
    return room;
}

void TChart::EnsureLayout() const {
    if (fLayoutValid) return;
    fLayoutValid = true;
    const QFontMetrics fm(fLabelFont);
    QRect r(fMarginLeft, fMarginTop, width() - fMarginLeft - fMarginRight,
            height() - fMarginTop - fMarginBottom);
    if (fBottomAxis->Visible() && fBottomAxis->Labels()) {
        const int h = fBottomAxis->LabelsSize() > 0 ? fBottomAxis->LabelsSize() : fm.height();
        r.setBottom(r.bottom() - h - TickLength - LabelGap);
    }
    int left = ScrollBarRoom();
    if (fLeftAxis->Visible() && fLeftAxis->Labels()) {
        const int span = std::max(1, r.height() - fLeftAxis->MinimumOffset() - fLeftAxis->MaximumOffset());
        left += LabelColumnWidth(span) + TickLength + LabelGap;
    }
    r.setLeft(r.left() + left);
    // A widget too small for its margins still gets a one-pixel plot: no negative spans, no division by 0.
    if (r.width() < 1) r.setWidth(1);
    if (r.height() < 1) r.setHeight(1);
    fPlot = r;
}

QRect TChart::ChartRect() const {
    EnsureLayout();
    return fPlot;
}

void TChart::DrawGrid(QPainter& Painter, const QRect& Plot) {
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

void TChart::DrawAxes(QPainter& Painter, const QRect& Plot) {
    const QFontMetrics fm(fLabelFont);
    Painter.setFont(fLabelFont);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect whole(0, 0, width(), height());
    if (fBottomAxis->Visible() && fBottomAxis->Labels()) {
        const TAxisMap m = fBottomAxis->Map();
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

void TChart::Draw(QPainter& Painter, const QRect& Rect) {
    if (Rect.isEmpty() || width() <= 0 || height() <= 0) return;
    Painter.save();
    Painter.setClipRect(Rect, Painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    Painter.translate(Rect.topLeft());
    if (Rect.size() != size())
        Painter.scale(double(Rect.width()) / width(), double(Rect.height()) / height());
    const QRect whole(0, 0, width(), height());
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
        if (fClipPoints || s->ClipToPlot()) Painter.setClipRect(plot, Qt::IntersectClip);
        s->Draw(Painter, plot);
        Painter.restore();
    }
    Painter.setRenderHint(QPainter::Antialiasing, false);
    if (fFrameVisible) {
        Painter.setPen(FrameColor);
        Painter.setBrush(Qt::NoBrush);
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

void TChart::paintEvent(QPaintEvent*) {
    fRepaintQueued = false;
    QPainter p(this);
    Draw(p, rect());
    // The rectangle being dragged belongs to the screen only, never to a printout.
    if (const QRect zoom = ZoomDragRect(); !zoom.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(zoom.adjusted(0, 0, -1, -1));
    }
}

QRect TChart::ZoomDragRect() const {
    if (!fZoomingNow) return QRect();
    return QRect(fZoomOrigin, fZoomCurrent).normalized();
}

void TChart::ZoomRect(const QRect& Rect) {
    const QRect r = Rect.normalized();
    if (r.width() < 1 || r.height() < 1) return;
    if (!fZoomed) {
        TChartAxis* axes[2] = {fBottomAxis, fLeftAxis};
        for (int i = 0; i < 2; ++i)
            fUnzoomed[i] = {axes[i]->Minimum(), axes[i]->Maximum(), axes[i]->Automatic()};
    }
    const double x0 = fBottomAxis->CalcPosPoint(r.left()), x1 = fBottomAxis->CalcPosPoint(r.right());
    const double y0 = fLeftAxis->CalcPosPoint(r.bottom()), y1 = fLeftAxis->CalcPosPoint(r.top());
    fZoomed = true;
    fBottomAxis->SetMinMax(x0, x1);
    fLeftAxis->SetMinMax(y0, y1);
    if (OnZoom) OnZoom(this);
}

void TChart::UndoZoom() {
    if (!fZoomed) return;
    fZoomed = false;
    TChartAxis* axes[2] = {fBottomAxis, fLeftAxis};
    for (int i = 0; i < 2; ++i) {
        axes[i]->SetMinMax(fUnzoomed[i].Min, fUnzoomed[i].Max);
        if (fUnzoomed[i].Automatic) axes[i]->SetAutomatic(true);
    }
    if (OnUndoZoom) OnUndoZoom(this);
}

void TChart::showEvent(QShowEvent* Event) {
    fRepaintQueued = false;
    QWidget::showEvent(Event);
}

void TChart::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Charts bound to these axes map values through this chart's pixels.
    fLeftAxis->Changed();
    fBottomAxis->Changed();
}

void TChart::mousePressEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    fPressed = true;
    fPressPos = fLastPos = pos;
    fCaptured = nullptr;
    for (qsizetype i = fTools.fItems.size() - 1; i >= 0; --i) {
        TChartTool* t = fTools.fItems[i];
        if (t->Active() && t->MouseDown(Event)) {
            fCaptured = t;
            break;
        }
    }
    fZoomingNow = !fCaptured && fAllowZoom && Event->button() == fZoomButton;
    if (fZoomingNow) fZoomOrigin = fZoomCurrent = pos;
    fPanningNow =
        !fCaptured && !fZoomingNow && fPanning != TPanningMode::None && Event->button() == fScrollButton;
    if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), pos.x(), pos.y());
}

void TChart::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    if (fCaptured) {
        fCaptured->MouseMove(Event);
    } else if (fZoomingNow) {
        fZoomCurrent = pos;
        update();
    } else if (fPanningNow) {
        const QPoint d = pos - fLastPos;
        auto pan = [&](TChartAxis* a, int delta) {
            if (delta == 0) return;
            const double shift = a->CalcPosPointF(a->IStartPos()) - a->CalcPosPointF(a->IStartPos() + delta);
            ScrollAxis(a, a->Minimum() + shift, a->Maximum() + shift);
        };
        if (fPanning == TPanningMode::Horizontal || fPanning == TPanningMode::Both) pan(fBottomAxis, d.x());
        if (fPanning == TPanningMode::Vertical || fPanning == TPanningMode::Both) pan(fLeftAxis, d.y());
    } else {
        Qt::CursorShape shape = Qt::ArrowCursor;
        bool found = false;
        for (qsizetype i = fTools.fItems.size() - 1; i >= 0 && !found; --i) {
            const TChartTool* t = fTools.fItems[i];
            found = t->Active() && t->HoverCursor(pos, shape);
        }
        if (found)
            setCursor(shape);
        else
            unsetCursor();
    }
    fLastPos = pos;
    if (OnMouseMove) OnMouseMove(this, Event->modifiers(), pos.x(), pos.y());
}

void TChart::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    const bool captured = fCaptured;
    if (fCaptured) {
        QPointer<TChartTool> t = fCaptured;
        fCaptured = nullptr;
        t->MouseUp(Event);
    }
    const bool zooming = fZoomingNow && Event->button() == fZoomButton;
    const bool click = fPressed && !captured && !fPanningNow && Event->button() == Qt::LeftButton &&
                       (pos - fPressPos).manhattanLength() <= 3;
    fPressed = false;
    fPanningNow = false;
    if (zooming) {
        fZoomingNow = false;
        const QPoint d = pos - fZoomOrigin;
        if (d.x() >= MinZoomDrag && d.y() >= MinZoomDrag)
            ZoomRect(QRect(fZoomOrigin, pos));
        else if (d.x() <= -MinZoomDrag || d.y() <= -MinZoomDrag)
            UndoZoom();
        update();
    }
    if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), pos.x(), pos.y());
    if (click && OnClick) OnClick(this, pos);
}

void TChart::mouseDoubleClickEvent(QMouseEvent* Event) {
    // The base class would replay the press and start tool drags a second time.
    Event->accept();
    if (OnDblClick) OnDblClick(this);
}
