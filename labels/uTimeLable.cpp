/*
 * Gives each time label a colour, a strip to drag its lines on, and a place in the record's stack
 * of strips. Colours come from one program-wide stack and are darkened until they read on white.
 * Pressing the bar between the lines stores each line's offset from the pointer, and each move
 * then sets both lines and snaps them. PropagateLeft and PropagateRigth run only when a drag or an
 * edit ends. The list creates labels, adds their lines to the charts of the record, and deletes a
 * label when it closes, shrinking or hiding its panel.
 */
#include "uTimeLable.h"

#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uDm.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uTLableEdit.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int CloseButtonWidth = 14;

// Makes every label's name unique across all records of the run.
int gLableCounter = 0;

} // namespace

// A function-local static, built empty on the first call and shared by every record;
// TakeTimeLableColor fills it.
TColorArray& TimeLableColorPool() {
    static TColorArray pool;
    return pool;
}

namespace {

// Relative luminance of an sRGB colour (00BBGGRR), as the contrast of WCAG 2 takes it.
double Luminance(TColor Color) {
    // The sRGB transfer curve for one channel byte: 0 gives 0, 255 gives 1, 128 gives about 0.216.
    const auto linear = [](unsigned Byte) {
        const double c = Byte / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The red channel is the low byte, so the red weight 0.2126 goes with Color & 0xFF.
    return 0.2126 * linear(Color & 0xFF) + 0.7152 * linear((Color >> 8) & 0xFF) +
           0.0722 * linear((Color >> 16) & 0xFF);
}

bool ReadsOnWhite(TColor Color) {
    // Contrast against white, whose luminance is 1: (1 + 0.05) / (L + 0.05) is at least 3 exactly
    // when L is at most 0.3. Pure blue (L 0.0722) gives about 8.6 and reads; yellow 0x00FFFF (L
    // about 0.93) gives about 1.07 and fails.
    return 1.05 / (Luminance(Color) + 0.05) >= 3.0;
}

TColor Scaled(TColor Color, double Factor) {
    // The cast truncates each scaled channel; a Factor from 0 to 1 keeps every product within
    // 0..255, so no channel spills into the next.
    const auto part = [&](int Shift) {
        return static_cast<TColor>(((Color >> Shift) & 0xFF) * Factor) << Shift;
    };
    return part(0) | part(8) | part(16);
}

} // namespace

TColor ReadableOnWhite(TColor Color) {
    // Drops the top byte, so it takes no part in the test or the result.
    Color &= 0xFFFFFF;
    if (ReadsOnWhite(Color)) return Color;
    // Every channel by one factor keeps the hue; the largest factor that reads.
    double lo = 0.0, hi = 1.0;
    // Bisection on the factor. lo always reads, since factor 0 gives black with contrast 21. After
    // 30 halvings lo is within 2^-30 of the limit. For yellow the factor comes out near 0.6, with
    // red and green near 154.
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (ReadsOnWhite(Scaled(Color, mid)) ? lo : hi) = mid;
    }
    return Scaled(Color, lo);
}

TColor TakeTimeLableColor() {
    TColorArray& pool = TimeLableColorPool();
    if (pool.empty()) pool = dm() ? dm()->TimeLableColorsAr : DefaultColorPalette();
    if (pool.empty()) return clBlack;
    // The last entry is taken, so a colour given back by a closed label is the next one used.
    const TColor color = pool.back();
    pool.pop_back();
    return ReadableOnWhite(color);
}

// ---------------------------------------------------------------------------------------------------------
TTimeLable::TTimeLable(QWidget* AOwner)
    : QWidget(AOwner), TLableStrip(this, new TChart(this), palette().color(QPalette::Window)),
      cht(static_cast<TChart*>(Chart())), btnClose2(new QToolButton(this)) {
    setObjectName(QStringLiteral("TimeLable"));
    setFixedHeight(StripHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cht);

    cht->setObjectName(QStringLiteral("cht"));
    cht->OnMouseDown = [this](TChart*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        chtMouseDown(Button, X, Y);
    };
    cht->OnMouseMove = [this](TChart*, Qt::KeyboardModifiers, int X, int Y) { chtMouseMove(X, Y); };
    cht->OnMouseUp = [this](TChart*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        chtMouseUp(Button, X, Y);
    };
    cht->OnDblClick = [this](TChart*) { chtDblClick(); };

    LineLeft->OnDragLine = [this](TColorLineTool*) { LineLeftDragLine(); };
    LineRigth->OnDragLine = [this](TColorLineTool*) { LineRigthDragLine(); };
    LineLeft->OnEndDragLine = [this](TColorLineTool*) { LineLeftEndDragLine(); };
    LineRigth->OnEndDragLine = [this](TColorLineTool*) { LineRigthEndDragLine(); };

    btnClose2->setObjectName(QStringLiteral("btnClose2"));
    btnClose2->setAutoRaise(true);
    btnClose2->setFixedSize(CloseButtonWidth, StripHeight);
    btnClose2->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btnClose2->setIconSize(QSize(10, 10));
    btnClose2->setToolTip(QStringLiteral("Удалить временную метку"));
    btnClose2->move(0, 0);
    btnClose2->raise();
    // Queued: the close handler frees this label, which must not happen inside the button's own click.
    connect(btnClose2, &QToolButton::clicked, this, &TTimeLable::btnCloseClick, Qt::QueuedConnection);
}

