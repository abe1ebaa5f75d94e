#include "uTimeLine.h"

#include "uColumnSources.h"
#include "uFormat.h"

#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const QString DateTimePattern = QStringLiteral("yyyy/mm/dd hh:nn:ss zzz");
const QColor BandColor(182, 226, 250);
constexpr int OverviewMinHeight = 40;
// The three time texts sit in the 224-pixel margins; 180 pixels is too narrow for a whole date and time in
// the chart's font.
constexpr int TimeLabelWidth = 214;
constexpr int TimeLabelHeight = 18;

TAnnotationTool* MakeTimeLabel(TChart* Chart, int Left, int Top) {
    auto* label = new TAnnotationTool(Chart);
    label->SetParentChart(Chart);
    label->SetLeft(Left);
    label->SetTop(Top);
    label->SetWidth(TimeLabelWidth);
    label->SetHeight(TimeLabelHeight);
    label->SetTransparent(true);
    label->SetFrameVisible(false);
    label->SetFontHeight(11);
    return label;
}

TColorLineTool* SetUpLine(TColorLineTool* Line, TChart* Chart, const QColor& Color) {
    Line->SetParentChart(Chart);
    Line->SetAxis(Chart->BottomAxis());
    Line->SetColor(Color);
    Line->SetPenWidth(2);
    // The lines only show positions; a press near one must reach the band and the chart's click.
    Line->SetAllowDrag(false);
    return Line;
}

TFastLineSeries* MakeTimeSeries(TChart* Chart) {
    auto* series = new TFastLineSeries(Chart);
    series->SetParentChart(Chart);
    series->SetActive(false);
    return series;
}

} // namespace

void TValueLineTool::DrawOverSeries(QPainter& Painter, const QRect& Plot) {
    // Set only on a change: SetText asks for a repaint, which must not come back here forever.
    const QString text = FloatToStr(Value());
    if (text != Text()) SetText(text);
    TColorLineTool::DrawOverSeries(Painter, Plot);
}

TTimeLine::TTimeLine(QWidget* Parent) : QFrame(Parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    cht = new TChart(this);
    cht->setFixedHeight(StripHeight);
    cht->SetMarginLeft(StripMarginLeft);
    cht->SetMarginRight(StripMarginRight);
    cht->SetMarginTop(4);
    cht->LeftAxis()->SetVisible(false);
    TChartAxis* axis = cht->BottomAxis();
    axis->SetIncrement(1);
    axis->SetMinMax(0, 24);
    axis->SetLabelFormat([](double Value) { return FloatToStr(Value); });
    Series = MakeTimeSeries(cht);
    Cursor = new TValueLineTool(cht);
    SetUpLine(Cursor, cht, Qt::red);
    Snap = new TCursorTool(cht);
    Snap->SetParentChart(cht);
    Snap->SetSeries(Series);
    MinTime = MakeTimeLabel(cht, 5, 10);
    Triger = MakeTimeLabel(cht, 5, 30);
    layout->addWidget(cht);

    chtXZoomControl = new TChart(this);
    chtXZoomControl->setMinimumHeight(OverviewMinHeight);
    chtXZoomControl->SetMarginLeft(StripMarginLeft);
    chtXZoomControl->SetMarginRight(StripMarginRight);
    chtXZoomControl->SetMarginTop(2);
    chtXZoomControl->SetMarginBottom(3);
    chtXZoomControl->LeftAxis()->SetVisible(false);
    chtXZoomControl->BottomAxis()->SetLabels(false);
    chtXZoomControl->BottomAxis()->SetGridVisible(false);
    chtXZoomControl->BottomAxis()->SetMinMax(0, 24);
    SeriesXZoomControl = MakeTimeSeries(chtXZoomControl);
    SnapXZoomControl = new TCursorTool(chtXZoomControl);
    SnapXZoomControl->SetParentChart(chtXZoomControl);
    SnapXZoomControl->SetSeries(SeriesXZoomControl);
    SnapXZoomControl->SetStyle(TCursorToolStyle::Vertical);
    Area = new TColorBandTool(chtXZoomControl);
    Area->SetParentChart(chtXZoomControl);
    Area->SetAxis(chtXZoomControl->BottomAxis());
    Area->SetColor(BandColor);
    Area->SetStartValue(0);
    Area->SetEndValue(24);
    Area->OnDragging = [this](TColorBandTool*) { AreaResized(); };
    Area->OnResized = [this](TColorBandTool*) { AreaResized(); };
    CursorZoom = SetUpLine(new TColorLineTool(chtXZoomControl), chtXZoomControl, Qt::red);
    const QColor limitColor(90, 90, 90);
    LineMin = SetUpLine(new TColorLineTool(chtXZoomControl), chtXZoomControl, limitColor);
    LineMin->SetStyle(TColorLineStyle::Minimum);
    LineMin->SetTextAlignment(Qt::AlignLeft);
    LineMax = SetUpLine(new TColorLineTool(chtXZoomControl), chtXZoomControl, limitColor);
    LineMax->SetStyle(TColorLineStyle::Maximum);
    LineMax->SetTextAlignment(Qt::AlignRight);
    MaxTime = MakeTimeLabel(chtXZoomControl, 5, 0);
    layout->addWidget(chtXZoomControl, 1);
}

TTimeLine::~TTimeLine() = default;

QSize TTimeLine::sizeHint() const {
    return {800, StripHeight + OverviewMinHeight};
}

void TTimeLine::CreateTimeLine(int nrates, double samp, double timemult, TDateTime FirstTime,
                               TDateTime TrigerTime) {
    fRateTime.CreateTimeLine(nrates, samp, timemult, FirstTime, TrigerTime);
    PlaceTrigger();
}

