/*
 * Builds the phasor diagram: a movable sub-window inside an oscillogram window with a square chart
 * of arrows, a legend of rows (TfrmROscilItem) showing each phasor's value and angle, and picture
 * buttons that toggle the legend, rebuild the rows and open the characteristic window. SetCharts
 * makes one row per shown channel plus the extra computed rows; CursorChangePos then reads every
 * row's sample, lets CalcPhasorPicture choose the scale, tips, texts and rings, and redraws the
 * arrows, after which chtAfterDraw writes the axis, ring and arrow labels through PlaceLabels.
 * TRoundOscilList, a child of the document, holds the open diagrams and redraws those that follow
 * the cursor when the document's cursor moves. AddRoundOscil and RoundOscilClose add and remove
 * its entries, and a closed diagram is freed only when its removal succeeds.
 */
#include "uRoundOscil.h"

#include "UComTrade.h"
#include "uAFrame.h"
#include "uAFrameList.h"
#include "uDm.h"
#include "uEdgelinePanel.h"
#include "uFormStorage.h"
#include "uMain.h"
#include "uMessages.h"
#include "uOZ_DZ.h"
#include "ufrmOscil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSplitter>
#include <QStaticText>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

// The pictures are compiled into this library; whoever makes a diagram gets them through here.
static void InitVectorIcons() {
    // The lambda runs on the first call only, as function-local statics are initialised once;
    // every later call does nothing.
    static const bool once = [] {
        Q_INIT_RESOURCE(vector);
        return true;
    }();
    Q_UNUSED(once);
}

namespace {

constexpr int CaptionHeight = 20;
constexpr int PictureButton = 22;
// The least width pnlInfoClick gives the legend; twice this caps how much room whole names may
// claim.
constexpr int LegendWidth = 230;
// Room on either side of a legend value, so it never touches the name.
constexpr int TextPadding = 6;
// Room inside the chart for the axis labels beside the arrow tips.
constexpr int ChartMargin = 10;
// Background of the picture buttons while the legend is hidden; pnlInfoClick swaps the info button
// to the button colour while it is shown.
const QColor Cream = ColorToQColor(clCream);
const QColor ActiveCaptionColor(0, 84, 153);
const QColor InactiveCaptionColor(160, 170, 185);
const QColor BorderColor(120, 120, 120);

// Loads a picture from the compiled resources under ":/vector/" as a 16×16 pixmap.
QPixmap Picture(const QString& Name) {
    return QIcon(QStringLiteral(":/vector/") + Name).pixmap(16, 16);
}

TEdgelinePanel* FramedPanel(QWidget* Parent, const QString& Name, const QColor& Color) {
    auto* p = new TEdgelinePanel(Parent);
    p->setObjectName(Name);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Color);
    p->setPalette(pal);
    return p;
}

void SetBackground(QWidget* Widget, const QColor& Color) {
    Widget->setAutoFillBackground(true);
    QPalette pal = Widget->palette();
    pal.setColor(QPalette::Window, Color);
    Widget->setPalette(pal);
}

// The label sits 2 px inside its 22 px button, leaving the frame visible around it.
QLabel* PictureLabel(QWidget* Parent, const QString& Name, const QString& File) {
    auto* l = new QLabel(Parent);
    l->setObjectName(Name);
    l->setPixmap(Picture(File));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(2, 2, PictureButton - 4, PictureButton - 4);
    return l;
}

// The rings of "Масштаб по типу": a colour and a direction for the label of each kind.
QColor RingColor(TPhasorKind Kind) {
    switch (Kind) {
    case TPhasorKind::Voltage:
        return QColor(0, 70, 160);
    case TPhasorKind::Current:
        return QColor(160, 40, 0);
    default:
        return QColor(90, 90, 90);
    }
}

// Degrees counter-clockwise from the positive x axis; chtAfterDraw turns them into a point on the
// ring.
double RingLabelAngle(TPhasorKind Kind) {
    switch (Kind) {
    case TPhasorKind::Voltage:
        return 115;
    case TPhasorKind::Current:
        return 245;
    default:
        return 295;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
TValueText::TValueText(QWidget* Parent) : QWidget(Parent), fText(QStringLiteral("-")) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// An equal text returns without a repaint. The least width only ever grows, and the parent row is
// laid out again only when it grew, so a shorter value never narrows the legend back.
void TValueText::setText(const QString& Text) {
    if (Text == fText) return;
    fText = Text;
    // Never cut: a wider text widens the box (and so the legend's least width), a narrower one keeps it.
    const int need = fontMetrics().horizontalAdvance(fText) + 2 * TextPadding;
    if (need > minimumWidth()) {
        setMinimumWidth(need);
        if (auto* row = qobject_cast<TfrmROscilItem*>(parentWidget())) row->LayOut();
    }
    update();
}

// At least as wide as a sample value "00000.00∠000°", so rows start wide enough for a typical
// reading.
QSize TValueText::sizeHint() const {
    return {std::max(minimumWidth(), fontMetrics().horizontalAdvance(QStringLiteral("00000.00∠000°"))),
            fontMetrics().height()};
}

TNameText::TNameText(QWidget* Parent) : QLabel(Parent) {
    // As wide as the name where the row has room, down to a few letters where it has not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The preferred width is the whole name plus 2 px; the minimum is that of "Ua…", so the name may
// shrink to a few letters.
QSize TNameText::sizeHint() const {
    return {fontMetrics().horizontalAdvance(fName) + 2, QLabel::sizeHint().height()};
}

QSize TNameText::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("Ua…")), QLabel::minimumSizeHint().height()};
}

// updateGeometry makes layouts ask for the new size hint, which depends on the name.
void TNameText::SetName(const QString& Name) {
    fName = Name;
    Elide();
    updateGeometry();
}

void TNameText::resizeEvent(QResizeEvent* Event) {
    QLabel::resizeEvent(Event);
    Elide();
}

// The name is cut in the middle to the current width; std::max keeps the width positive before the
// label is laid out.
void TNameText::Elide() {
    const QString shown = fontMetrics().elidedText(fName, Qt::ElideMiddle, std::max(1, width()));
    setText(shown);
    // The whole name where it is cut.
    setToolTip(shown == fName ? QString() : fName);
}

void TValueText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, fText);
}