// Init, which sets fTimeLine, is the only place a colour is taken, so a label never initialised
// gives none back.
TTimeLable::~TTimeLable() {
    if (fTimeLine) TimeLableColorPool().push_back(LableColor);
}

void TTimeLable::Init(TTimeLine* TimeLine) {
    fTimeLine = TimeLine;
    // Post-increment: the first label is "TimeLable0", the next "TimeLable1"; a number is never
    // reused after a close.
    setObjectName(QStringLiteral("TimeLable") + QString::number(gLableCounter++));
    InitStrip(*TimeLine, TakeTimeLableColor());
}

void TTimeLable::OnZoom() {
    cht->Invalidate();
}

double TTimeLable::XValue(int Pixel) const {
    // Needs fTimeLine; each caller checks it, or runs only after a press that did.
    return fTimeLine->Series->XScreenToValue(Pixel);
}

void TTimeLable::SnapAndClamp(TColorLineTool* Line, bool IsLeft) {
    if (!fTimeLine) return;
    // The bounds are the zoom control's bottom axis, the whole record rather than the visible
    // window. The nearest-point callback counts a non-negative result from GetTotalNerestPoint as
    // a found sample.
    const TChartAxis* whole = fTimeLine->chtXZoomControl->BottomAxis();
    Line->SetValue(SnappedValue(
        Line->Value(), IsLeft,
        [this](double Time, double& Nearest) { return fTimeLine->GetTotalNerestPoint(Time, Nearest) >= 0; },
        whole->Minimum(), whole->Maximum()));
}

void TTimeLable::SnapLeft() {
    SnapAndClamp(LineLeft, true);
}

void TTimeLable::SnapRigth() {
    SnapAndClamp(LineRigth, false);
}

void TTimeLable::chtMouseDown(Qt::MouseButton Button, int X, int Y) {
    // A press that took a line drags that line only.
    if (Button != Qt::LeftButton || !fTimeLine || LineLeft->Dragging() || LineRigth->Dragging()) return;
    if (!MidleRect().contains(X, Y)) return;
    fStartDrug = true;
    // Measured from the lines, not from the bar's edges inside them: the lines then move by exactly the
    // mouse movement, and a line outside the visible window does not jump to its edge.
    const double x = XValue(X);
    // Example: lines at 1.0 s and 1.5 s and a press at 1.2 s give offsets 0.2 and 0.3. Moving the
    // pointer to 1.4 s sets the lines to 1.2 and 1.7 before snapping.
    fDeltaMin = x - LineLeft->Value();
    fDeltaMax = LineRigth->Value() - x;
}

void TTimeLable::chtMouseMove(int X, int) {
    if (!fStartDrug) return;
    const double x = XValue(X);
    LineLeft->SetValue(x - fDeltaMin);
    LineRigth->SetValue(x + fDeltaMax);
    SnapLeft();
    SnapRigth();
}

void TTimeLable::chtMouseUp(Qt::MouseButton, int, int) {
    if (!fStartDrug) return;
    // Propagation happens once, on release; during the move only this strip's lines change.
    PropagateLeft();
    PropagateRigth();
    // Cleared last, so a move without a new press changes nothing.
    fStartDrug = false;
}

void TTimeLable::LineLeftDragLine() {
    // Dragging a single line ends any bar drag, so chtMouseMove stops moving both lines.
    fStartDrug = false;
    SnapLeft();
}

void TTimeLable::LineRigthDragLine() {
    fStartDrug = false;
    SnapRigth();
}

