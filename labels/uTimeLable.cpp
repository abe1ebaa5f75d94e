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
// The ∆T text sits in the strip's left margin, beside the close button and clear of the plot, where the
// lines and their value texts are drawn.
constexpr int DeltaLeft = 20;
constexpr int DeltaGap = 4;

const QString DeltaPrefix = QStringLiteral("∆T= ");

// Makes every label's name unique across all records of the run.
int gLableCounter = 0;

} // namespace

TColorArray& TimeLableColorPool() {
    static TColorArray pool;
    return pool;
}

namespace {

// Relative luminance of an sRGB colour (00BBGGRR), as the contrast of WCAG 2 takes it.
double Luminance(TColor Color) {
    const auto linear = [](unsigned Byte) {
        const double c = Byte / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(Color & 0xFF) + 0.7152 * linear((Color >> 8) & 0xFF) +
           0.0722 * linear((Color >> 16) & 0xFF);
}

bool ReadsOnWhite(TColor Color) {
    return 1.05 / (Luminance(Color) + 0.05) >= 3.0;
}

TColor Scaled(TColor Color, double Factor) {
    const auto part = [&](int Shift) {
        return static_cast<TColor>(((Color >> Shift) & 0xFF) * Factor) << Shift;
    };
    return part(0) | part(8) | part(16);
}

} // namespace

TColor ReadableOnWhite(TColor Color) {
    Color &= 0xFFFFFF;
    if (ReadsOnWhite(Color)) return Color;
    // Every channel by one factor keeps the hue; the largest factor that reads.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (ReadsOnWhite(Scaled(Color, mid)) ? lo : hi) = mid;
    }
    return Scaled(Color, lo);
}

double DeltaT(double Left, double Right) {
    // Far beyond any record (or no number): nothing to round to.
    if (!(std::abs(Left) < 1e12 && std::abs(Right) < 1e12)) return Right - Left;
    return static_cast<double>(std::llround(Right * 1000) - std::llround(Left * 1000)) / 1000;
}

TColor TakeTimeLableColor() {
    TColorArray& pool = TimeLableColorPool();
    if (pool.empty()) pool = dm() ? dm()->TimeLableColorsAr : DefaultColorPalette();
    if (pool.empty()) return clBlack;
    const TColor color = pool.back();
    pool.pop_back();
    return ReadableOnWhite(color);
}