// ---------------------------------------------------------------------------------------------------------
TfrmROscilItem::TfrmROscilItem(QWidget* AOwner, TAFrame1* AChart, std::function<void()> OnViewChange)
    : QWidget((InitVectorIcons(), AOwner)), chk(new QCheckBox(this)), pb(new QWidget(this)),
      lblName(new TNameText(this)), lblValue(new TValueText(this)), btnView(new QToolButton(this)),
      fAChart(AChart), fOnViewChange(std::move(OnViewChange)) {
    setFixedHeight(RowHeight);
    SetBackground(this, Qt::white);
    chk->setObjectName(QStringLiteral("chk"));
    chk->setToolTip(QStringLiteral("Опорный канал"));
    pb->setObjectName(QStringLiteral("pb"));
    pb->setFixedSize(23, 23);
    // A row without a chart shows grey until the source constructor sets the source's colour.
    SetBackground(pb, AChart ? AChart->Series->SeriesColor() : QColor(Qt::gray));
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->SetName(AChart ? AChart->Info.ch_id : QString());
    lblValue->setObjectName(QStringLiteral("lblValue"));
    btnView->setObjectName(QStringLiteral("btnView"));
    btnView->setToolTip(QStringLiteral("Скрыть/показать канал"));
    btnView->setCheckable(true);
    btnView->setChecked(true);
    btnView->setAutoRaise(true);
    btnView->setFixedSize(23, 23);
    btnView->setIcon(QIcon(QStringLiteral(":/vector/eye.svg")));

    // There is no layout here; chk gets its own size because LayOut and LeastWidth use its width.
    chk->resize(chk->sizeHint());

    connect(chk, &QCheckBox::toggled, this, [this] { chkClick(); });
    connect(btnView, &QToolButton::toggled, this, [this] { btnViewClick(); });
    iUpdate(0.0);
}

// Delegates with a null chart, then takes colour and name from the source; iUpdate runs again
// because Reading now comes from the source.
TfrmROscilItem::TfrmROscilItem(QWidget* AOwner, TPhasorSource Source, std::function<void()> OnViewChange)
    : TfrmROscilItem(AOwner, static_cast<TAFrame1*>(nullptr), std::move(OnViewChange)) {
    fSource = std::move(Source);
    SetBackground(pb, fSource.Color);
    lblName->SetName(fSource.Name);
    iUpdate(0.0);
}

TAFrame1* TfrmROscilItem::AChart() const {
    return fAChart;
}

// A source with a reading wins, then the chart's series colour; with neither CursorChangePos draws
// no arrow for the row.
std::optional<QColor> TfrmROscilItem::ArrowColor() const {
    if (fSource.Reading) return fSource.Color;
    if (const TAFrame1* f = fAChart) return f->Series->SeriesColor();
    return std::nullopt;
}

void TfrmROscilItem::SetUseCurentValue(bool Value) {
    fUseCurentValue = Value;
    iUpdate(0.0);
}

// The source's reading comes first; otherwise the sample is taken at the cursor's Tag, used as a
// point index, and an index outside the series gives an empty sample.
TPhasorSample TfrmROscilItem::Reading() const {
    if (fSource.Reading) return fSource.Reading();
    const TAFrame1* f = fAChart;
    if (!f) return {};
    const int p = f->Cursor->Tag();
    if (p < 0 || p >= f->Series->Count()) return {};
    const TCursorMeasure m = f->MeasureAt(p);
    return MakePhasorSample(f->Series->YValue(p), m.Values, m.Angle);
}

TPhasorRowInput TfrmROscilItem::RowInput() const {
    TPhasorRowInput r;
    r.ch_id = lblName->Name();
    if (fSource.Reading) {
        r.Units = fSource.Units;
        r.Kind = PhasorKind(r.Units, r.ch_id);
    } else if (const TAFrame1* f = fAChart) {
        r.Units = UnitsOf(f->Info);
        r.Kind = PhasorKind(r.Units, f->Info.ch_id);
    }
    r.Sample = Reading();
    r.ViewOnRoundOscil = ViewOnRoundOscil;
    r.AngelView = fAngelView;
    r.UseCurentValue = fUseCurentValue;
    return r;
}

// Units come from the source, else from the chart, else are empty.
void TfrmROscilItem::iUpdate(std::optional<double> BaseAngel) {
    const TPhasorSample s = Reading();
    ShowText(RowText(PhasorValue(s, fUseCurentValue), RowAngle(s, BaseAngel, fAngelView), QLocale(),
                     fSource.Reading ? fSource.Units
                     : fAChart       ? UnitsOf(fAChart->Info)
                                     : QString()));
}

namespace {
constexpr int RowLeft = 3;
constexpr int RowRight = 1;
constexpr int RowGap = 4;
} // namespace

// LeastWidth with the name's minimum replaced by the name column (or its hint): a least width of
// 150 with a name minimum of 20 and a column of 80 gives 210.
int TfrmROscilItem::NaturalWidth() const {
    return LeastWidth() - lblName->minimumSizeHint().width() +
           std::max(fNameColumn > 0 ? fNameColumn : lblName->sizeHint().width(),
                    lblName->minimumSizeHint().width());
}

// The fixed widths of box, colour and eye, the name's minimum, the value's current least width,
// four gaps and the two edges.
int TfrmROscilItem::LeastWidth() const {
    return RowLeft + chk->width() + RowGap + pb->width() + RowGap + lblName->minimumSizeHint().width() +
           RowGap + lblValue->minimumWidth() + RowGap + btnView->width() + RowRight;
}

void TfrmROscilItem::SetNameColumn(int Width) {
    fNameColumn = Width;
    LayOut();
}

void TfrmROscilItem::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    LayOut();
}

// The name takes its column, cut to what is left after the value's least width, but never below
// its own minimum: with room 150 and a value least width of 90, a column of 80 becomes 56.
void TfrmROscilItem::LayOut() {
    // Left to right: the box, the colour, the name as wide as it is (down to a few letters), the value
    // filling the rest but never narrower than its text, the eye at the right edge.
    const int h = height();
    int x = RowLeft;
    chk->move(x, (h - chk->height()) / 2);
    x += chk->width() + RowGap;
    pb->move(x, (h - pb->height()) / 2);
    x += pb->width() + RowGap;
    const int eye = width() - RowRight - btnView->width();
    btnView->move(eye, (h - btnView->height()) / 2);
    const int room = eye - RowGap - x;
    const int name = std::clamp(
        fNameColumn > 0 ? fNameColumn : lblName->sizeHint().width(), lblName->minimumSizeHint().width(),
        std::max(lblName->minimumSizeHint().width(), room - RowGap - lblValue->minimumWidth()));
    lblName->setGeometry(x, 1, name, h - 2);
    x += name + RowGap;
    // The value fills up to the eye but never goes below its least width, so in a narrow row it
    // runs under the eye instead of being cut.
    lblValue->setGeometry(x, 1, std::max(lblValue->minimumWidth(), eye - RowGap - x), h - 2);
}

void TfrmROscilItem::ShowText(const QString& Text) {
    lblValue->setText(Text);
}

// Checking one row unchecks every other direct sibling row and reports the change. Those unchecks
// call back here, but the checked sender keeps them from reporting; unchecking the last checked
// row reports too, so the diagram sees no base arrow.
void TfrmROscilItem::chkClick() {
    const QList<TfrmROscilItem*> rows =
        parentWidget() ? parentWidget()->findChildren<TfrmROscilItem*>(QString(), Qt::FindDirectChildrenOnly)
                       : QList<TfrmROscilItem*>();
    if (chk->isChecked()) {
        for (TfrmROscilItem* r : rows)
            if (r != this) r->chk->setChecked(false);
        if (OnBaseArrowChange) OnBaseArrowChange(this);
        return;
    }
    const bool any =
        std::any_of(rows.begin(), rows.end(), [](TfrmROscilItem* r) { return r->chk->isChecked(); });
    if (!any && OnBaseArrowChange) OnBaseArrowChange(this);
}

