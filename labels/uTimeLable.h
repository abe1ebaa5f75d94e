#pragma once
// Time labels: a pair of vertical lines in a label's colour across every channel chart and the time axis of
// a record, with the time between them ("∆T= "). Each label has a thin strip of its own, where its lines
// and the bar between them are dragged; the strips stack in a scrolling list above the channel charts.

#include "uColors.h"
#include "uFramePane.h"
#include "uLableStrip.h"
#include "uTimeLine.h"

#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class QToolButton;
class QVBoxLayout;
class TAFrameList;
class TDFrameList;
class TTimeLable;

using TTimeLableNotifyEvent = std::function<void(TTimeLable* Sender)>;

// The program-wide pool of free label colours, shared by every open record. A stack: the last entry is
// taken next, and a closed label's colour goes back on top.
TColorArray& TimeLableColorPool();
// The colour for a new label: the pool's last entry, taken out of it. An empty pool is first refilled with
// the settings palette TimeLableColorsAr in palette order (the default palette without a settings module);
// an empty palette gives black. The lines are drawn on white: a palette colour too light to read there
// (azure, yellow, lime, gold of the default palette) comes darkened, keeping its hue.
TColor TakeTimeLableColor();
// Color itself when its lines read on white (a contrast of at least 3:1, as graphics need), else the
// lightest shade of it that does.
TColor ReadableOnWhite(TColor Color);

// One label and its 18-pixel strip: the strip of TLableStrip on screen, whose lines and bar are dragged.
class TTimeLable : public QWidget, public TLableStrip {
    Q_OBJECT

public:
    explicit TTimeLable(QWidget* AOwner = nullptr);
    // Gives the colour back to the pool; the copies go with the label, which takes them out of their charts.
    ~TTimeLable() override;

    // Names the label uniquely, lays the strip out like the time axis strip, takes a colour and spans the
    // lines over the visible time window.
    void Init(TTimeLine* TimeLine);
    // The visible time window changed.
    void OnZoom();

    TChart* cht;
    QToolButton* btnClose2;

    bool StartDrug() const { return fStartDrug; }

    const TTimeLableNotifyEvent& OnTimeLableClose() const { return fOnTimeLableClose; }
    void SetOnTimeLableClose(TTimeLableNotifyEvent Handler) { fOnTimeLableClose = std::move(Handler); }

    // Snap a line to the nearest sample of the whole record, then keep it inside the record and on its own
    // side of the other line.
    void SnapLeft();
    void SnapRigth();

    void chtMouseDown(Qt::MouseButton Button, int X, int Y);
    void chtMouseMove(int X, int Y);
    void chtMouseUp(Qt::MouseButton Button, int X, int Y);
    void LineLeftDragLine();
    void LineRigthDragLine();
    void LineLeftEndDragLine();
    void LineRigthEndDragLine();
    // Opens the edit dialog; a refusal goes to the error box and leaves the label as it was.
    void chtDblClick();
    // The edit dialog's "Применить": both lines snapped and propagated.
    void ApplyEdit();
    void btnCloseClick();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    double XValue(int Pixel) const;
    void SnapAndClamp(TColorLineTool* Line, bool IsLeft);

    TTimeLine* fTimeLine = nullptr;
    bool fStartDrug = false;
    double fDeltaMin = 0.0;
    double fDeltaMax = 0.0;
    TTimeLableNotifyEvent fOnTimeLableClose;
};

// The scrolling stack of one record's label strips, in the window's time label panel.
class TTimeLableList : public TFramePane {
    Q_OBJECT

public:
    static constexpr int MaxLables = 6;
    // Room the time label panel keeps beside its strips: its 3-pixel handle, padding and one pixel.
    static constexpr int PanelExtra = 6;

    explicit TTimeLableList(QWidget* AOwner = nullptr);
    ~TTimeLableList() override;

    void Init(TChartAxis* BotomAxis, TAFrameList* AFrameList, TDFrameList* DFrameList, TTimeLine* TimeLine);
    // A new label over the visible window, with copies in every chart of the record that exists now; nothing
    // when the list is full.
    TTimeLable* AddNewTimeLable();
    // The height of all label strips together.
    int TotalH() const;

    // The labels in creation order; the list owns them.
    QList<TTimeLable*> List;

    // A label's close button: the label goes; the panel hides with the last one, or shrinks to the rest.
    void TimeLableClose(TTimeLable* Sender);

private:
    TChartAxis* fBotomAxis = nullptr;
    TAFrameList* fAFrameList = nullptr;
    TDFrameList* fDFrameList = nullptr;
    TTimeLine* fTimeLine = nullptr;
};
