#include "uAFrame.h"

#include "uColumnSources.h"
#include "uFormat.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
const QColor CaptionColor(199, 220, 252);
const QColor NeutralPhaseColor(64, 64, 64);
constexpr int ResizeStrip = 2;
// Lines of the readout end with LF CR, as the record's original readout did.
const QString LineEnd = QStringLiteral("\n\r");

TFastLineSeries* MakeMeasureSeries(QObject* Owner, TChart* Chart, const QColor& Color) {
    auto* s = new TFastLineSeries(Owner);
    s->SetParentChart(Chart);
    s->SetSeriesColor(Color);
    s->SetActive(false);
    return s;
}

QString Fixed2(double Value) {
    return FormatFloat(QStringLiteral("0.00"), Value, QLocale());
}
} // namespace

QColor PhaseColor(const TAnalog& Info) {
    const QString ph = Info.ph.toLower();
    if (ph.contains(QLatin1Char('a'))) return QColor(255, 255, 0);
    if (ph.contains(QLatin1Char('b'))) return QColor(0, 128, 0);
    if (ph.contains(QLatin1Char('c'))) return QColor(255, 0, 0);
    return NeutralPhaseColor;
}

TAFrame1::TAFrame1(QWidget* Parent)
    : QWidget(Parent), cht(new TChart(this)), Series(new TFastLineSeries(this)),
      Cursor(new TColorLineTool(this)), AxScrolBar(new TAxisScrollBarTool(this)),
      Anotation(new TAnnotationTool(this)), AnatationCaption(new TAnnotationTool(this)),
      pnlResize(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cht, 1);
    layout->addWidget(pnlResize);
    pnlResize->setFixedHeight(ResizeStrip);
    pnlResize->setCursor(Qt::SplitVCursor);
    pnlResize->installEventFilter(this);
    cht->installEventFilter(this);
    setMinimumHeight(MinHeight);

    cht->SetMarginLeft(150);
    cht->SetMarginTop(2);
    cht->SetMarginRight(2);
    cht->SetMarginBottom(0);
    cht->BottomAxis()->SetVisible(false);
    TChartAxis* y = cht->LeftAxis();
    y->SetAutomatic(false);
    y->SetLabelFormat([](double v) { return FormatFloat(QStringLiteral("#,##0.##"), v, QLocale()); });
    y->SetLabelsSize(50);
    y->SetGridVisible(true);
    y->SetGridStyle(Qt::DashLine);
    y->SetMinimumOffset(10);
    y->SetMaximumOffset(10);
    cht->SetAllowPanning(TPanningMode::None);
    cht->OnAllowScroll = [this](TChartAxis* Axis, double& AMin, double& AMax, bool& Allow) {
        chtAllowScroll(Axis, AMin, AMax, Allow);
    };

    Series->SetParentChart(cht);
    SCurrent1 = MakeMeasureSeries(this, cht, Qt::black);
    SCurrent2 = MakeMeasureSeries(this, cht, Qt::blue);
    SCurrent3 = MakeMeasureSeries(this, cht, QColor(0, 128, 192));
    SCurrent5 = MakeMeasureSeries(this, cht, QColor(128, 128, 128));
    SAngle = MakeMeasureSeries(this, cht, Qt::black);

    Cursor->SetColor(Qt::red);
    Cursor->SetPenWidth(2);
    Cursor->SetAllowDrag(false);

    AxScrolBar->SetAxis(y);
    AxScrolBar->SetSize(14);
    AxScrolBar->SetMinThumbSize(8);
    AxScrolBar->SetParentChart(cht);

    Anotation->SetLeft(10);
    Anotation->SetTop(35);
    Anotation->SetFontHeight(13);
    Anotation->SetTransparent(true);
    Anotation->SetFrameVisible(false);
    Anotation->SetParentChart(cht);

    AnatationCaption->SetLeft(5);
    AnatationCaption->SetTop(5);
    AnatationCaption->SetWidth(130);
    AnatationCaption->SetHeight(22);
    AnatationCaption->SetFontHeight(13);
    AnatationCaption->SetBold(true);
    AnatationCaption->SetTextAlignment(Qt::AlignHCenter);
    AnatationCaption->SetTransparent(false);
    AnatationCaption->SetColor(CaptionColor);
    AnatationCaption->SetFrameVisible(false);
    AnatationCaption->SetRoundedCorners(true);
    AnatationCaption->SetParentChart(cht);
}

TAFrame1::~TAFrame1() = default;

void TAFrame1::Init(TChartAxis* BottomAxis, const TAnalog& ChanelInfo, double Frequency) {
    Info = ChanelInfo;
    AnatationCaption->SetText(Info.ch_id + QStringLiteral(", ") + Info.uu);
    fFrequency = Frequency;
    cht->BottomAxis()->BindTo(BottomAxis);
    Series->Clear();
    Series->SetCustomHorizAxis(BottomAxis);
    Series->SetSeriesColor(PhaseColor(Info));
    for (TFastLineSeries* s : {SCurrent1, SCurrent2, SCurrent3, SCurrent5, SAngle})
        s->SetCustomHorizAxis(BottomAxis);
    Cursor->SetAxis(BottomAxis);
    Cursor->SetParentChart(cht);
    Cursor->SetActive(true);
    AxScrolBar->SetPosition(300);
    StartResize = false;
}

void TAFrame1::SetColumn(const TSampleStore& Store, const TAnalogColumn& Column) {
    UnbindMeasureSeries();
    fStore = &Store;
    fColumn = &Column;
    Series->SetSource(std::make_shared<TAnalogColumnSource>(Store, Column));
    fCalc = std::make_unique<TCurrentCalc>(Store.Time.data(), Column, fFrequency);
}