// ViewOnRoundOscil is the button's state; the callback redraws the diagram.
void TfrmROscilItem::btnViewClick() {
    ViewOnRoundOscil = btnView->isChecked();
    btnView->setIcon(QIcon(ViewOnRoundOscil ? QStringLiteral(":/vector/eye.svg")
                                            : QStringLiteral(":/vector/eye_off.svg")));
    if (fOnViewChange) fOnViewChange();
}

// ---------------------------------------------------------------------------------------------------------
TfrmRoundOscil::TfrmRoundOscil(QWidget* Parent) : QWidget(Parent) {
    InitVectorIcons();
    setObjectName(QStringLiteral("frmRoundOscil"));
    setWindowTitle(QStringLiteral("Круговая диаграмма"));
    // A sub-window: the size grip resizes this widget, not the window around it.
    setWindowFlags(Qt::SubWindow);
    SetBackground(this, Qt::white);
    setMinimumSize(MinSize, MinSize);
    resize(380, 400);

    pnlCaption = new QWidget(this);
    pnlCaption->setObjectName(QStringLiteral("pnlCaption"));
    pnlCaption->setFixedHeight(CaptionHeight);
    // eventFilter paints the caption and drags the diagram by it.
    pnlCaption->installEventFilter(this);
    btnClose = new QToolButton(pnlCaption);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("✕"));
    btnClose->setToolTip(QStringLiteral("Закрыть"));
    btnClose->setAutoRaise(true);
    btnClose->setFixedSize(CaptionHeight - 2, CaptionHeight - 2);
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    auto* captionLayout = new QHBoxLayout(pnlCaption);
    captionLayout->setContentsMargins(0, 1, 1, 1);
    captionLayout->addStretch();
    captionLayout->addWidget(btnClose);

    spl1 = new QSplitter(Qt::Horizontal, this);
    spl1->setObjectName(QStringLiteral("spl1"));
    // Neither the chart nor the legend can be collapsed to nothing by the splitter.
    spl1->setChildrenCollapsible(false);
    spl1->setHandleWidth(3);

    pnlROscil = FramedPanel(spl1, QStringLiteral("pnlROscil"), Qt::white);
    pnlROscil->setMinimumSize(60, 60);
    pnlROscil->installEventFilter(this);

    cht = new TChart(pnlROscil);
    cht->setObjectName(QStringLiteral("cht"));
    cht->LeftAxis()->SetVisible(false);
    cht->BottomAxis()->SetVisible(false);
    cht->SetFrameVisible(false);
    // Member function pointers set all four chart margins to ChartMargin.
    for (auto set :
         {&TChart::SetMarginLeft, &TChart::SetMarginRight, &TChart::SetMarginTop, &TChart::SetMarginBottom})
        (cht->*set)(ChartMargin);
    cht->SetAntiAlias(true);
    cht->SetAllowZoom(true);
    cht->SetZoomButton(Qt::RightButton);
    cht->SetAllowPanning(TPanningMode::Both);
    cht->SetScrollButton(Qt::MiddleButton);
    // All labels are written after the chart's own drawing, through chtAfterDraw.
    cht->OnAfterDraw = [this](TCustomChart*, QPainter& Canvas) { chtAfterDraw(Canvas); };
    cht->installEventFilter(this);
    // The picture buttons lie over the chart as its siblings; an opaque chart that moves (it stays centred)
    // is repainted over them without them, so the panel's background is painted under it instead.
    cht->setAttribute(Qt::WA_OpaquePaintEvent, false);

    // The box at the chart's top left decides whether the diagram follows the cursor:
    // TRoundOscilList::CursorChanged redraws only diagrams with it checked.
    pnlChk = FramedPanel(cht, QStringLiteral("pnlChk"), Qt::white);
    pnlChk->SetFrame(TEdgelinePanel::ebRight | TEdgelinePanel::ebBottom);
    pnlChk->SetFrameColor(clSilver);
    chk = new QCheckBox(pnlChk);
    chk->setObjectName(QStringLiteral("chk"));
    chk->setChecked(true);
    chk->setToolTip(QStringLiteral("Следовать за курсором"));
    auto* chkLayout = new QHBoxLayout(pnlChk);
    chkLayout->setContentsMargins(3, 2, 3, 2);
    chkLayout->addWidget(chk);
    pnlChk->setFixedSize(chk->sizeHint() + QSize(8, 6));
    pnlChk->move(0, 0);

    pnlT = FramedPanel(cht, QStringLiteral("pnlT"), Qt::white);
    pnlT->SetFrame(TEdgelinePanel::ebRight | TEdgelinePanel::ebTop);
    pnlT->SetFrameColor(clSilver);
    pnlT->SetShowCaption(true);
    pnlT->SetCaption(QStringLiteral("T="));
    // Starts wide enough for "T=-0000.000"; CursorChangePos only ever widens it.
    pnlT->setFixedSize(pnlT->fontMetrics().horizontalAdvance(QStringLiteral("T=-0000.000")) + 14, 20);

    // Both the panel and its picture are filtered, so hover and clicks on either reach
    // eventFilter.
    auto pictureButton = [this](const QString& Panel, const QString& Image, const QString& File,
                                QLabel*& Label) {
        TEdgelinePanel* p = FramedPanel(pnlROscil, Panel, Cream);
        p->SetFrame(TEdgelinePanel::ebLeft | TEdgelinePanel::ebTop | TEdgelinePanel::ebRight |
                    TEdgelinePanel::ebBottom);
        p->SetFrameColor(clGray);
        p->setFixedSize(PictureButton, PictureButton);
        p->setCursor(Qt::PointingHandCursor);
        p->installEventFilter(this);
        Label = PictureLabel(p, Image, File);
        Label->installEventFilter(this);
        return p;
    };
    pnlInfo = pictureButton(QStringLiteral("pnlInfo"), QStringLiteral("imgInfo"), QStringLiteral("info.svg"),
                            imgInfo);
    pnlInfo->setToolTip(QStringLiteral("Показать/скрыть список каналов"));
    pnlUpdate = pictureButton(QStringLiteral("pnlUpdate"), QStringLiteral("imgUpdate"),
                              QStringLiteral("update.svg"), imgUpdate);
    imgUpdate->setToolTip(QStringLiteral("Обновить список каналов"));
    pnlAdd =
        pictureButton(QStringLiteral("pnlAdd"), QStringLiteral("imgAdd"), QStringLiteral("add.svg"), imgAdd);
    imgAdd->setToolTip(QStringLiteral("Характеристика дистанционной защиты"));

    pnlRight = new QWidget(spl1);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    SetBackground(pnlRight, Qt::white);
    sb = new QScrollArea(pnlRight);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setFrameShape(QFrame::NoFrame);
    sb->setWidgetResizable(false);
    sb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area does not size its widget; LayoutRows sizes the rows box and places every
    // row.
    fRowsBox = new QWidget();
    SetBackground(fRowsBox, Qt::white);
    sb->setWidget(fRowsBox);
    // A resize of the viewport lays the rows out again through eventFilter.
    sb->viewport()->installEventFilter(this);
    pnlOptions = new QWidget(pnlRight);
    pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    auto* lblOptions = new QLabel(QStringLiteral("Режим изм. угла"), pnlOptions);
    rbReal = new QRadioButton(QStringLiteral("0..360") + QStringLiteral("°"), pnlOptions);
    rbReal->setObjectName(QStringLiteral("rbReal"));
    rbReal->setChecked(true);
    rb180 = new QRadioButton(QStringLiteral("-180..180") + QStringLiteral("°"), pnlOptions);
    rb180->setObjectName(QStringLiteral("rb180"));
    // Radio buttons of a group of their own, so the check box below is no part of it.
    auto* angles = new QButtonGroup(pnlOptions);
    angles->addButton(rbReal);
    angles->addButton(rb180);
    chkTypeScale = new QCheckBox(QStringLiteral("Масштаб по типу"), pnlOptions);
    chkTypeScale->setObjectName(QStringLiteral("chkTypeScale"));
    chkTypeScale->setToolTip(QStringLiteral("Напряжения и токи, каждые в своём масштабе"));
    auto* optionsLayout = new QVBoxLayout(pnlOptions);
    optionsLayout->setContentsMargins(6, 4, 4, 4);
    optionsLayout->setSpacing(2);
    optionsLayout->addWidget(lblOptions);
    optionsLayout->addWidget(rbReal);
    optionsLayout->addWidget(rb180);
    optionsLayout->addWidget(chkTypeScale);
    auto* rightLayout = new QVBoxLayout(pnlRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(sb, 1);
    rightLayout->addWidget(pnlOptions);
    connect(rbReal, &QRadioButton::clicked, this, [this] { rbRealClick(); });
    connect(rb180, &QRadioButton::clicked, this, [this] { rb180Click(); });
    // The diagrams' own choices are kept for the next diagram, in the settings file, as they are made.
    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this, QStringLiteral("%FORM_NAME%\\"),
                                 TFormStorage::fpNone);
    FrmStoreg->AddStoredProp(QStringLiteral("chkTypeScale.Checked"));
    if (dm()) FrmStoreg->RestoreFormPlacement();
    // Each change is saved at once and the arrows are computed again with the new scaling.
    connect(chkTypeScale, &QCheckBox::toggled, this, [this] {
        if (dm()) FrmStoreg->SaveFormPlacement();
        CursorChangePos();
    });

    spl1->addWidget(pnlROscil);
    spl1->addWidget(pnlRight);
    // Widening the diagram widens the chart; the legend keeps its width.
    spl1->setStretchFactor(0, 1);
    spl1->setStretchFactor(1, 0);
    connect(spl1, &QSplitter::splitterMoved, this, [this] { spl1Moved(); });
    // The legend starts hidden; pnlInfoClick shows it.
    pnlRight->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(pnlCaption);
    layout->addWidget(spl1, 1);

    // fGrip is placed at the bottom right corner by resizeEvent.
    fGrip = new QSizeGrip(this);
    fGrip->setObjectName(QStringLiteral("grip"));
    fGrip->resize(fGrip->sizeHint());

    // The layers, in drawing order.
    sArrow = new TArrowSeries(this);
    sArrow->SetPenWidth(2);
    sArrow->SetArrowSize(6, 12);
    sArrow->SetTransparency(3);
    sAxis = new TChartShape(this);
    sAxis->SetStyle(TChartShapeStyle::Cross);
    sAxis->SetPenStyle(Qt::DotLine);
    // sAxis is attached but stays inactive; only four series are switched on below.
    sAxis->SetActive(false);
    sRound = new TChartShape(this);
    sRound->SetStyle(TChartShapeStyle::Circle);
    sRound->SetBrushColor(Qt::yellow);
    sRound->SetTransparency(89);
    sRound->SetSeriesColor(QColor(190, 170, 60));
    sAxisCross = new TChartShape(this);
    sAxisCross->SetStyle(TChartShapeStyle::DiagCross);
    sAxisCross->SetSeriesColor(Qt::black);
    sAxisCross->SetPenStyle(Qt::DotLine);
    sChrtArroy = new TArrowSeries(this);
    sChrtArroy->SetSeriesColor(Qt::black);
    sChrtArroy->SetArrowSize(5, 10);
    sOZ_DZ = new TPointSeries(this);
    sOZ_DZ->SetSeriesColor(QColor(255, 0, 0));
    sOZ_DZ_Off = new TPointSeries(this);
    sOZ_DZ_Off->SetSeriesColor(QColor(0, 128, 0));
    for (TPointSeries* s : {sOZ_DZ, sOZ_DZ_Off}) {
        s->SetPointerStyle(TPointerStyle::Dot);
        s->SetPointerPenVisible(false);
    }
    sLine = new TLineSeries(this);
    sLine->SetSeriesColor(Qt::black);
    // Every series joins the chart in this order, which is the order they are drawn.
    for (TChartSeries* s : std::initializer_list<TChartSeries*>{sArrow, sAxis, sRound, sAxisCross, sChrtArroy,
                                                                sOZ_DZ, sOZ_DZ_Off, sLine})
        s->SetParentChart(cht);
    for (TChartSeries* s : std::initializer_list<TChartSeries*>{sArrow, sRound, sAxisCross, sChrtArroy})
        s->SetActive(true);
    sArrow->Clear();
    sOZ_DZ->Clear();
    sLine->Clear();
    // The smallest positive double as the first limit, before any phasor is known.
    SetMaxMinAxisValue(std::numeric_limits<double>::denorm_min());
}

