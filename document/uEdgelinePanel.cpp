/*
 * Draws lines on chosen edges of a borderless frame and keeps children clear of them. Padding
 * means the layout's contents margins when there is a layout, otherwise the widget's own. Each
 * setter returns early on an unchanged value. A change of edges or width adjusts the padding and
 * repaints. paintEvent also re-adjusts the padding, draws the optional caption and the lines, then
 * calls OnPaint.
 */
#include "uEdgelinePanel.h"

#include "uDm.h"

#include <QLayout>
#include <QPainter>

QMargins GetPadding(const QWidget* Widget) {
    if (const QLayout* l = Widget->layout()) return l->contentsMargins();
    return Widget->contentsMargins();
}

void SetPadding(QWidget* Widget, const QMargins& Padding) {
    if (QLayout* l = Widget->layout()) {
        // Margins are set only when they differ, which spares a needless relayout.
        if (l->contentsMargins() != Padding) l->setContentsMargins(Padding);
    } else if (Widget->contentsMargins() != Padding) {
        Widget->setContentsMargins(Padding);
    }
}

TEdgelinePanel::TEdgelinePanel(QWidget* Parent) : QFrame(Parent) {
    setFrameShape(QFrame::NoFrame);
}

void TEdgelinePanel::SetFrame(TEdgeBorders Value) {
    if (fFrame == Value) return;
    fFrame = Value;
    AdjustPadding();
    update();
}

void TEdgelinePanel::SetFrameColor(TColor Value) {
    if (fFrameColor == Value) return;
    fFrameColor = Value;
    update();
}

void TEdgelinePanel::SetFrameWidth(std::uint8_t Value) {
    if (fFrameWidth == Value) return;
    fFrameWidth = Value;
    AdjustPadding();
    update();
}

void TEdgelinePanel::SetCaption(const QString& Value) {
    if (fCaption == Value) return;
    fCaption = Value;
    if (fShowCaption) update();
}

void TEdgelinePanel::SetShowCaption(bool Value) {
    if (fShowCaption == Value) return;
    fShowCaption = Value;
    update();
}

void TEdgelinePanel::AdjustPadding() {
    QMargins p = GetPadding(this);
    const int w = fFrameWidth;
    // A framed edge's padding is only raised, never lowered. With width 3 and padding 0 it becomes
    // 4. Unframed edges keep their padding.
    if (fFrame & ebLeft && p.left() < w) p.setLeft(w + 1);
    if (fFrame & ebTop && p.top() < w) p.setTop(w + 1);
    if (fFrame & ebRight && p.right() < w) p.setRight(w + 1);
    if (fFrame & ebBottom && p.bottom() < w) p.setBottom(w + 1);
    SetPadding(this, p);
}

void TEdgelinePanel::paintEvent(QPaintEvent* Event) {
    QFrame::paintEvent(Event);
    // A layout set after the last change of Frame gets its padding here.
    AdjustPadding();
    QPainter canvas(this);
    if (fShowCaption && !fCaption.isEmpty()) canvas.drawText(rect(), Qt::AlignCenter, fCaption);
    canvas.setPen(QPen(ColorToQColor(fFrameColor), fFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The lines run along the client rectangle shrunk by half the width, rounded up; right and bottom are
    // the exclusive edges of that rectangle.
    const int d = (fFrameWidth + 1) / 2;
    const int l = d, t = d, r = width() - d, b = height() - d;
    if (fFrame & ebLeft) canvas.drawLine(l, t, l, b);
    if (fFrame & ebTop) canvas.drawLine(l, t, r, t);
    if (fFrame & ebRight) canvas.drawLine(r, b, r, t);
    if (fFrame & ebBottom) canvas.drawLine(r, b, l, b);
    // OnPaint runs after the lines, so it can draw over them.
    if (OnPaint) OnPaint(this, canvas);
}

void TEdgelinePanel::resizeEvent(QResizeEvent* Event) {
    QFrame::resizeEvent(Event);
    // The lines' positions depend on the size, so the whole panel is repainted.
    update();
}
