#include "uDChart.h"

#include <QFontMetrics>

#include <algorithm>

namespace {
const QColor AreaColor(128, 128, 128);
constexpr int NameLeft = 5;
} // namespace

TDChart::TDChart(QObject* Owner, TCustomChart* Chart, const QColor& Background)
    : Series(new TAreaSeries(Owner)), Cursor(new TColorLineTool(Owner)), Axis(new TColorLineTool(Owner)),
      Anotation(new TAnnotationTool(Owner)), clpsrstl(new TClipSeriesTool(Owner)), fChart(Chart),
      fBackground(Background) {
    fChart->SetMarginLeft(MarginLeft);
    fChart->SetMarginRight(2);
    fChart->SetMarginTop(0);
    fChart->SetMarginBottom(0);
    fChart->BottomAxis()->SetVisible(false);
    TChartAxis* y = fChart->LeftAxis();
    y->SetAutomatic(false);
    y->SetMinMax(-1, 1);
    y->SetMinimumOffset(2);
    y->SetMaximumOffset(2);
    y->SetLabels(false);
    y->SetGridVisible(false);
    RestoreBackground();

    Series->SetParentChart(fChart);
    Series->SetSeriesColor(AreaColor);
    Series->SetLineColor(QColor());
    clpsrstl->SetSeries(Series);
    clpsrstl->SetParentChart(fChart);

    Cursor->SetColor(Qt::red);
    Cursor->SetPenWidth(2);
    Cursor->SetAllowDrag(false);

    Axis->SetAxis(y);
    Axis->SetValue(0);
    Axis->SetColor(QColor(160, 160, 160));
    Axis->SetAllowDrag(false);
    Axis->SetDrawBehind(true);
    Axis->SetParentChart(fChart);

    Anotation->SetLeft(NameLeft);
    Anotation->SetTop(0);
    // The name keeps to the margin; a longer one is elided in its middle (the window shows it whole as the
    // strip's tool tip).
    Anotation->SetWidth(MarginLeft - NameLeft);
    Anotation->SetElide(Qt::ElideMiddle);
    Anotation->SetHeight(12);
    Anotation->SetTransparent(true);
    Anotation->SetFrameVisible(false);
    Anotation->SetParentChart(fChart);
}

TDChart::~TDChart() = default;

void TDChart::Init(TChartAxis* BottomAxis) {
    fChart->BottomAxis()->BindTo(BottomAxis);
    Series->Clear();
    Series->SetCustomHorizAxis(BottomAxis);
    Cursor->SetAxis(BottomAxis);
    Cursor->SetParentChart(fChart);
    Cursor->SetActive(true);
    fOldValue = LevelOff;
}

void TDChart::SetInfo(const TDigital& Value) {
    fDigital = Value;
    Anotation->SetText(fDigital.ch_id);
}

void TDChart::AddPoint(double TimeValue, double YValue) {
    const double level = YValue != 0.0 ? LevelOn : LevelOff;
    if (level == fOldValue) return;
    Series->AddXY(TimeValue, fOldValue);
    Series->AddXY(TimeValue, level);
    fOldValue = level;
}

void TDChart::LoadColumn(const TSampleStore& Store, const TDigitalColumn& Column) {
    const std::size_t rows = Store.Rows();
    if (rows == 0) return;
    auto ms = [&](std::size_t Row) { return Store.Time[Row] / 1000.0; };
    Series->BeginUpdate();
    AddPoint(ms(0), Column.First ? 1.0 : 0.0);
    bool value = Column.First;
    for (const std::uint32_t row : Column.Changes) {
        if (row >= rows) break;
        value = !value;
        AddPoint(ms(row), value ? 1.0 : 0.0);
    }
    AfterAllDataLoad(ms(rows - 1));
    Series->EndUpdate();
}

void TDChart::AfterAllDataLoad(double M) {
    Cursor->SetValue(0);
    Series->AddXY(M, fOldValue);
    Series->AddXY(M, LevelOff);
}

void TDChart::chtResize() {
    const int h = std::max(1, fChart->Height());
    QFont f = Anotation->Font();
    int size = h;
    for (; size > 1; --size) {
        f.setPixelSize(size);
        // At some sizes the font hints its underscore one row below its own descent: the name's whole ink,
        // underscores included, must fit, or "TRIP_RS_1" reads "TRIP RS 1".
        const QFontMetrics fm(f);
        const int ink = fm.ascent() + fm.boundingRect(QLatin1Char('_')).bottom() + 1;
        if (std::max(fm.height(), ink) <= h) break;
    }
    Anotation->SetFontHeight(size);
    // The box writes its lines 2 pixels below its top: it starts that much above the strip, so the whole
    // line, underscores included, lies in the strip.
    Anotation->SetTop(-2);
    Anotation->SetHeight(h + 2);
}

void TDChart::SetBackground(const QColor& Color) {
    fChart->SetColor(Color);
    fChart->SetPlotColor(Color);
}

void TDChart::RestoreBackground() {
    SetBackground(fBackground);
}