// The characteristic window goes while this diagram still exists, so its destructor can clear
// sLine and frmOZ_DZ through a QPointer that is still valid; a null pointer deletes nothing.
TfrmRoundOscil::~TfrmRoundOscil() {
    // The characteristic window empties this diagram's outline on its way out, so it goes first.
    delete frmOZ_DZ.data();
}

// The caption is painted from windowTitle by eventFilter, so it is repainted; every row switches
// its value kind too.
void TfrmRoundOscil::SetUseCurentValue(bool Value) {
    fUseCurentValue = Value;
    setWindowTitle(Value ? QStringLiteral("Круговая диаграмма")
                         : QStringLiteral("Круговая диаграмма — Мгновенные значения"));
    pnlCaption->update();
    for (TfrmROscilItem* r : fItems) r->SetUseCurentValue(Value);
}

bool TfrmRoundOscil::LegendVisible() const {
    return !pnlRight->isHidden();
}

// A null or empty list changes nothing. Rows are numbered by Tag in the order they are added; Tag
// places them and stripes every odd one.
void TfrmRoundOscil::SetCharts(const QList<TAFrame1*>* ChtList) {
    if (!ChtList || ChtList->isEmpty()) return;
    fChtList = ChtList;
    auto add = [this](TfrmROscilItem* Row) {
        // Since fItems grows in the lambda, Tag and the object name run 0, 1, 2… over channel and
        // computed rows alike.
        Row->setObjectName(QStringLiteral("roi") + QString::number(fItems.size()));
        Row->Tag = static_cast<int>(fItems.size());
        Row->OnBaseArrowChange = [this](TfrmROscilItem* Sender) { BaseArrowChange(Sender); };
        Row->SetUseCurentValue(fUseCurentValue);
        if (Row->Tag % 2 == 1) SetBackground(Row, palette().color(QPalette::Button));
        Row->show();
        fItems.append(Row);
    };
    for (TAFrame1* frame : *ChtList)
        // Only the channels shown in the oscillogram get a row.
        if (frame && !frame->isHidden())
            add(new TfrmROscilItem(fRowsBox, frame, [this] { CursorChangePos(); }));
    // Computed rows only beside channels: a diagram without a shown channel still closes.
    if (!fItems.isEmpty())
        for (const TPhasorSource& source : fExtraRows)
            add(new TfrmROscilItem(fRowsBox, source, [this] { CursorChangePos(); }));
    // One column of names, so the values line up.
    int names = 0;
    for (const TfrmROscilItem* r : fItems)
        names = std::max(names, r->lblName->fontMetrics().horizontalAdvance(r->lblName->text()));
    // One name column, the widest name plus 2 px but at most 120: a widest name of 90 gives 92,
    // one of 200 gives 120.
    for (TfrmROscilItem* r : fItems) r->SetNameColumn(std::min(names + 2, 120));
    LayoutRows();
    // No shown channel: the user is told, the diagram closes itself and ClosedByItself reports it
    // to AddRoundOscil.
    if (fItems.isEmpty()) {
        MessageBoxSeam()(this, QMessageBox::Information, QStringLiteral("Внимание"),
                         QStringLiteral("Не выбрано не одного канала"));
        fClosedByItself = true;
        close();
        return;
    }
    CursorChangePos();
}

