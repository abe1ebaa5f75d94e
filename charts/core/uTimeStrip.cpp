#include "uTimeStrip.h"

#include "uColumnSources.h"
#include "uFormat.h"

#include <memory>

namespace {

const QString DateTimePattern = QStringLiteral("yyyy/mm/dd hh:nn:ss zzz");
// The time texts sit in the 224-pixel margin; 180 pixels is too narrow for a whole date and time in the
// chart's font.
constexpr int TimeLabelWidth = 214;
constexpr int TimeLabelHeight = 15;

TAnnotationTool* MakeTimeLabel(QObject* Owner, TCustomChart* Chart, int Top) {
    auto* label = new TAnnotationTool(Owner);
    label->SetParentChart(Chart);
    label->SetLeft(5);
    label->SetTop(Top);
    label->SetWidth(TimeLabelWidth);
    label->SetHeight(TimeLabelHeight);
    label->SetTransparent(true);
    label->SetFrameVisible(false);
    label->SetFontHeight(11);
    return label;
}

} // namespace

void TValueLineTool::DrawOverSeries(QPainter& Painter, const QRect& Plot) {
    // Set only on a change: SetText asks for a repaint, which must not come back here forever.
    const QString text = TimeReadingToStr(Value());
    if (text != Text()) SetText(text);
    TColorLineTool::DrawOverSeries(Painter, Plot);
}

TTimeStrip::TTimeStrip(QObject* Owner, TCustomChart* Chart) : fChart(Chart) {
    fChart->SetMarginLeft(StripMarginLeft);
    fChart->SetMarginRight(StripMarginRight);
    fChart->SetMarginTop(4);
    fChart->LeftAxis()->SetVisible(false);
    TChartAxis* axis = fChart->BottomAxis();
    axis->SetIncrement(1);
    axis->SetMinMax(0, 24);
    axis->SetLabelFormat([](double Value) { return FloatToStr(Value); });
    Series = new TFastLineSeries(Owner);
    Series->SetParentChart(fChart);
    Series->SetActive(false);
    Cursor = new TValueLineTool(Owner);
    Cursor->SetParentChart(fChart);
    Cursor->SetAxis(axis);
    Cursor->SetColor(Qt::red);
    Cursor->SetPenWidth(2);
    // The line only shows a position; a press near it must reach the chart's click.
    Cursor->SetAllowDrag(false);
    Snap = new TCursorTool(Owner);
    Snap->SetParentChart(fChart);
    Snap->SetSeries(Series);
    MinTime = MakeTimeLabel(Owner, fChart, 2);
    Triger = MakeTimeLabel(Owner, fChart, 2 + TimeLabelHeight);
    MaxTime = MakeTimeLabel(Owner, fChart, 2 + 2 * TimeLabelHeight);
}

TTimeStrip::~TTimeStrip() = default;

void TTimeStrip::PlaceTrigger(const TRateTime& RateTime) {
    TChartAxis* axis = fChart->BottomAxis();
    // The initial maximum (24) stays above the minimum, which is never positive.
    axis->SetMinimum(-static_cast<double>(RateTime.Befo()) / 1000);
    axis->SetMaximumOffset(50);
    axis->SetMinimumOffset(50);
    MinTime->SetText(QStringLiteral("Tмин  = ") + FormatDateTime(DateTimePattern, RateTime.FirstTime()));
    Triger->SetText(QStringLiteral("Tсраб = ") + FormatDateTime(DateTimePattern, RateTime.TrigerTime()));
}

void TTimeStrip::AfterAllDataLoad(const TSampleStore& Store, TDateTime FirstTime) {
    Series->SetSource(std::make_shared<TTimeColumnSource>(Store));
    // While rows are read one by one the maximum would follow every row later than the minimum, so the
    // last such row in file order decides it.
    TChartAxis* axis = fChart->BottomAxis();
    const double minimum = axis->Minimum();
    for (std::size_t i = Store.Rows(); i-- > 0;) {
        const double t = Store.Time[i] / 1000.0;
        if (t > minimum) {
            axis->SetMaximum(t);
            break;
        }
    }
    const std::int64_t span = RoundHalfEven(axis->Maximum() - axis->Minimum()).value_or(0);
    MaxTime->SetText(QStringLiteral("Tмакс = ") +
                     FormatDateTime(DateTimePattern, MSecsToDateTime(DateTimeToMSecs(FirstTime) + span)));
}