void TAFrame1::AfterAllDataLoad() {
    UnbindMeasureSeries();
    if (fStore) fCalc = std::make_unique<TCurrentCalc>(fStore->Time.data(), *fColumn, fFrequency);
    Series->Changed();
    // The cursor may stand beyond a series that got shorter.
    if (Cursor->Tag() >= Series->Count()) Cursor->SetTag(0);
}

void TAFrame1::UnbindMeasureSeries() {
    fMeasure = nullptr;
    for (TFastLineSeries* s : {SCurrent1, SCurrent2, SCurrent3, SCurrent5, SAngle}) s->Clear();
}

void TAFrame1::BindMeasureSeries(TMeasureSeries& Values) {
    if (!fStore) return;
    UnbindMeasureSeries();
    fMeasure = &Values;
    const std::size_t rows = fStore->Rows();
    auto bind = [&](TFastLineSeries* Target, TColumnBuffer<double>& Column) {
        if (Column.size() == rows) Target->SetSource(std::make_shared<TValueColumnSource>(*fStore, Column));
    };
    bind(SCurrent1, Values.SCurrent1);
    bind(SCurrent2, Values.SCurrent2);
    bind(SCurrent3, Values.SCurrent3);
    bind(SCurrent5, Values.SCurrent5);
    bind(SAngle, Values.SAngle);
}

TFastLineSeries* TAFrame1::HarmonicSeries(int Harmonic) const {
    switch (Harmonic) {
    case 1:
        return SCurrent1;
    case 2:
        return SCurrent2;
    case 3:
        return SCurrent3;
    case 5:
        return SCurrent5;
    default:
        return nullptr;
    }
}

void TAFrame1::SetHarmonicVisible(int Harmonic, bool Visible) {
    if (TFastLineSeries* s = HarmonicSeries(Harmonic)) s->SetActive(Visible);
}

std::optional<TCurrentValues> TAFrame1::CalcCurrentValues(int Point, double& Angle) const {
    if (!fCalc || Point < 0 || Point >= Series->Count()) return std::nullopt;
    return fCalc->CalcCurrentValues(static_cast<std::size_t>(Point), Angle);
}

TCursorMeasure TAFrame1::MeasureAt(int Point) const {
    TCursorMeasure m;
    double angle = NoAngle;
    m.Values = CalcCurrentValues(Point, angle);
    // A computed channel writes its angle into SAngle; a stored value there wins over the direct sums.
    if (Point >= 0 && Point < SAngle->Count() && !SAngle->IsNull(Point))
        m.Angle = SAngle->YValue(Point);
    else if (m.Values)
        m.Angle = angle;
    return m;
}

void TAFrame1::SetCursor(int ArPoint) {
    if (ArPoint < 0 || ArPoint >= Series->Count()) return;
    Cursor->SetValue(Series->XValue(ArPoint));
    Cursor->SetTag(ArPoint);
    const TCursorMeasure measure = MeasureAt(ArPoint);
    const std::optional<TCurrentValues>& v = measure.Values;
    const std::optional<double>& shownAngle = measure.Angle;
    const QString none = QStringLiteral("-");
    auto current = [&](double TCurrentValues::*Field) { return v ? Fixed2((*v).*Field) : none; };
    QString text;
    text += QStringLiteral("Y = ") + FloatToStr(Series->YValue(ArPoint), QLocale()) + LineEnd;
    text += QStringLiteral("∠ = ") + (shownAngle ? Fixed2(*shownAngle) : none) + LineEnd;
    text += QStringLiteral("|Y|1 = ") + current(&TCurrentValues::Current1) + LineEnd;
    text += QStringLiteral("|Y|2 = ") + current(&TCurrentValues::Current2) + LineEnd;
    text += QStringLiteral("|Y|3 = ") + current(&TCurrentValues::Current3) + LineEnd;
    text += QStringLiteral("|Y|5 = ") + current(&TCurrentValues::Current5) + LineEnd;
    Anotation->SetText(text);
}

void TAFrame1::SetFrameHeight(int Height) {
    setFixedHeight(std::max(MinHeight, Height));
}

void TAFrame1::chtAllowScroll(TChartAxis* Axis, double& AMin, double& AMax, bool& AllowScroll) {
    if (Axis != cht->LeftAxis()) return;
    double lo = 0, hi = 0;
    if (!AxScrolBar->GetAxisLimits(Axis, lo, hi)) return;
    // 10 is the axis' pixel offset, taken here as a margin in values.
    if (lo - 10 > AMin || hi + 10 < AMax) AllowScroll = false;
}

void TAFrame1::pnlResizeMouseDown(const QPoint& GlobalPos) {
    StartResize = true;
    PMouse = GlobalPos;
}

void TAFrame1::pnlResizeMouseMove(const QPoint& GlobalPos) {
    if (!StartResize) return;
    SetFrameHeight(mapFromGlobal(GlobalPos).y());
}

void TAFrame1::pnlResizeMouseUp() {
    StartResize = false;
}

void TAFrame1::chtResize() {
    Anotation->SetHeight(std::max(1, cht->height() - AnatationCaption->Height() - 20));
}

bool TAFrame1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == pnlResize) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
                pnlResizeMouseDown(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseMove:
            pnlResizeMouseMove(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            pnlResizeMouseUp();
            return true;
        default:
            break;
        }
    } else if (Watched == cht && Event->type() == QEvent::Resize) {
        chtResize();
    }
    return QWidget::eventFilter(Watched, Event);
}