// In fItems order; CursorChangePos matches picture.Rows to the rows by this same index.
std::vector<TPhasorRowInput> TfrmRoundOscil::RowInputs() const {
    std::vector<TPhasorRowInput> inputs;
    inputs.reserve(static_cast<size_t>(fItems.size()));
    for (const TfrmROscilItem* r : fItems) inputs.push_back(r->RowInput());
    return inputs;
}

// Returns while no channel list is set. The scale from the picture sets the axes before the arrows
// are added, all inside one chart update.
void TfrmRoundOscil::CursorChangePos() {
    if (!fChtList || fChtList->isEmpty()) return;
    const std::vector<TPhasorRowInput> inputs = RowInputs();
    const TPhasorPicture picture =
        CalcPhasorPicture(inputs, fUseCurentValue, fBaseArrow, QLocale(), chkTypeScale->isChecked());
    fRings = picture.Rings;
    cht->BeginUpdate();
    SetMaxMinAxisValue(picture.Scale);
    sArrow->BeginUpdate();
    sArrow->Clear();
    for (qsizetype i = 0; i < fItems.size(); ++i) {
        const TPhasorRow& row = picture.Rows[static_cast<size_t>(i)];
        const std::optional<QColor> color = fItems[i]->ArrowColor();
        // A row without a tip or without a colour gets no arrow.
        if (row.Tip && color)
            sArrow->AddArrow(0, 0, row.Tip->x(), row.Tip->y(), inputs[static_cast<size_t>(i)].ch_id, *color);
    }
    sArrow->EndUpdate();
    cht->EndUpdate();
    // The time is the first channel's cursor value; a null first entry leaves the caption as it
    // was.
    if (const TAFrame1* first = fChtList->first()) {
        pnlT->SetCaption(CursorTimeText(first->Cursor->Value(), QLocale()));
        // The panel only grows: shrinking it with every cursor move would uncover, and so repaint, the chart.
        const int w = pnlT->fontMetrics().horizontalAdvance(pnlT->Caption()) + 14;
        if (w > pnlT->width()) {
            pnlT->setFixedSize(w, 20);
            pnlT->move(0, cht->height() - pnlT->height());
        }
    }
    // The largest least width over the rows, after their new texts, decides below whether the
    // legend must be laid out again.
    int least = 0;
    for (qsizetype i = 0; i < fItems.size(); ++i) {
        fItems[i]->ShowText(picture.Rows[static_cast<size_t>(i)].Text);
        least = std::max(least, fItems[i]->LeastWidth());
    }
    // A value wider than any before widens the legend; otherwise nothing is laid out again.
    if (least + sb->verticalScrollBar()->sizeHint().width() + 2 > pnlRight->minimumWidth()) LayoutRows();
}

// Only rows shown on the diagram count; the characteristic window compares its own scale against
// this.
double TfrmRoundOscil::GetMaxValue() const {
    std::vector<std::optional<double>> values;
    for (const TfrmROscilItem* r : fItems)
        if (r->ViewOnRoundOscil) values.push_back(PhasorValue(r->Reading(), fUseCurentValue));
    return PhasorScale(values);
}

// Both axes run from -S to S, so the origin stays in the middle of the square chart; the ring, the
// cross and the two axis arrows are set from the same layout.
void TfrmRoundOscil::SetMaxMinAxisValue(double Max) {
    fLayout = RoundOscilLayout(Max);
    cht->BeginUpdate();
    sRound->SetBounds(fLayout.Round.left(), fLayout.Round.top(), fLayout.Round.right(),
                      fLayout.Round.bottom());
    for (TChartAxis* a : {cht->LeftAxis(), cht->BottomAxis()}) {
        a->SetMaximum(fLayout.S);
        a->SetMinimum(-fLayout.S);
    }
    sAxis->SetBounds(fLayout.Axis.left(), fLayout.Axis.top(), fLayout.Axis.right(), fLayout.Axis.bottom());
    sAxisCross->SetBounds(fLayout.AxisCross.left(), fLayout.AxisCross.top(), fLayout.AxisCross.right(),
                          fLayout.AxisCross.bottom());
    sChrtArroy->BeginUpdate();
    sChrtArroy->Clear();
    for (const QLineF& l : {fLayout.VertArrow, fLayout.HorzArrow})
        sChrtArroy->AddArrow(l.x1(), l.y1(), l.x2(), l.y2(), QString(), Qt::black);
    sChrtArroy->EndUpdate();
    cht->EndUpdate();
}

// Deleting the rows deletes their check boxes, so the base arrow is reset before the rows are
// built again from the same channel list.
void TfrmRoundOscil::UpdateChart() {
    sArrow->Clear();
    for (TfrmROscilItem* r : fItems) delete r;
    fItems.clear();
    fBaseArrow = -1;
    SetCharts(fChtList);
}

