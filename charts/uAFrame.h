#pragma once
// One analog channel as a chart strip in the oscillogram window: the chart of TAChart on screen, with a
// handle below it that changes the frame's height.

#include "TChart.h"
#include "uAChart.h"

#include <QPoint>
#include <QWidget>

#include <functional>

// The chart-click handler a list gives every chart of its frames.
using TChtClickEvent = std::function<void(TChart* Sender, const QPoint& Pos)>;

class TAFrame1 : public QWidget, public TAChart {
    Q_OBJECT

public:
    explicit TAFrame1(QWidget* Parent = nullptr);
    ~TAFrame1() override;

    TChart* cht;
    QWidget* pnlResize;
    bool StartResize = false;
    QPoint PMouse;
    // Position in the list's display order.
    int Tag = 0;

    void Init(TChartAxis* BottomAxis, const TAnalog& ChanelInfo, double Frequency);
    // The frame height, at least MinHeight.
    void SetFrameHeight(int Height);

    void pnlResizeMouseDown(const QPoint& GlobalPos);
    void pnlResizeMouseMove(const QPoint& GlobalPos);
    void pnlResizeMouseUp();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};
