/*
 * Shows TDChart's chart filling a widget. Chart resizes reach chtResize, and the pointer entering
 * either the frame or its chart sets the hover background, which leaving restores. Panning is off,
 * and the chart's tool tip is the channel's name.
 */
#include "uDFrame.h"

#include <QEnterEvent>
#include <QEvent>
#include <QVBoxLayout>

namespace {
const QColor HoverColor(218, 237, 250);
} // namespace

TDFrame1::TDFrame1(QWidget* Parent)
    : QWidget(Parent), TDChart(this, new TChart(this), palette().color(QPalette::Window)),
      cht(static_cast<TChart*>(Chart())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cht);
    cht->installEventFilter(this);
    cht->SetAllowPanning(TPanningMode::None);
    // This sets only the starting size; the list later fixes the height.
    resize(width(), DefaultHeight);
}

void TDFrame1::SetInfo(const TDigital& Value) {
    TDChart::SetInfo(Value);
    cht->setToolTip(Value.ch_id);
}

void TDFrame1::FrameMouseEnter() {
    SetBackground(HoverColor);
}

void TDFrame1::FrameMouseLeave() {
    RestoreBackground();
}

bool TDFrame1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == cht) {
        if (Event->type() == QEvent::Resize)
            chtResize();
        else if (Event->type() == QEvent::Enter)
            FrameMouseEnter();
        else if (Event->type() == QEvent::Leave)
            FrameMouseLeave();
    }
    // Nothing is consumed; every event still goes on to the base filter.
    return QWidget::eventFilter(Watched, Event);
}

void TDFrame1::enterEvent(QEnterEvent* Event) {
    QWidget::enterEvent(Event);
    // The frame's enter and leave events and its chart's both call the same pair of handlers.
    FrameMouseEnter();
}

void TDFrame1::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    FrameMouseLeave();
}