// SetCharts, reached through UpdateChart, adds the computed rows only beside channel rows.
void TfrmRoundOscil::SetExtraRows(std::vector<TPhasorSource> Rows) {
    fExtraRows = std::move(Rows);
    UpdateChart();
    LayoutRows();
}

// The index of the checked row, -1 when none; chkClick keeps at most one row checked.
void TfrmRoundOscil::BaseArrowChange(TfrmROscilItem*) {
    fBaseArrow = -1;
    for (qsizetype i = 0; i < fItems.size(); ++i)
        if (fItems[i]->chk->isChecked()) fBaseArrow = static_cast<int>(i);
    CursorChangePos();
}

void TfrmRoundOscil::chtAfterDraw(QPainter& Canvas) {
    const TChartAxis* x = cht->BottomAxis();
    const TChartAxis* y = cht->LeftAxis();
    // About 2 % of the chart's size: a chart 300 px wide moves labels 6 px off the tips.
    const int dx = static_cast<int>(std::lround(cht->width() / 50.0));
    const int dy = static_cast<int>(std::lround(cht->height() / 50.0));
    const QRect whole(0, 0, cht->width(), cht->height());
    // Prepared texts depend on the font, so a new font empties the cache.
    if (Canvas.font() != fLabelFont) {
        fLabelFont = Canvas.font();
        fLabels.clear();
    }
    Canvas.setPen(Qt::black);
    // Top-left corner at P; a label that would be cut off at the chart's edge is pushed back inside it. The
    // names repeat from paint to paint, so their laid-out texts are kept.
    auto prepared = [&](const QString& Text) -> const QStaticText& {
        auto it = fLabels.find(Text);
        if (it == fLabels.end()) {
            it = fLabels.insert(Text, QStaticText(Text));
            it->prepare(Canvas.transform(), Canvas.font());
        }
        return *it;
    };
    // Right and bottom are pushed back first, then left and top, so a box wider or taller than the
    // chart ends at its left or top edge.
    auto inside = [&](QRect Box) {
        if (Box.right() > whole.right()) Box.moveRight(whole.right());
        if (Box.bottom() > whole.bottom()) Box.moveBottom(whole.bottom());
        if (Box.left() < 0) Box.moveLeft(0);
        if (Box.top() < 0) Box.moveTop(0);
        return Box;
    };
    const QStaticText& zero = prepared(QStringLiteral("0"));
    const QStaticText& ninety = prepared(QStringLiteral("+90"));
    // "0" is written at the right end of the x axis, "+90" at the top of the y axis, just right of
    // it at 1.03 times the pixel column of x = 0.
    const QRect zeroBox =
        inside(QRect(QPoint(x->CalcXPosValue(fLayout.S), y->CalcYPosValue(0)), zero.size().toSize()));
    const QRect ninetyBox = inside(
        QRect(QPoint(static_cast<int>(std::lround(x->CalcXPosValue(0) * 1.03)), y->CalcYPosValue(fLayout.S)),
              ninety.size().toSize()));
    Canvas.drawStaticText(zeroBox.topLeft(), zero);
    Canvas.drawStaticText(ninetyBox.topLeft(), ninety);
    // Boxes already taken; each ring label is added, and the arrow labels avoid them all.
    std::vector<QRectF> fixed = {QRectF(zeroBox), QRectF(ninetyBox)};

    // "Масштаб по типу": a dashed ring per kind with its magnitude, written where the ring crosses a
    // direction of its own (voltages upper left, currents lower left, the rest lower right), so the two
    // never write over each other.
    const QPointF centre(x->CalcXPosValue(0), y->CalcYPosValue(0));
    // Units on both axes span the same range in a square chart, so the x axis alone gives the
    // pixel length of a ring's radius.
    const double pixelsPerUnit = std::abs(x->CalcXPosValue(1.0) - x->CalcXPosValue(0.0));
    for (const TPhasorRing& ring : fRings) {
        const QColor color = RingColor(ring.Kind);
        const double r = ring.Radius * pixelsPerUnit;
        Canvas.save();
        Canvas.setRenderHint(QPainter::Antialiasing, true);
        Canvas.setPen(QPen(color, 1, Qt::DashLine));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawEllipse(centre, r, r);
        Canvas.restore();
        // Degrees to radians; screen y grows downward, hence the minus before the sine.
        const double a = RingLabelAngle(ring.Kind) * 0.017453292519943295;
        const QPointF on = centre + QPointF(r * std::cos(a), -r * std::sin(a));
        const QStaticText& text = prepared(ring.Label);
        const QSizeF size = text.size();
        // The box lies outward from the ring point: left of it when the direction points left,
        // above it when it points up, so at 115° its bottom right corner touches the ring.
        QRectF box(on - QPointF(std::cos(a) < 0 ? size.width() : 0, std::sin(a) > 0 ? size.height() : 0),
                   size);
        // PlaceLabels may move the box away from taken boxes and inside the chart; the first of
        // its results is the only one.
        box = PlaceLabels({TLabelWish{on, size, TLabelPlace::Right, 0, box.topLeft()}}, fixed,
                          QRectF(whole))[0];
        // A half-opaque white ground keeps the ring's magnitude readable over arrows and the ring
        // line.
        Canvas.fillRect(box, QColor(255, 255, 255, 200));
        Canvas.setPen(color);
        Canvas.drawStaticText(box.topLeft(), text);
        fixed.push_back(box);
    }

    // The arrows' names beside their tips where they always stood, moved where that spot is taken.
    Canvas.setPen(Qt::black);
    std::vector<TLabelWish> wishes;
    std::vector<const QStaticText*> texts;
    for (int i = 0; i < sArrow->Count(); ++i) {
        const double tx = sArrow->EndXValue(i), ty = sArrow->EndYValue(i);
        const QPoint tip(x->CalcXPosValue(tx), y->CalcYPosValue(ty));
        const TLabelPlace place = PhasorLabelPlace(tx, ty);
        // An arrow whose PhasorLabelPlace is None gets no name.
        if (place == TLabelPlace::None) continue;
        const QStaticText& label = prepared(sArrow->Label(i).trimmed());
        QPoint at = tip;
        if (place == TLabelPlace::Right) at += QPoint(dx, 0);
        if (place == TLabelPlace::Above) at -= QPoint(0, dy);
        if (place == TLabelPlace::Left) at -= QPoint(dx, 0);
        if (place == TLabelPlace::Below) at += QPoint(0, dy);
        // The wish starts at the spot beside the tip, with the larger step as its distance from
        // the tip.
        wishes.push_back({QPointF(tip), label.size(), place, double(std::max(dx, dy)), QPointF(at)});
        texts.push_back(&label);
    }
    const std::vector<QRectF> boxes = PlaceLabels(wishes, fixed, QRectF(whole));
    // boxes follows wishes, and texts was filled in the same order.
    for (std::size_t i = 0; i < boxes.size(); ++i) Canvas.drawStaticText(boxes[i].topLeft(), *texts[i]);
}

