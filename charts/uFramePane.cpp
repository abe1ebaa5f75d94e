#include "uFramePane.h"

#include "uScrollPadding.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
constexpr int WheelNotch = 120;

// The pane lays its bar out at the bar's size hint: one of the width the padding rule gives it, so the
// frames end where the time axis ends, whether the bar shows or not.
class TPaneScrollBar final : public QScrollBar {
public:
    TPaneScrollBar() : QScrollBar(Qt::Vertical) {}
    QSize sizeHint() const override { return {ScrollPaddingWidth, QScrollBar::sizeHint().height()}; }
};
} // namespace

TFramePane::TFramePane(QWidget* AOwner, int WheelStepDivisor)
    : QScrollArea(AOwner), fContainer(new QWidget), fLayout(new QVBoxLayout(fContainer)),
      fWheelStepDivisor(WheelStepDivisor) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBar(new TPaneScrollBar);
    fLayout->setContentsMargins(0, 0, 0, 0);
    fLayout->setSpacing(0);
    fLayout->addStretch(1);
    setWidgetResizable(true);
    setWidget(fContainer);
    // The bar comes and goes with the frames' heights, without the pane changing size. Queued, so it runs
    // after the scroll area's own queued show-or-hide of the bar.
    connect(
        verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { FrameResize(); },
        Qt::QueuedConnection);
}

void TFramePane::FrameMouseWheelDown() {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + height() / fWheelStepDivisor);
}

void TFramePane::FrameMouseWheelUp() {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - height() / fWheelStepDivisor);
}

void TFramePane::FrameResize() {
    if (OnScrollPadding)
        OnScrollPadding(this);
    else
        SetScrollPadding(this);
}

void TFramePane::StackFrames(const QList<QWidget*>& Frames) {
    while (fLayout->count() > 0) delete fLayout->takeAt(0);
    for (QWidget* w : Frames) fLayout->addWidget(w);
    fLayout->addStretch(1);
    fLayout->activate();
}

QString TFramePane::UniqueChildName(const QString& Base) const {
    auto taken = [this](const QString& Name) {
        return fContainer->findChild<QObject*>(Name, Qt::FindDirectChildrenOnly) != nullptr;
    };
    if (!taken(Base)) return Base;
    for (int i = 2;; ++i) {
        const QString name = Base + QLatin1Char('_') + QString::number(i);
        if (!taken(name)) return name;
    }
}

void TFramePane::WatchWheel(QWidget* Widget) {
    Widget->installEventFilter(this);
}

bool TFramePane::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Wheel) {
        Wheel(static_cast<QWheelEvent*>(Event));
        return true;
    }
    return QScrollArea::eventFilter(Watched, Event);
}

void TFramePane::wheelEvent(QWheelEvent* Event) {
    Wheel(Event);
}

void TFramePane::Wheel(QWheelEvent* Event) {
    Event->accept();
    fWheelRest += Event->angleDelta().y();
    while (fWheelRest >= WheelNotch) {
        fWheelRest -= WheelNotch;
        FrameMouseWheelUp();
    }
    while (fWheelRest <= -WheelNotch) {
        fWheelRest += WheelNotch;
        FrameMouseWheelDown();
    }
}

void TFramePane::resizeEvent(QResizeEvent* Event) {
    QScrollArea::resizeEvent(Event);
    FrameResize();
}