void TTimeLable::LineLeftEndDragLine() {
    PropagateLeft();
}

void TTimeLable::LineRigthEndDragLine() {
    PropagateRigth();
}

void TTimeLable::chtDblClick() {
    if (!fTimeLine) return;
    // A child of this label, held by QPointer, so each delete below does nothing once the dialog
    // is already gone.
    QPointer<TfrmTLableEdit> dialog = new TfrmTLableEdit(this);
    try {
        dialog->SetMinLable(LineLeft);
        dialog->SetMaxLable(LineRigth);
        // Comes after both lines are set, because the delta is taken from the two edits.
        dialog->SetDelta();
        dialog->OnChengeValue = [this] { ApplyEdit(); };
        // Comes last because it is the step that raises for a bad stored constant index.
        dialog->SetConstValue();
    } catch (const Exception& e) {
        ShowError(this, e.Message());
        // Kept as it is, the stored index would refuse every later opening too.
        dialog->rgConst->SetItemIndex(0);
        delete dialog.data();
        return;
    }
    // The result is not used; changes reach the label during the dialog through OnChengeValue.
    TLableEditExecSeam()(*dialog);
    // The dialog goes with this label if the label went meanwhile.
    delete dialog.data();
}

void TTimeLable::ApplyEdit() {
    // Typed values may fall between samples or outside the record, so both lines are snapped
    // before either is propagated.
    SnapLeft();
    SnapRigth();
    PropagateLeft();
    PropagateRigth();
}

void TTimeLable::btnCloseClick() {
    // The handler set by the list deletes this label, which is why the button's click is queued.
    if (fOnTimeLableClose) fOnTimeLableClose(this);
}

void TTimeLable::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    btnClose2->raise();
}

// ---------------------------------------------------------------------------------------------------------
TTimeLableList::TTimeLableList(QWidget* AOwner) : TFramePane(AOwner, 10) {
    setObjectName(QStringLiteral("TimeLableList"));
    verticalScrollBar()->setTracking(true);
    OnScrollPadding = &Tdm::SetScrollPadding;
}

TTimeLableList::~TTimeLableList() {
    // List is emptied before the deletes, so a close that arrives meanwhile finds nothing to
    // remove.
    const QList<TTimeLable*> labels = List;
    List.clear();
    qDeleteAll(labels);
}

void TTimeLableList::Init(TChartAxis* BotomAxis, TAFrameList* AFrameList, TDFrameList* DFrameList,
                          TTimeLine* TimeLine) {
    fBotomAxis = BotomAxis;
    fAFrameList = AFrameList;
    fDFrameList = DFrameList;
    fTimeLine = TimeLine;
}

TTimeLable* TTimeLableList::AddNewTimeLable() {
    // Gives nullptr once MaxLables strips exist, or before Init supplied a time line.
    if (List.size() >= MaxLables || !fTimeLine) return nullptr;
    auto* label = new TTimeLable(Container());
    label->Init(fTimeLine);
    label->SetOnTimeLableClose([this](TTimeLable* Sender) { TimeLableClose(Sender); });
    // The index equals the current count, so the new strip goes after the existing ones: with two
    // labels it lands at index 2.
    FrameLayout()->insertWidget(static_cast<int>(List.size()), label);
    List.append(label);
    WatchWheel(label->cht);
    WatchWheel(label->btnClose2);
    if (fAFrameList)
        for (TAFrame1* frame : fAFrameList->ChtList) label->AddTimeLabelToCht(frame->cht);
    if (fDFrameList)
        for (TDFrame1* frame : fDFrameList->DisplayList) label->AddTimeLabelToCht(frame->cht);
    label->AddTimeLabelToCht(fTimeLine->cht);
    label->show();
    return label;
}

int TTimeLableList::TotalH() const {
    int total = 0;
    for (const TTimeLable* label : List) total += label->height();
    return total;
}

void TTimeLableList::TimeLableClose(TTimeLable* Sender) {
    // A sender not in List was already handled and is not deleted twice.
    if (!List.removeOne(Sender)) return;
    delete Sender;
    QWidget* panel = parentWidget();
    if (!panel) return;
    // The panel only shrinks. Three 18-pixel strips in a 60-pixel panel: after one closes, 36 + 6
    // = 42 < 60, so the panel becomes 42.
    if (List.isEmpty())
        panel->hide();
    else if (TotalH() + PanelExtra < panel->height())
        panel->setFixedHeight(TotalH() + PanelExtra);
}
