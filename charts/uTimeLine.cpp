/*
 * Builds the record's time control: a fixed-height strip whose bottom axis is the master time
 * axis, with an overview chart below it where a draggable band marks the visible window. Band
 * drags and resizes, SetArea, ZoomIn, ZoomOut, ZoomReset and ShowTime all end in AreaResized.
 * AreaResized clamps the band, copies its edges onto the strip's axis, stores them in
 * fAreaMin/fAreaMax and fires OnXZoom. AfterAllDataLoad must run once the rows are read: it keeps
 * the store for the nearest-sample searches and lays the overview over the strip's full range.
 */
#include "uTimeLine.h"

#include "uColumnSources.h"
#include "uFormat.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const QColor BandColor(182, 226, 250);
constexpr int OverviewMinHeight = 40;

// Returns the same tool so it can be set up and assigned in one expression; each line is bound to
// the overview's bottom axis, so its values are in that axis's units.
TColorLineTool* SetUpLine(TColorLineTool* Line, TChart* Chart, const QColor& Color) {
    Line->SetParentChart(Chart);
    Line->SetAxis(Chart->BottomAxis());
    Line->SetColor(Color);
    Line->SetPenWidth(2);
    // The lines only show positions; a press near one must reach the band and the chart's click.
    Line->SetAllowDrag(false);
    return Line;
}

// The series stays inactive: it gives the cursor tool points to snap to without drawing anything.
TFastLineSeries* MakeTimeSeries(TChart* Chart) {
    auto* series = new TFastLineSeries(Chart);
    series->SetParentChart(Chart);
    series->SetActive(false);
    return series;
}

} // namespace

TTimeLine::TTimeLine(QWidget* Parent)
    : QFrame(Parent), TTimeStrip(this, new TChart(this)), cht(static_cast<TChart*>(TTimeStrip::Chart())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cht->setFixedHeight(StripHeight);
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
    // AfterAllDataLoad replaces this range with the strip's.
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
    // Both drag and resize go through AreaResized, so the strip follows the band while it moves,
    // not only when it is released.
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
    layout->addWidget(chtXZoomControl, 1);
}

TTimeLine::~TTimeLine() = default;

QSize TTimeLine::sizeHint() const {
    return {800, StripHeight + OverviewMinHeight};
}

void TTimeLine::CreateTimeLine(int nrates, double samp, double timemult, TDateTime FirstTime,
                               TDateTime TrigerTime) {
    fRateTime.CreateTimeLine(nrates, samp, timemult, FirstTime, TrigerTime);
    // The trigger is placed only after fRateTime holds the new time base.
    PlaceTrigger(fRateTime);
}

void TTimeLine::CreateRateSegments(const TCfgFile& Cfg) {
    fRateTime.CreateRateSegments(Cfg);
    PlaceTrigger(fRateTime);
}

std::int32_t TTimeLine::GetRateTime(std::int32_t timestamp, std::int32_t n) const {
    return fRateTime.GetRateTime(timestamp, n);
}

void TTimeLine::AfterAllDataLoad(const TSampleStore& Store) {
    fStore = &Store;
    // This sets the strip's axis range first; the Assign below copies that range onto the
    // overview.
    TTimeStrip::AfterAllDataLoad(Store, FirstTime());
    SeriesXZoomControl->SetSource(std::make_shared<TTimeColumnSource>(Store));

    const TChartAxis* axis = cht->BottomAxis();
    TChartAxis* overview = chtXZoomControl->BottomAxis();
    overview->Assign(*axis);
    // Assign copies the look as well; the overview shows neither labels nor their grid.
    overview->SetLabels(false);
    overview->SetGridVisible(false);
    // Equal margins make one time value fall at the same x position in both charts.
    chtXZoomControl->SetMarginLeft(cht->MarginLeft());
    chtXZoomControl->SetMarginRight(cht->MarginRight());

    const double min = overview->Minimum(), max = overview->Maximum();
    Area->SetStartValue(min);
    Area->SetEndValue(max);
    // Seeded here so AreaResized's edge fallbacks start from a real window.
    fAreaMin = min;
    fAreaMax = max;
    LineMin->SetText(FloatToStr(min));
    LineMax->SetText(FloatToStr(max));
}