void TfrmRoundOscil::imgUpdateClick() {
    UpdateChart();
}

void TfrmRoundOscil::imgAddClick() {
    // One characteristic window per diagram: an existing one is raised, otherwise a new one is
    // built.
    if (!frmOZ_DZ) frmOZ_DZ = new TfrmOZ_DZ(this);
    frmOZ_DZ->show();
    frmOZ_DZ->raise();
    frmOZ_DZ->activateWindow();
}

// The legend width: at least LegendWidth and the current least width, and the rows' whole-name
// width plus the scroll bar, capped at twice LegendWidth. Showing it widens the diagram up to the
// parent's right edge: width 380, legend 317 and room 600 give 600, so the chart narrows. Hiding
// it removes the legend and the splitter handle, down to the minimum width.
void TfrmRoundOscil::pnlInfoClick() {
    const bool show = !LegendVisible();
    // The legend takes what its rows need with their whole names and values, within reason, and at least
    // what they need with their whole values.
    LayoutRows();
    int natural = 0;
    for (const TfrmROscilItem* r : fItems) natural = std::max(natural, r->NaturalWidth());
    const int legendWidth =
        std::max({LegendWidth, pnlRight->minimumWidth(),
                  std::min(natural + sb->verticalScrollBar()->sizeHint().width() + 2, 2 * LegendWidth)});
    // Room is measured to the parent's right edge; without a parent the diagram may grow by the
    // whole legend.
    const int room = parentWidget() ? parentWidget()->width() - x() : width() + legendWidth;
    if (show) {
        pnlRight->show();
        // The chart keeps its size while there is room for the legend beside it.
        const int wider = std::min(width() + legendWidth, std::max(width(), room));
        resize(wider, height());
        const int chart =
            std::max(pnlROscil->minimumWidth(), spl1->width() - legendWidth - spl1->handleWidth());
        spl1->setSizes({chart, legendWidth});
    } else {
        const int legend = pnlRight->width() + spl1->handleWidth();
        pnlRight->hide();
        resize(std::max(minimumWidth(), width() - legend), height());
    }
    pnlInfo->setPalette([&] {
        QPalette pal = pnlInfo->palette();
        pal.setColor(QPalette::Window, show ? palette().color(QPalette::Button) : Cream);
        return pal;
    }());
    // While the legend is shown, the chart panel draws its right edge as the border toward it.
    pnlROscil->SetFrame(show ? TEdgelinePanel::TEdgeBorders(TEdgelinePanel::ebRight)
                             : TEdgelinePanel::TEdgeBorders());
    LayoutRows();
}

// Every row shows angles in 0..360°, then values and arrows are computed again.
void TfrmRoundOscil::rbRealClick() {
    for (TfrmROscilItem* r : fItems) r->SetAngelView(anReal);
    CursorChangePos();
}

void TfrmRoundOscil::rb180Click() {
    for (TfrmROscilItem* r : fItems) r->SetAngelView(an180);
    CursorChangePos();
}

void TfrmRoundOscil::spl1Moved() {
    LayoutRows();
}

// The legend's minimum width is the widest least width plus the scroll bar's width and 2 px. The
// rows box is at least as wide as the viewport, and each row is placed by its Tag, RowHeight
// apart.
void TfrmRoundOscil::LayoutRows() {
    if (!sb) return;
    // The legend is never narrower than its rows with their whole values: the splitter stops there.
    int least = 0;
    for (const TfrmROscilItem* r : fItems) least = std::max(least, r->LeastWidth());
    if (least > 0) {
        least += sb->verticalScrollBar()->sizeHint().width() + 2;
        if (pnlRight->minimumWidth() != least) pnlRight->setMinimumWidth(least);
    }
    const int w = std::max(sb->viewport()->width(),
                           least > 0 ? least - sb->verticalScrollBar()->sizeHint().width() - 2 : 0);
    fRowsBox->resize(w, static_cast<int>(fItems.size()) * TfrmROscilItem::RowHeight);
    for (TfrmROscilItem* r : fItems)
        r->setGeometry(0, r->Tag * TfrmROscilItem::RowHeight, w, TfrmROscilItem::RowHeight);
}

// Returns while the constructor has not built these widgets yet. The chart stays square and
// centred, short of the panel's right padding; the picture buttons overlap by 1 px at the top
// right and are raised over the chart.
void TfrmRoundOscil::pnlROscilResize() {
    if (!pnlAdd || !pnlT) return; // still being built
    const int w = pnlROscil->width(), h = pnlROscil->height();
    const int side = std::max(1, std::min(w, h));
    const int padRight = GetPadding(pnlROscil).right();
    cht->setGeometry((w - side - padRight) / 2, (h - side) / 2, side, side);
    pnlInfo->move(w - padRight - pnlInfo->width(), 0);
    pnlUpdate->move(pnlInfo->x() - pnlUpdate->width() + 1, 0);
    pnlAdd->move(pnlInfo->x(), pnlInfo->height() - 1);
    for (QWidget* p :
         {static_cast<QWidget*>(pnlInfo), static_cast<QWidget*>(pnlUpdate), static_cast<QWidget*>(pnlAdd)})
        p->raise();
    pnlT->move(0, cht->height() - pnlT->height());
}

void TfrmRoundOscil::FormShow() {
    pnlROscilResize();
    LayoutRows();
}

// A hovered button shows a 2 px frame and its picture moves to the top left corner.
void TfrmRoundOscil::SetPictureHover(TEdgelinePanel* Panel, QLabel* Picture, bool Hover) {
    Panel->SetFrameWidth(Hover ? 2 : 1);
    Picture->setAlignment(Hover ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
}

void TfrmRoundOscil::SetCaptionActive(bool Value) {
    fCaptionActive = Value;
    pnlCaption->update();
}

// Only direct sibling diagrams have their captions greyed; this one's is shown active.
void TfrmRoundOscil::Activate() {
    raise();
    if (parentWidget())
        for (TfrmRoundOscil* other :
             parentWidget()->findChildren<TfrmRoundOscil*>(QString(), Qt::FindDirectChildrenOnly))
            if (other != this) other->SetCaptionActive(false);
    SetCaptionActive(true);
}

// With no OnClose the diagram is freed; with one it is freed only when the handler sets Free and
// does not throw. The close is accepted either way, so a diagram that is not freed still closes,
// but its widget is kept.
void TfrmRoundOscil::closeEvent(QCloseEvent* Event) {
    bool free = true;
    if (OnClose) {
        free = false;
        try {
            OnClose(this, free);
        } catch (const Exception& e) {
            free = false;
            ShowError(this, e.Message());
        }
    }
    setAttribute(Qt::WA_DeleteOnClose, free);
    Event->accept();
}

void TfrmRoundOscil::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    FormShow();
}

