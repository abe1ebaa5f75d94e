#include "uDFrame.h"

#include "uColumnSources.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor HoverColor(218, 237, 250);
const QColor AreaColor(128, 128, 128);
} // namespace

TDFrame1::TDFrame1(QWidget* Parent)
    : QWidget(Parent), cht(new TChart(this)), Series(new TAreaSeries(this)), Cursor(new TColorLineTool(this)),
      Axis(new TColorLineTool(this)), Anotation(new TAnnotationTool(this)),
      clpsrstl(new TClipSeriesTool(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cht);
    cht->installEventFilter(this);
    resize(width(), 17);

    cht->SetMarginLeft(225);
    cht->SetMarginRight(2);
    cht->SetMarginTop(0);
    cht->SetMarginBottom(0);
    cht->SetAllowPanning(TPanningMode::None);
    cht->BottomAxis()->SetVisible(false);
    TChartAxis* y = cht->LeftAxis();
    y->SetAutomatic(false);
    y->SetMinMax(-1, 1);
    y->SetMinimumOffset(2);
    y->SetMaximumOffset(2);
    y->SetLabels(false);
    y->SetGridVisible(false);
    const QColor back = palette().color(QPalette::Window);
    cht->SetColor(back);
    cht->SetPlotColor(back);

    Series->SetParentChart(cht);
    Series->SetSeriesColor(AreaColor);
    Series->SetLineColor(QColor());
    clpsrstl->SetSeries(Series);
    clpsrstl->SetParentChart(cht);

    Cursor->SetColor(Qt::red);
    Cursor->SetPenWidth(2);
    Cursor->SetAllowDrag(false);

    Axis->SetAxis(y);
    Axis->SetValue(0);
    Axis->SetColor(QColor(160, 160, 160));
    Axis->SetAllowDrag(false);
    Axis->SetDrawBehind(true);
    Axis->SetParentChart(cht);

    Anotation->SetLeft(5);
    Anotation->SetTop(0);
    Anotation->SetWidth(250);
    Anotation->SetHeight(12);
    Anotation->SetTransparent(true);
    Anotation->SetFrameVisible(false);
    Anotation->SetParentChart(cht);
}

void TDFrame1::Init(TChartAxis* BottomAxis) {
    cht->BottomAxis()->BindTo(BottomAxis);
    Series->Clear();
    Series->SetCustomHorizAxis(BottomAxis);
    Cursor->SetAxis(BottomAxis);
    Cursor->SetParentChart(cht);
    Cursor->SetActive(true);
    fOldValue = LevelOff;
}

void TDFrame1::SetInfo(const TDigital& Value) {
    fDigital = Value;
    Anotation->SetText(fDigital.ch_id);
    cht->setToolTip(fDigital.ch_id);
}

void TDFrame1::AddPoint(double TimeValue, double YValue) {
    const double level = YValue != 0.0 ? LevelOn : LevelOff;
    if (level == fOldValue) return;
    Series->AddXY(TimeValue, fOldValue);
    Series->AddXY(TimeValue, level);
    fOldValue = level;
}

void TDFrame1::LoadColumn(const TSampleStore& Store, const TDigitalColumn& Column) {
    if (Store.Rows() == 0) return;
    // The points AddPoint and AfterAllDataLoad would add, read from the column: a channel that changes
    // at every row costs the strip nothing beyond the column's bit per row.
    auto source = std::make_shared<TDigitalColumnSource>(Store, Column, LevelOn, LevelOff);
    fOldValue = source->LastLevel();
    Series->SetSource(std::move(source));
    Cursor->SetValue(0);
}

void TDFrame1::AfterAllDataLoad(double M) {
    Cursor->SetValue(0);
    Series->AddXY(M, fOldValue);
    Series->AddXY(M, LevelOff);
}

void TDFrame1::chtResize() {
    // The name fills the strip's height: the largest font whose line fits.
    const int h = std::max(1, cht->height());
    QFont f = Anotation->Font();
    int size = h;
    for (; size > 1; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).height() <= h) break;
    }
    Anotation->SetFontHeight(size);
    Anotation->SetHeight(h);
}

void TDFrame1::FrameMouseEnter() {
    cht->SetColor(HoverColor);
    cht->SetPlotColor(HoverColor);
}

void TDFrame1::FrameMouseLeave() {
    const QColor back = palette().color(QPalette::Window);
    cht->SetColor(back);
    cht->SetPlotColor(back);
}

bool TDFrame1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == cht) {
        if (Event->type() == QEvent::Resize)
            chtResize();
        else if (Event->type() == QEvent::Enter)
            FrameMouseEnter();
        else if (Event->type() == QEvent::Leave)
            FrameMouseLeave();
    }
    return QWidget::eventFilter(Watched, Event);
}

void TDFrame1::enterEvent(QEnterEvent* Event) {
    QWidget::enterEvent(Event);
    FrameMouseEnter();
}

void TDFrame1::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    FrameMouseLeave();
}
