/*
 * A widget that shows TAChart's chart above a thin strip, where dragging with the left button sets
 * the frame's height. Its event filter watches both the strip and the chart: strip mouse events
 * drive the drag, chart resizes reach chtResize, and chart tool-tip events show the full text of
 * an elided caption. The chart's zoom and scroll buttons are set once, in the constructor.
 */
#include "uAFrame.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

// The base classes are built before the members, so cht is TAChart's own chart cast back to
// TChart, and both names refer to one widget.
TAFrame1::TAFrame1(QWidget* Parent)
    : QWidget(Parent), TAChart(this, new TChart(this)), cht(static_cast<TChart*>(Chart())),
      pnlResize(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the chart every pixel above the fixed-height strip.
    layout->addWidget(cht, 1);
    layout->addWidget(pnlResize);
    pnlResize->setFixedHeight(ResizeStrip);
    pnlResize->setCursor(Qt::SplitVCursor);
    pnlResize->installEventFilter(this);
    cht->installEventFilter(this);
    setMinimumHeight(MinHeight);
    // The right button drags a zoom rectangle (back to the left or up: undo), the middle one scrolls, as
    // on the phasor diagram; time goes to the whole record, values to this chart.
    cht->SetAllowZoom(true);
    cht->SetZoomButton(Qt::RightButton);
    cht->SetAllowPanning(TPanningMode::Both);
    cht->SetScrollButton(Qt::MiddleButton);
}

TAFrame1::~TAFrame1() = default;

void TAFrame1::Init(TChartAxis* BottomAxis, const TAnalog& ChanelInfo, double Frequency) {
    TAChart::Init(BottomAxis, ChanelInfo, Frequency);
    // Clears any drag left over from earlier use of the frame.
    StartResize = false;
}

void TAFrame1::SetFrameHeight(int Height) {
    setFixedHeight(std::max(MinHeight, Height));
}

void TAFrame1::pnlResizeMouseDown(const QPoint& GlobalPos) {
    StartResize = true;
    PMouse = GlobalPos;
}

void TAFrame1::pnlResizeMouseMove(const QPoint& GlobalPos) {
    if (!StartResize) return;
    // The height follows the pointer's y measured from the frame's top. A pointer 250 px below the
    // top gives a height of 250, or MinHeight if that is larger.
    SetFrameHeight(mapFromGlobal(GlobalPos).y());
}

void TAFrame1::pnlResizeMouseUp() {
    StartResize = false;
}

bool TAFrame1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == pnlResize) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
                pnlResizeMouseDown(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
            // Every press on the strip is consumed, right and middle included, but only a left
            // press starts a drag.
            return true;
        case QEvent::MouseMove:
            // Moves are ignored by the handler unless a left press has started a drag.
            pnlResizeMouseMove(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            pnlResizeMouseUp();
            return true;
        default:
            break;
        }
    } else if (Watched == cht) {
        if (Event->type() == QEvent::Resize) {
            // The resize event is not consumed, so it still goes on to the base filter.
            chtResize();
        } else if (Event->type() == QEvent::ToolTip) {
            // An elided caption shows its whole text where it stands.
            auto* help = static_cast<QHelpEvent*>(Event);
            if (CaptionElided() && AnatationCaption->Bounds().contains(help->pos()))
                QToolTip::showText(help->globalPos(), AnatationCaption->Text(), cht);
            else
                QToolTip::hideText();
            // The event is consumed whether or not a tip shows.
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
