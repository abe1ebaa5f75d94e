#pragma once
// One digital channel as a thin strip in the oscillogram window: the chart of TDChart on screen, lit up
// while the mouse is over it, with the channel's name as its tool tip.

#include "TChart.h"
#include "uDChart.h"

#include <QWidget>

class QEnterEvent;

class TDFrame1 : public QWidget, public TDChart {
    Q_OBJECT

public:
    explicit TDFrame1(QWidget* Parent = nullptr);

    TChart* cht;
    // Position in the list's display order.
    int Tag = 0;

    void SetInfo(const TDigital& Value);
    void FrameMouseEnter();
    void FrameMouseLeave();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
};
