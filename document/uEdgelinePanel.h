#pragma once
// TEdgelinePanel: a borderless panel that draws lines on chosen edges (the tool bar's encoding panel and
// other framed parts of the forms).
//
// "Padding" of a widget, here and in Tdm::SetScrollPadding, is the contents margins of its layout, which
// is what keeps the layout's children clear of the edges; a widget without a layout uses its own contents
// margins instead.

#include "uColors.h"

#include <QFrame>
#include <QMargins>

#include <cstdint>
#include <functional>

class QPainter;

QMargins GetPadding(const QWidget* Widget);
void SetPadding(QWidget* Widget, const QMargins& Padding);

class TEdgelinePanel : public QFrame {
    Q_OBJECT

public:
    enum TEdgeBorder { ebLeft = 0x1, ebTop = 0x2, ebRight = 0x4, ebBottom = 0x8 };
    Q_DECLARE_FLAGS(TEdgeBorders, TEdgeBorder)

    explicit TEdgelinePanel(QWidget* Parent = nullptr);

    TEdgeBorders Frame() const { return fFrame; }
    void SetFrame(TEdgeBorders Value);
    TColor FrameColor() const { return fFrameColor; }
    void SetFrameColor(TColor Value);
    std::uint8_t FrameWidth() const { return fFrameWidth; }
    void SetFrameWidth(std::uint8_t Value);

    // The panel's caption, drawn centred only when ShowCaption is on (off by default).
    const QString& Caption() const { return fCaption; }
    void SetCaption(const QString& Value);
    bool ShowCaption() const { return fShowCaption; }
    void SetShowCaption(bool Value);

    // Called after the panel and its lines are painted, with the painter still open on the panel.
    std::function<void(TEdgelinePanel* Sender, QPainter& Canvas)> OnPaint;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TEdgeBorders fFrame;
    TColor fFrameColor = clBlack;
    std::uint8_t fFrameWidth = 1;
    QString fCaption;
    bool fShowCaption = false;

    // Keeps child controls clear of the lines: a framed edge's padding is at least FrameWidth + 1.
    void AdjustPadding();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TEdgelinePanel::TEdgeBorders)