void TfrmRoundOscil::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // fGrip is null until the constructor creates it.
    if (!fGrip) return;
    fGrip->move(width() - fGrip->width() - 1, height() - fGrip->height() - 1);
    fGrip->raise();
    LayoutRows();
}

void TfrmRoundOscil::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    QPainter p(this);
    p.setPen(BorderColor);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A press on any watched widget brings this diagram to the front first.
bool TfrmRoundOscil::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type type = Event->type();
    if (type == QEvent::MouseButtonPress) Activate();
    if (Watched == pnlCaption) {
        auto mouse = [Event] { return static_cast<QMouseEvent*>(Event); };
        switch (type) {
        case QEvent::Paint: {
            QPainter p(pnlCaption);
            p.fillRect(pnlCaption->rect(), fCaptionActive ? ActiveCaptionColor : InactiveCaptionColor);
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(pnlCaption->rect().adjusted(6, 0, -CaptionHeight, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       windowTitle());
            return true;
        }
        case QEvent::MouseButtonPress:
            if (mouse()->button() == Qt::LeftButton) {
                fDragging = true;
                // The offset keeps the same point of the caption under the mouse while dragging.
                fDragOffset = mouse()->globalPosition().toPoint() - pos();
            }
            return true;
        case QEvent::MouseMove:
            if (fDragging) {
                QPoint to = mouse()->globalPosition().toPoint() - fDragOffset;
                // The caption stays reachable inside the oscillogram window.
                if (const QWidget* p = parentWidget()) {
                    // At least 40 px of the diagram stay inside the parent, and the caption stays
                    // within its height: with a parent 800 px wide and a diagram 380 wide, x stays
                    // in -340..760.
                    to.setX(std::clamp(to.x(), 40 - width(), std::max(0, p->width() - 40)));
                    to.setY(std::clamp(to.y(), 0, std::max(0, p->height() - CaptionHeight)));
                }
                move(to);
            }
            return true;
        case QEvent::MouseButtonRelease:
            fDragging = false;
            return true;
        default:
            break;
        }
    } else if (Watched == pnlROscil && type == QEvent::Resize) {
        pnlROscilResize();
    } else if (Watched == cht && type == QEvent::Resize && pnlT) {
        pnlT->move(0, cht->height() - pnlT->height());
    } else if (sb && Watched == sb->viewport() && type == QEvent::Resize) {
        LayoutRows();
    } else if (type == QEvent::Enter || type == QEvent::Leave) {
        const bool hover = type == QEvent::Enter;
        if (Watched == imgInfo) SetPictureHover(pnlInfo, imgInfo, hover);
        if (Watched == imgUpdate) SetPictureHover(pnlUpdate, imgUpdate, hover);
        if (Watched == imgAdd) SetPictureHover(pnlAdd, imgAdd, hover);
    } else if (type == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        // A picture's click is its own; a click on a button's frame outside the picture toggles the legend.
        if (Watched == imgUpdate) {
            imgUpdateClick();
            return true;
        }
        if (Watched == imgAdd) {
            imgAddClick();
            return true;
        }
        if (Watched == imgInfo || Watched == pnlInfo || Watched == pnlUpdate || Watched == pnlAdd) {
            pnlInfoClick();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------------------
TRoundOscilList::TRoundOscilList(TComTrade* Document) : QObject(Document) {
    setObjectName(QStringLiteral("RoundOscilList"));
    connect(Document, &TComTrade::CursorChanged, this, [this] { CursorChanged(); });
}

// Diagrams already destroyed drop out through their null QPointer.
QList<TfrmRoundOscil*> TRoundOscilList::Items() const {
    QList<TfrmRoundOscil*> items;
    for (const QPointer<TfrmRoundOscil>& d : fItems)
        if (d) items.append(d);
    return items;
}

void TRoundOscilList::Append(TfrmRoundOscil* Diagram) {
    fItems.append(Diagram);
    Q_EMIT Added(Diagram);
}

// Entries of destroyed diagrams are pruned first; the result tells whether Diagram was in the
// list.
bool TRoundOscilList::Remove(TfrmRoundOscil* Diagram) {
    fItems.removeAll(nullptr);
    return fItems.removeOne(Diagram);
}

void TRoundOscilList::CursorChanged() {
    for (TfrmRoundOscil* d : Items())
        if (d->chk->isChecked()) d->CursorChangePos();
}

// Made on first request, then found again as the document's direct child, so each document has one
// list.
TRoundOscilList* RoundOscilList(TComTrade* Document) {
    if (!Document) return nullptr;
    auto* list = Document->findChild<TRoundOscilList*>(QString(), Qt::FindDirectChildrenOnly);
    return list ? list : new TRoundOscilList(Document);
}

TfrmRoundOscil* AddRoundOscil(TComTrade* Document, QWidget* Parent, bool UseCurentValue) {
    if (!Document || !Parent) return nullptr;
    TRoundOscilList* list = RoundOscilList(Document);
    auto* d = new TfrmRoundOscil(Parent);
    d->SetUseCurentValue(UseCurentValue);
    d->SetCharts(Document->AFrameList() ? &Document->AFrameList()->ChtList : nullptr);
    // A diagram that closed itself already had WA_DeleteOnClose set, because OnClose was not set
    // yet, so it is not placed or listed.
    if (d->ClosedByItself()) return nullptr;
    // New diagrams cascade from the window's top left corner.
    const int step = 24 * (list->Count() % 8);
    d->move(std::clamp(20 + step, 0, std::max(0, Parent->width() - d->width())),
            std::clamp(20 + step, 0, std::max(0, Parent->height() - d->height())));
    d->show();
    // Through a QPointer a vanished document reaches RoundOscilClose as null, which then throws,
    // and closeEvent keeps the diagram.
    QPointer<TComTrade> doc(Document);
    d->OnClose = [doc](TfrmRoundOscil* Sender, bool& Free) { RoundOscilClose(doc, Sender, Free); };
    list->Append(d);
    d->Activate();
    return d;
}

TfrmRoundOscil* AddRoundOscil(TfrmOscil* Window, bool UseCurentValue) {
    return Window ? AddRoundOscil(Window->ComTrade, Window, UseCurentValue) : nullptr;
}

// Free is set only after the diagram was found and removed; otherwise the exception reaches
// closeEvent, which shows it.
void RoundOscilClose(TComTrade* Document, TfrmRoundOscil* Sender, bool& Free) {
    TRoundOscilList* list =
        Document ? Document->findChild<TRoundOscilList*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!list || !list->Remove(Sender)) throw Exception(QStringLiteral("Ошибка списка круговых осцилограмм"));
    Free = true;
}

// The plain command opens a diagram with UseCurentValue true, the second with it false, for
// instantaneous values.
void InstallRoundOscil(TfrmMain& Main) {
    Main.InstallCommand(Main.actRoundOscil, [](TfrmOscil* Window) { AddRoundOscil(Window, true); });
    Main.InstallCommand(Main.actRoundOscilCurentValue,
                        [](TfrmOscil* Window) { AddRoundOscil(Window, false); });
}
