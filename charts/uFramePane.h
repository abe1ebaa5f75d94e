#pragma once
// The vertically scrolling pane shared by the channel lists and the time label list: frames stacked from the
// top, wheel steps of a fixed part of the pane's height, and the right-padding rule on resize.

#include <QList>
#include <QScrollArea>

#include <functional>

class QVBoxLayout;

class TFramePane : public QScrollArea {
    Q_OBJECT

public:
    // A wheel notch scrolls by the pane's height / WheelStepDivisor.
    explicit TFramePane(QWidget* AOwner = nullptr, int WheelStepDivisor = 20);

    // Applies the right-padding rule to the pane; empty: SetScrollPadding of uScrollPadding.h. The document
    // binds the settings module's rule here.
    std::function<void(QScrollArea*)> OnScrollPadding;

    // The widget that owns the frames.
    QWidget* Container() const { return fContainer; }

    // Scroll by the pane's height / WheelStepDivisor.
    void FrameMouseWheelDown();
    void FrameMouseWheelUp();
    // The pane's resize handler: the right-padding rule.
    void FrameResize();

protected:
    QVBoxLayout* FrameLayout() const { return fLayout; }
    // Stacks the frames from the top in the given order; hidden frames take no room.
    void StackFrames(const QList<QWidget*>& Frames);
    // A child name that no other child of the container holds yet: Base, or Base + "_2", "_3", ...
    QString UniqueChildName(const QString& Base) const;
    // Takes the wheel events of a frame's chart: they scroll the pane, the chart never pans.
    void WatchWheel(QWidget* Widget);

    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Wheel(QWheelEvent* Event);

    QWidget* fContainer;
    QVBoxLayout* fLayout;
    int fWheelStepDivisor;
    int fWheelRest = 0;
};