void TTimeLine::CreateRateSegments(const TCfgFile& Cfg) {
    fRateTime.CreateRateSegments(Cfg);
    PlaceTrigger();
}

void TTimeLine::PlaceTrigger() {
    TChartAxis* axis = cht->BottomAxis();
    // The initial maximum (24) stays above the minimum, which is never positive.
    axis->SetMinimum(-fRateTime.BefoMs());
    axis->SetMaximumOffset(50);
    axis->SetMinimumOffset(50);
    MinTime->SetText(QStringLiteral("Tмин  = ") + FormatDateTime(DateTimePattern, FirstTime()));
    Triger->SetText(QStringLiteral("Tсраб = ") + FormatDateTime(DateTimePattern, TrigerTime()));
}

std::int32_t TTimeLine::GetRateTime(std::int32_t timestamp, std::int32_t n) const {
    return fRateTime.GetRateTime(timestamp, n);
}

void TTimeLine::AfterAllDataLoad(const TSampleStore& Store) {
    fStore = &Store;
    Series->SetSource(std::make_shared<TTimeColumnSource>(Store));
    SeriesXZoomControl->SetSource(std::make_shared<TTimeColumnSource>(Store));

    // While rows are read one by one the maximum would follow every row later than the minimum, so the
    // last such row in file order decides it.
    TChartAxis* axis = cht->BottomAxis();
    const double minimum = axis->Minimum();
    for (std::size_t i = Store.Rows(); i-- > 0;) {
        const double t = Store.Time.Ms(i);
        if (t > minimum) {
            axis->SetMaximum(t);
            break;
        }
    }

    TChartAxis* overview = chtXZoomControl->BottomAxis();
    overview->Assign(*axis);
    // Assign copies the look as well; the overview shows neither labels nor their grid.
    overview->SetLabels(false);
    overview->SetGridVisible(false);
    chtXZoomControl->SetMarginLeft(cht->MarginLeft());
    chtXZoomControl->SetMarginRight(cht->MarginRight());

    const double min = overview->Minimum(), max = overview->Maximum();
    Area->SetStartValue(min);
    Area->SetEndValue(max);
    fAreaMin = min;
    fAreaMax = max;
    LineMin->SetText(FloatToStr(min));
    LineMax->SetText(FloatToStr(max));
    const std::int64_t span = RoundHalfEven(max - min).value_or(0);
    MaxTime->SetText(QStringLiteral("Tмакс = ") +
                     FormatDateTime(DateTimePattern, MSecsToDateTime(DateTimeToMSecs(FirstTime()) + span)));
}

int TTimeLine::GetNerestPoint(double XValue, double& XNerestValue) const {
    if (!fStore) return -1;
    const TChartAxis* axis = cht->BottomAxis();
    const std::ptrdiff_t i = NearestPoint(fStore->Time.data(), fStore->Rows(), fStore->TimeSorted, XValue,
                                          axis->Minimum(), axis->Maximum());
    if (i >= 0) XNerestValue = fStore->Time.Ms(static_cast<std::size_t>(i));
    return static_cast<int>(i);
}

int TTimeLine::GetTotalNerestPoint(double XValue, double& XNerestValue) const {
    if (!fStore) return -1;
    const double inf = std::numeric_limits<double>::infinity();
    const std::ptrdiff_t i =
        NearestPoint(fStore->Time.data(), fStore->Rows(), fStore->TimeSorted, XValue, -inf, inf);
    if (i >= 0) XNerestValue = fStore->Time.Ms(static_cast<std::size_t>(i));
    return static_cast<int>(i);
}

void TTimeLine::AreaResized() {
    double start = Area->StartValue(), end = Area->EndValue();
    const TChartAxis* overview = chtXZoomControl->BottomAxis();
    const double min = overview->Minimum(), max = overview->Maximum();
    if (start + MinWindow >= end) end = start + MinWindow;
    if (start < min) {
        start = min;
        end = fAreaMax;
    }
    if (end > max) {
        start = fAreaMin;
        end = max;
    }
    Area->SetStartValue(start);
    Area->SetEndValue(end);
    // Set in an order that never puts the minimum above the maximum on the way.
    TChartAxis* axis = cht->BottomAxis();
    if (start > axis->Maximum()) {
        axis->SetMaximum(end);
        axis->SetMinimum(start);
    } else {
        axis->SetMinimum(start);
        axis->SetMaximum(end);
    }
    fAreaMin = start;
    fAreaMax = end;
    if (fOnXZoom) fOnXZoom(this);
}

void TTimeLine::ZoomIn() {
    const double start = Area->StartValue(), end = Area->EndValue();
    const double d = std::fabs(start - end) * 0.1;
    Area->SetStartValue(start + d);
    Area->SetEndValue(end - d);
    AreaResized();
}

void TTimeLine::ZoomOut() {
    const double start = Area->StartValue(), end = Area->EndValue();
    const double d = std::fabs(start - end) * 0.1;
    const TChartAxis* overview = chtXZoomControl->BottomAxis();
    const double min = overview->Minimum(), max = overview->Maximum();
    Area->SetStartValue(start - d < min ? min : start - d);
    Area->SetEndValue(end + d > max ? max : end + d);
    AreaResized();
}

void TTimeLine::ZoomReset() {
    const TChartAxis* overview = chtXZoomControl->BottomAxis();
    Area->SetStartValue(overview->Minimum());
    Area->SetEndValue(overview->Maximum());
    AreaResized();
}
