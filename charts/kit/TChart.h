#pragma once

#include "TCustomChart.h"

#include <QPointer>
#include <QWidget>

#include <functional>

enum class TPanningMode { None, Horizontal, Vertical, Both };

// A chart widget: the chart of TCustomChart on screen, with the mouse: clicks, tool drags, panning and
// zooming.
class TChart : public QWidget, public TCustomChart {
public:
    explicit TChart(QWidget* Parent = nullptr);
    ~TChart() override;

    int Width() const override { return width(); }
    int Height() const override { return height(); }
    void SetSize(int Width, int Height) override;

    // Panning with a mouse button drag; off by default.
    TPanningMode AllowPanning() const { return fPanning; }
    void SetAllowPanning(TPanningMode Mode) { fPanning = Mode; }
    Qt::MouseButton ScrollButton() const { return fScrollButton; }
    void SetScrollButton(Qt::MouseButton Button) { fScrollButton = Button; }

    // Zooming with a mouse button drag; off by default. A rectangle dragged to the right and down zooms
    // both axes into it; a drag to the left or up restores the ranges from before the first zoom.
    bool AllowZoom() const { return fAllowZoom; }
    void SetAllowZoom(bool Value) { fAllowZoom = Value; }
    Qt::MouseButton ZoomButton() const { return fZoomButton; }
    void SetZoomButton(Qt::MouseButton Button) { fZoomButton = Button; }
    // Both axes to the values under a rectangle of widget pixels; the ranges before the first zoom are kept.
    void ZoomRect(const QRect& Rect);
    // Back to the ranges from before the first zoom; nothing when not zoomed.
    void UndoZoom();
    bool Zoomed() const { return fZoomed; }
    // The rectangle being dragged, empty when none.
    QRect ZoomDragRect() const;

    // A press and release at the same spot that no tool took.
    std::function<void(TChart* Sender, const QPoint& Pos)> OnClick;
    std::function<void(TChart* Sender)> OnDblClick;
    // After a zoom into a rectangle and after an undone zoom.
    std::function<void(TChart* Sender)> OnZoom;
    std::function<void(TChart* Sender)> OnUndoZoom;
    std::function<void(TChart* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>
        OnMouseDown;
    std::function<void(TChart* Sender, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;
    std::function<void(TChart* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>
        OnMouseUp;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void RequestRepaint(bool Now) override;
    void ToolRemoved(TChartTool* Tool) override;

private:
    bool fRepaintQueued = false;
    TPanningMode fPanning = TPanningMode::None;
    Qt::MouseButton fScrollButton = Qt::RightButton;
    QPointer<TChartTool> fCaptured;
    bool fPressed = false;
    bool fPanningNow = false;
    QPoint fPressPos;
    QPoint fLastPos;
    bool fAllowZoom = false;
    Qt::MouseButton fZoomButton = Qt::LeftButton;
    bool fZoomingNow = false;
    QPoint fZoomOrigin;
    QPoint fZoomCurrent;
    bool fZoomed = false;
    // Ranges and automatic flags of the bottom and the left axis before the first zoom.
    struct TAxisState {
        double Min = 0, Max = 0;
        bool Automatic = false;
    };
    TAxisState fUnzoomed[2];
};