// ---------------------------------------------------------------------------------------------------------
TTimeLable::TTimeLable(QWidget* AOwner)
    : QWidget(AOwner), cht(new TChart(this)), btnClose2(new QToolButton(this)),
      LineLeft(new TValueLineTool(this)), LineRigth(new TValueLineTool(this)),
      Cursor(new TColorLineTool(this)), lblDelta(new TAnnotationTool(this)) {
    setObjectName(QStringLiteral("TimeLable"));
    setFixedHeight(StripHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cht);

    cht->setObjectName(QStringLiteral("cht"));
    cht->SetMarginTop(0);
    cht->SetMarginBottom(0);
    cht->SetFrameVisible(false);
    cht->LeftAxis()->SetVisible(false);
    cht->BottomAxis()->SetVisible(false);
    cht->BottomAxis()->SetGridVisible(false);
    cht->SetColor(palette().color(QPalette::Window));
    cht->OnBeforeDrawSeries = [this](TChart*, QPainter& Canvas) { chtBeforeDrawSeries(Canvas); };
    cht->OnMouseDown = [this](TChart*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        chtMouseDown(Button, X, Y);
    };
    cht->OnMouseMove = [this](TChart*, Qt::KeyboardModifiers, int X, int Y) { chtMouseMove(X, Y); };
    cht->OnMouseUp = [this](TChart*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        chtMouseUp(Button, X, Y);
    };
    cht->OnDblClick = [this](TChart*) { chtDblClick(); };

    Cursor->SetColor(Qt::red);
    Cursor->SetPenWidth(2);
    Cursor->SetAllowDrag(false);
    Cursor->SetParentChart(cht);

    for (TValueLineTool* line : {LineLeft, LineRigth}) {
        line->SetPenWidth(LinePenWidth);
        line->SetNoLimitDrag(true);
        line->SetParentChart(cht);
    }
    // Each value stands outside the interval, beside its own line.
    LineLeft->SetTextAlignment(Qt::AlignRight);
    LineRigth->SetTextAlignment(Qt::AlignLeft);
    LineLeft->OnDragLine = [this](TColorLineTool*) { LineLeftDragLine(); };
    LineRigth->OnDragLine = [this](TColorLineTool*) { LineRigthDragLine(); };
    LineLeft->OnEndDragLine = [this](TColorLineTool*) { LineLeftEndDragLine(); };
    LineRigth->OnEndDragLine = [this](TColorLineTool*) { LineRigthEndDragLine(); };

    lblDelta->SetLeft(DeltaLeft);
    lblDelta->SetTop(0);
    lblDelta->SetHeight(StripHeight);
    lblDelta->SetTransparent(true);
    lblDelta->SetFrameVisible(false);
    lblDelta->SetParentChart(cht);

    fMidleRect = QRect(QPoint(0, StripHeight / 4), QPoint(-1, 3 * (StripHeight / 4) - 1));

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

TTimeLable::~TTimeLable() {
    fLeftLines.clear();
    fRigthLines.clear();
    if (fTimeLine) TimeLableColorPool().push_back(LableColor);
}

void TTimeLable::Init(TTimeLine* TimeLine) {
    fTimeLine = TimeLine;
    setObjectName(QStringLiteral("TimeLable") + QString::number(gLableCounter++));
    TChart* source = TimeLine->cht;
    TChartAxis* axis = source->BottomAxis();
    // One time, one x pixel: the strip's plot is laid out like the time axis strip's.
    cht->BottomAxis()->SetVisible(false);
    cht->BottomAxis()->SetMinimumOffset(axis->MinimumOffset());
    cht->BottomAxis()->SetMaximumOffset(axis->MaximumOffset());
    cht->SetMarginLeft(source->MarginLeft() + 1);
    cht->SetMarginRight(source->MarginRight());
    lblDelta->SetWidth(std::max(1, cht->MarginLeft() - DeltaLeft - DeltaGap));

    Cursor->SetAxis(axis);
    LineLeft->SetAxis(axis);
    LineRigth->SetAxis(axis);

    LableColor = TakeTimeLableColor();
    const QColor color = ColorToQColor(LableColor);
    LineLeft->SetColor(color);
    LineRigth->SetColor(color);
    LineLeft->SetValue(axis->Minimum());
    LineRigth->SetValue(axis->Maximum());
    Cursor->SetValue(TimeLine->Cursor->Value());
    WriteDelta();
}

void TTimeLable::AddTimeLabelToCht(TChart* chtForLine) {
    if (!chtForLine || !fTimeLine) return;
    const QColor color = ColorToQColor(LableColor);
    auto copy = [&](const QString& Name, const TColorLineTool* Master) {
        auto* line = new TColorLineTool(this);
        line->setObjectName(Name + QString::number(fLineId));
        line->SetAllowDrag(false);
        line->SetPenWidth(LinePenWidth);
        line->SetColor(color);
        line->SetValue(Master->Value());
        line->SetAxis(fTimeLine->cht->BottomAxis());
        chtForLine->Tools()->Add(line);
        return line;
    };
    fLeftLines.append(copy(QStringLiteral("LeftLine"), LineLeft));
    fRigthLines.append(copy(QStringLiteral("RigthLine"), LineRigth));
    ++fLineId;
}

void TTimeLable::OnZoom() {
    cht->Invalidate();
}

double TTimeLable::XValue(int Pixel) const {
    return fTimeLine->Series->XScreenToValue(Pixel);
}

void TTimeLable::SnapAndClamp(TColorLineTool* Line, bool IsLeft) {
    if (!fTimeLine) return;
    double value = Line->Value();
    double nearest = value;
    if (fTimeLine->GetTotalNerestPoint(value, nearest) >= 0) value = nearest;
    // The other line first, then the record's ends: a line held at an end would otherwise cross a line
    // inside the record, and one held at the other line would follow it out of the record while a bar drag
    // has moved that line but not yet snapped it.
    if (IsLeft && value > LineRigth->Value()) value = LineRigth->Value();
    if (!IsLeft && value < LineLeft->Value()) value = LineLeft->Value();
    const TChartAxis* whole = fTimeLine->chtXZoomControl->BottomAxis();
    const double start = whole->Minimum(), end = whole->Maximum();
    if (value < start)
        value = start;
    else if (value > end)
        value = end;
    Line->SetValue(value);
}

void TTimeLable::SnapLeft() {
    SnapAndClamp(LineLeft, true);
}

void TTimeLable::SnapRigth() {
    SnapAndClamp(LineRigth, false);
}

void TTimeLable::PropagateLeft() {
    for (TColorLineTool* line : fLeftLines) line->SetValue(LineLeft->Value());
    WriteDelta();
}

void TTimeLable::PropagateRigth() {
    for (TColorLineTool* line : fRigthLines) line->SetValue(LineRigth->Value());
    WriteDelta();
}

void TTimeLable::WriteDelta() {
    lblDelta->SetText(DeltaPrefix + FloatToStr(DeltaT(LineLeft->Value(), LineRigth->Value())));
}

QRect TTimeLable::MidleRect() const {
    if (!fTimeLine) return {};
    const TChartAxis* a = fTimeLine->cht->BottomAxis();
    int left = a->CalcXPosValue(LineLeft->Value()) + LineLeft->PenWidth();
    int right = a->CalcXPosValue(LineRigth->Value()) - LineRigth->PenWidth();
    const int first = a->CalcXPosValue(a->Minimum()), last = a->CalcXPosValue(a->Maximum());
    if (first > left) left = first;
    if (last < right) right = last;
    // Right and bottom are outside the bar, so a bar of no width holds no pixel.
    return QRect(left, fMidleRect.top(), std::max(0, right - left), fMidleRect.height());
}

void TTimeLable::chtBeforeDrawSeries(QPainter& Canvas) {
    if (!fTimeLine) return;
    const TChartAxis* a = fTimeLine->cht->BottomAxis();
    const int mid = cht->height() / 2;
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.drawLine(a->CalcXPosValue(a->Minimum()), mid, a->CalcXPosValue(a->Maximum()), mid);
    fMidleRect = MidleRect();
    if (!fMidleRect.isEmpty()) Canvas.fillRect(fMidleRect, ColorToQColor(LableColor));
}

void TTimeLable::chtMouseDown(Qt::MouseButton Button, int X, int Y) {
    // A press that took a line drags that line only.
    if (Button != Qt::LeftButton || !fTimeLine || LineLeft->Dragging() || LineRigth->Dragging()) return;
    fMidleRect = MidleRect();
    if (!fMidleRect.contains(X, Y)) return;
    fStartDrug = true;
    // Measured from the lines, not from the bar's edges inside them: the lines then move by exactly the
    // mouse movement, and a line outside the visible window does not jump to its edge.
    const double x = XValue(X);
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
    PropagateLeft();
    PropagateRigth();
    fStartDrug = false;
}

void TTimeLable::LineLeftDragLine() {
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
    QPointer<TfrmTLableEdit> dialog = new TfrmTLableEdit(this);
    try {
        dialog->SetMinLable(LineLeft);
        dialog->SetMaxLable(LineRigth);
        dialog->SetDelta();
        dialog->OnChengeValue = [this] { ApplyEdit(); };
        dialog->SetConstValue();
    } catch (const Exception& e) {
        ShowError(this, e.Message());
        // Kept as it is, the stored index would refuse every later opening too.
        dialog->rgConst->SetItemIndex(0);
        delete dialog.data();
        return;
    }
    TLableEditExecSeam()(*dialog);
    // The dialog goes with this label if the label went meanwhile.
    delete dialog.data();
}

void TTimeLable::ApplyEdit() {
    SnapLeft();
    SnapRigth();
    PropagateLeft();
    PropagateRigth();
}

void TTimeLable::btnCloseClick() {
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
    if (List.size() >= MaxLables || !fTimeLine) return nullptr;
    auto* label = new TTimeLable(Container());
    label->Init(fTimeLine);
    label->SetOnTimeLableClose([this](TTimeLable* Sender) { TimeLableClose(Sender); });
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
    if (!List.removeOne(Sender)) return;
    delete Sender;
    QWidget* panel = parentWidget();
    if (!panel) return;
    if (List.isEmpty())
        panel->hide();
    else if (TotalH() + PanelExtra < panel->height())
        panel->setFixedHeight(TotalH() + PanelExtra);
}