int TTimeLine::GetNerestPoint(double XValue, double& XNerestValue) const {
    if (!fStore) return -1;
    const TChartAxis* axis = cht->BottomAxis();
    // The search is limited to the strip's visible axis range; Time is in µs, so a row at 12500
    // gives 12.5 ms.
    const std::ptrdiff_t i = NearestPoint(fStore->Time.data(), fStore->Rows(), fStore->TimeSorted, XValue,
                                          axis->Minimum(), axis->Maximum());
    if (i >= 0) XNerestValue = fStore->Time[static_cast<std::size_t>(i)] / 1000.0;
    return static_cast<int>(i);
}

int TTimeLine::GetTotalNerestPoint(double XValue, double& XNerestValue) const {
    if (!fStore) return -1;
    const double inf = std::numeric_limits<double>::infinity();
    const std::ptrdiff_t i =
        NearestPoint(fStore->Time.data(), fStore->Rows(), fStore->TimeSorted, XValue, -inf, inf);
    if (i >= 0) XNerestValue = fStore->Time[static_cast<std::size_t>(i)] / 1000.0;
    return static_cast<int>(i);
}

void TTimeLine::AreaResized() {
    double start = Area->StartValue(), end = Area->EndValue();
    const TChartAxis* overview = chtXZoomControl->BottomAxis();
    const double min = overview->Minimum(), max = overview->Maximum();
    // Keeps at least MinWindow: start 10, end 12 becomes 10 … 15.
    if (start + MinWindow >= end) end = start + MinWindow;
    // Past the left edge the window starts at the limit and keeps the last accepted end: overview
    // 0 … 100, last window 20 … 40, band dragged to -5 … 15 gives 0 … 40.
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
    // From an axis at 0 … 10 to 20 … 30, setting the minimum first would put 20 above the maximum
    // 10, so the maximum goes first.
    if (start > axis->Maximum()) {
        axis->SetMaximum(end);
        axis->SetMinimum(start);
    } else {
        axis->SetMinimum(start);
        axis->SetMaximum(end);
    }
    fAreaMin = start;
    fAreaMax = end;
    // Fired after fAreaMin/fAreaMax are stored, so a handler reads the new window.
    if (fOnXZoom) fOnXZoom(this);
}

void TTimeLine::SetArea(double Start, double End) {
    Area->SetStartValue(Start);
    Area->SetEndValue(End);
    AreaResized();
}

void TTimeLine::ShowTime(double Time) {
    const double width = fAreaMax - fAreaMin;
    const TChartAxis* overview = chtXZoomControl->BottomAxis();
    double start = fAreaMin;
    // Window 10 … 20: Time 25 gives start 15 (15 … 25), Time 5 gives 5 … 15, Time 12 changes
    // nothing.
    if (Time < fAreaMin)
        start = Time;
    else if (Time > fAreaMax)
        start = Time - width;
    else
        return;
    start =
        std::clamp(start, overview->Minimum(), std::max(overview->Minimum(), overview->Maximum() - width));
    SetArea(start, start + width);
}

void TTimeLine::ZoomIn() {
    const double start = Area->StartValue(), end = Area->EndValue();
    // Takes 10% off each side: 0 … 100 becomes 10 … 90; AreaResized still enforces MinWindow.
    const double d = std::fabs(start - end) * 0.1;
    Area->SetStartValue(start + d);
    Area->SetEndValue(end - d);
    AreaResized();
}

void TTimeLine::ZoomOut() {
    const double start = Area->StartValue(), end = Area->EndValue();
    // Adds 10% on each side, clipped to the overview: 10 … 90 becomes 2 … 98.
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
