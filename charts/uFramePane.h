#pragma once
// The vertically scrolling pane shared by the analog and digital channel lists: frames stacked from the top
// in display order, wheel steps of a twentieth of the pane's height, and the right-padding rule on resize.

#include <QList>
#include <QScrollArea>

#include <functional>

class QVBoxLayout;

class TFramePane : public QScrollArea {
    Q_OBJECT

public:
    explicit TFramePane(QWidget* AOwner = nullptr);

    // Applies the right-padding rule to the pane; empty: SetScrollPadding of uScrollPadding.h. The document
    // binds the settings module's rule here.
    std::function<void(QScrollArea*)> OnScrollPadding;

    // The widget that owns the frames.
    QWidget* Container() const { return fContainer; }

    // Scroll by the pane's height / 20.
    void FrameMouseWheelDown();
    void FrameMouseWheelUp();
    // The pane's resize handler: the right-padding rule.
    void FrameResize();

protected:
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
    int fWheelRest = 0;
};
