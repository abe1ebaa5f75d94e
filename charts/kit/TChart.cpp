/*
 * Puts a TCustomChart on screen and routes the mouse to its tools, to panning and to zooming. On a
 * press, the tools from the last in the list to the first are each offered MouseDown, and the
 * first one that accepts captures the move and release. Otherwise the press may start a zoom drag
 * or a pan with the configured buttons. On release, the code decides between a zoom, an undo of
 * the zoom and a click. fRepaintQueued merges the deferred repaint requests until the next
 * paintEvent.
 */
#include "TChart.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// A zoom drag shorter than this in either direction is taken as a click.
constexpr int MinZoomDrag = 4;
} // namespace

TChart::TChart(QWidget* Parent) : QWidget(Parent) {
    // Moves without a button pressed also arrive, so the hover cursor of the tools can follow the
    // mouse.
    setMouseTracking(true);
    // A click takes the keyboard to the chart's window, whose keys then act on what it shows.
    setFocusPolicy(Qt::ClickFocus);
    // Tells Qt the widget paints every pixel itself, so Qt skips clearing the background before
    // each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart::~TChart() = default;

void TChart::SetSize(int Width, int Height) {
    resize(Width, Height);
}

void TChart::RequestRepaint(bool Now) {
    if (Now) {
        // A synchronous repaint, and only while the chart is visible.
        if (isVisible()) repaint();
        return;
    }
    // Loading appends points one by one; a repaint already queued need not be asked for again.
    if (fRepaintQueued || !isVisible()) return;
    fRepaintQueued = true;
    update();
}

void TChart::ToolRemoved(TChartTool* Tool) {
    // A removed tool must not get the rest of the drag's moves or its release.
    if (fCaptured == Tool) fCaptured = nullptr;
}

void TChart::paintEvent(QPaintEvent*) {
    // Cleared before drawing, so a request made during Draw can queue a new repaint.
    fRepaintQueued = false;
    QPainter p(this);
    Draw(p, rect());
    // The rectangle being dragged belongs to the screen only, never to a printout.
    if (const QRect zoom = ZoomDragRect(); !zoom.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        // The 1-pixel outline of a QRect is one pixel wider and higher than the rectangle; the
        // adjustment keeps it inside the dragged area.
        p.drawRect(zoom.adjusted(0, 0, -1, -1));
    }
}

QRect TChart::ZoomDragRect() const {
    if (!fZoomingNow) return QRect();
    // normalized gives a positive width and height for drags up or to the left as well.
    return QRect(fZoomOrigin, fZoomCurrent).normalized();
}

void TChart::ZoomRect(const QRect& Rect) {
    const QRect r = Rect.normalized();
    if (r.width() < 1 || r.height() < 1) return;
    // Saved only before the first zoom, so zooming again and again still undoes back to the
    // original ranges.
    if (!fZoomed) {
        TChartAxis* axes[2] = {BottomAxis(), LeftAxis()};
        for (int i = 0; i < 2; ++i)
            fUnzoomed[i] = {axes[i]->Minimum(), axes[i]->Maximum(), axes[i]->Automatic()};
    }
    const double x0 = BottomAxis()->CalcPosPoint(r.left()), x1 = BottomAxis()->CalcPosPoint(r.right());
    // The bottom pixel gives the lower value, because the vertical axis grows upwards.
    const double y0 = LeftAxis()->CalcPosPoint(r.bottom()), y1 = LeftAxis()->CalcPosPoint(r.top());
    fZoomed = true;
    SetUserRange(BottomAxis(), x0, x1);
    SetUserRange(LeftAxis(), y0, y1);
    if (OnZoom) OnZoom(this);
}

void TChart::UndoZoom() {
    if (!fZoomed) return;
    fZoomed = false;
    TChartAxis* axes[2] = {BottomAxis(), LeftAxis()};
    for (int i = 0; i < 2; ++i) {
        SetUserRange(axes[i], fUnzoomed[i].Min, fUnzoomed[i].Max);
        // The saved automatic flag is restored after the range, so an axis that followed its
        // series does so again.
        if (fUnzoomed[i].Automatic) axes[i]->SetAutomatic(true);
    }
    if (OnUndoZoom) OnUndoZoom(this);
}

void TChart::showEvent(QShowEvent* Event) {
    // A repaint queued just before hiding may never run; clearing the flag keeps it from blocking
    // requests once the chart is shown.
    fRepaintQueued = false;
    QWidget::showEvent(Event);
}

void TChart::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    SizeChanged();
}

void TChart::mousePressEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    fPressed = true;
    fPressPos = fLastPos = pos;
    fCaptured = nullptr;
    // The tool last in the list is asked first, and the first one that accepts takes the whole
    // drag.
    for (qsizetype i = ToolList().size() - 1; i >= 0; --i) {
        TChartTool* t = ToolList()[i];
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
            // The value shift equals the drag's length in pixels. On an axis of 100 px for 0 ...
            // 10, a drag of 10 px to the right gives shift -1, so the range becomes -1 ... 9 and
            // the data follows the mouse.
            const double shift = a->CalcPosPointF(a->IStartPos()) - a->CalcPosPointF(a->IStartPos() + delta);
            ScrollAxis(a, a->Minimum() + shift, a->Maximum() + shift);
        };
        if (fPanning == TPanningMode::Horizontal || fPanning == TPanningMode::Both) pan(BottomAxis(), d.x());
        if (fPanning == TPanningMode::Vertical || fPanning == TPanningMode::Both) pan(LeftAxis(), d.y());
    } else {
        Qt::CursorShape shape = Qt::ArrowCursor;
        bool found = false;
        for (qsizetype i = ToolList().size() - 1; i >= 0 && !found; --i) {
            const TChartTool* t = ToolList()[i];
            found = t->Active() && t->HoverCursor(pos, shape);
        }
        if (found)
            setCursor(shape);
        else
            unsetCursor();
    }
    // Panning uses the distance since the previous move, not since the press.
    fLastPos = pos;
    if (OnMouseMove) OnMouseMove(this, Event->modifiers(), pos.x(), pos.y());
}

void TChart::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    // Remembered before the capture is cleared, because a press that a tool took is never a click.
    const bool captured = fCaptured;
    if (fCaptured) {
        QPointer<TChartTool> t = fCaptured;
        // Cleared before MouseUp, so the tool's handler finds no capture left.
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
        // Needs at least 4 px right and down to zoom; at least 4 px left or up undoes. A drag of
        // (10, -2) does neither, and (10, -5) undoes.
        if (d.x() >= MinZoomDrag && d.y() >= MinZoomDrag)
            ZoomRect(QRect(fZoomOrigin, pos));
        else if (d.x() <= -MinZoomDrag || d.y() <= -MinZoomDrag)
            UndoZoom();
        // Erases the dashed rectangle.
        update();
    }
    if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), pos.x(), pos.y());
    // OnClick comes after OnMouseUp.
    if (click && OnClick) OnClick(this, pos);
}

void TChart::mouseDoubleClickEvent(QMouseEvent* Event) {
    // The base class would replay the press and start tool drags a second time.
    Event->accept();
    if (OnDblClick) OnDblClick(this);
}
