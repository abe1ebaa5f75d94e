/*
 * Builds and drives one analog channel's chart: a line series colored by phase, five inactive
 * measurement series (harmonics 1, 2, 3, 5 and an angle), a red cursor line, a scroll bar on the
 * value axis, a caption, and a cursor readout in the left margin. The constructor creates these
 * tools. Init binds the chart to the shared time axis and sets the caption. SetColumn attaches the
 * sample column and builds the TCurrentCalc, and BindMeasureSeries attaches computed columns; both
 * use fStore, so SetColumn must come first. SetCursor writes the readout, and chtResize places it
 * through LayoutReadout.
 */
#include "uAChart.h"

#include "uColumnSources.h"
#include "uFormat.h"

#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// Background of the channel caption box.
const QColor CaptionColor(199, 220, 252);
const QColor NeutralPhaseColor(64, 64, 64);
// Lines of the readout end with LF CR, as the record's original readout did.
const QString LineEnd = QStringLiteral("\n\r");
constexpr int ReadoutLeft = 10;
constexpr int CaptionLeft = 5;
// Room kept between the readout and the scroll bar of the value axis.
constexpr int ReadoutRight = 4;
// Largest pixel size tried for the readout in the margin.
constexpr int MaxReadoutFont = 13;
// Smaller is no longer read at a glance.
constexpr int MinReadoutFont = 9;
// The readout is split into at most this many columns.
constexpr int MaxReadoutColumns = 3;
constexpr int ReadoutColumnGap = 8;
// Over the plot the box stays small.
constexpr int OverlayReadoutFont = 11;

// Created inactive, so the series stays hidden until SetHarmonicVisible turns it on.
TFastLineSeries* MakeMeasureSeries(QObject* Owner, TCustomChart* Chart, const QColor& Color) {
    auto* s = new TFastLineSeries(Owner);
    s->SetParentChart(Chart);
    s->SetSeriesColor(Color);
    s->SetActive(false);
    return s;
}

// Two decimals, using the default locale's separators.
QString Fixed2(double Value) {
    return FormatFloat(QStringLiteral("0.00"), Value, QLocale());
}

// Case-insensitive; returns the lowercase letter for a, b or c and 0 otherwise, so the result can
// serve as a condition.
char PhaseLetter(QChar C) {
    const QChar c = C.toLower();
    return c == QLatin1Char('a') || c == QLatin1Char('b') || c == QLatin1Char('c')
               ? static_cast<char>(c.unicode())
               : 0;
}

// Widths of each column's widest line when Lines fill Columns columns, gaps included.
int ColumnsWidth(const QFontMetrics& Metrics, const QStringList& Lines, int Columns) {
    const int count = static_cast<int>(Lines.size());
    const int rows = (count + Columns - 1) / Columns;
    int total = 0;
    // With 6 lines in 4 columns, rows is 2 and the loop stops at c = 3 (6 < 6 fails), so only 3
    // columns are measured.
    for (int c = 0; c * rows < count; ++c) {
        int width = 0;
        for (int r = 0; r < rows && c * rows + r < count; ++r)
            width = std::max(width, Metrics.horizontalAdvance(Lines[c * rows + r]));
        // A gap is added before every column but the first.
        total += (c > 0 ? ReadoutColumnGap : 0) + width;
    }
    return total;
}

} // namespace

// The phase field is searched first for a, then b, then c, so "abc" gives 'a'.
char PhaseOf(const TAnalog& Info) {
    const QString ph = Info.ph.toLower();
    for (const char p : {'a', 'b', 'c'})
        if (ph.contains(QLatin1Char(p))) return p;
    // Simulators and some relays leave the phase empty and spell it in the name.
    static const QRegularExpression parts(QStringLiteral("[^\\p{L}\\p{N}]+"));
    // Splits the name at each run of characters that are neither letters nor digits.
    const QStringList words = Info.ch_id.split(parts, Qt::SkipEmptyParts);
    if (words.isEmpty()) return 0;
    // The quantity's letter and the phase's, trailing digits aside: "Ia", "Ub", "IBURA1".
    QString first = words.first();
    while (!first.isEmpty() && first.back().isDigit()) first.chop(1);
    // A first word of at least two characters that starts with a letter takes its last letter as
    // the phase: "IBURA1" becomes "IBURA", giving 'a'. A lone "I" does not qualify.
    if (first.size() >= 2 && first.front().isLetter())
        if (const char p = PhaseLetter(first.back())) return p;
    // Otherwise any later one-letter word a, b or c names the phase, as in "U B".
    for (const QString& w : words.mid(1))
        if (w.size() == 1)
            if (const char p = PhaseLetter(w.front())) return p;
    return 0;
}

// Phase a is yellow, b green, c red, and anything else dark gray.
QColor PhaseColor(const TAnalog& Info) {
    switch (PhaseOf(Info)) {
    case 'a':
        return QColor(255, 255, 0);
    case 'b':
        return QColor(0, 128, 0);
    case 'c':
        return QColor(255, 0, 0);
    default:
        return NeutralPhaseColor;
    }
}

QString UnitsOf(const TAnalog& Info) {
    return Info.uu.trimmed();
}

// Width is the margin space left of the scroll bar. room also drops the readout's left offset and
// 8 px of padding, and is never below 1.
TReadoutLayout LayoutReadout(int Height, int Width, const QStringList& Lines, const QFont& LabelFont) {
    const int room = std::max(1, Width - ReadoutLeft - 8);
    struct TCaption {
        int Top, Height, Font;
    };
    // The usual caption is 22 px high at top 5 with a 13 px font; the smaller one is 16 px high at
    // top 2 with an 11 px font.
    const TCaption captions[] = {{5, 22, 13}, {2, 16, 11}};
    // The largest font with which every line fits: in the margin, under the usual caption or a smaller
    // one; on a chart too low for that, over the plot's left end, on a background of its own.
    for (const bool overlay : {false, true}) {
        for (const TCaption& caption : captions) {
            // Over the plot only the smaller caption is tried.
            if (overlay && caption.Height != captions[1].Height) continue;
            // The readout begins 3 px under the caption: at 30 for the usual caption, at 21 for
            // the smaller.
            const int top = caption.Top + caption.Height + 3;
            // Fonts step down one pixel at a time. At each size, one to three columns are tried,
            // so a larger font in more columns wins over a smaller font in one column.
            for (int font = overlay ? OverlayReadoutFont : MaxReadoutFont; font >= MinReadoutFont; --font) {
                QFont f = LabelFont;
                f.setPixelSize(font);
                const QFontMetrics fm(f);
                for (int columns = 1; columns <= MaxReadoutColumns; ++columns) {
                    const int rows = (static_cast<int>(Lines.size()) + columns - 1) / columns;
                    // Keeps 2 px above the lines and 1 px at the bottom. With a line spacing of
                    // 16, six lines in one column under the usual caption need 30 + 2 + 96 = 128,
                    // which fits a 150 px chart (limit 149).
                    if (top + 2 + rows * fm.lineSpacing() > Height - 1) continue;
                    const int width = ColumnsWidth(fm, Lines, columns);
                    // An overlay is drawn over the plot, so only the margin case is bound by
                    // width.
                    if (!overlay && width > room) continue;
                    // The returned width carries the same 8 px padding that room subtracted.
                    return {caption.Top,      caption.Height, caption.Font, top,    font,
                            fm.lineSpacing(), columns,        width + 8,    overlay};
                }
            }
        }
    }
    // Lower than any frame can be: the smallest font in the most columns.
    QFont f = LabelFont;
    // Reached only when even the overlay fails vertically; the result may still overflow.
    f.setPixelSize(MinReadoutFont);
    const QFontMetrics fm(f);
    return {captions[1].Top,
            captions[1].Height,
            captions[1].Font,
            captions[1].Top + captions[1].Height + 3,
            MinReadoutFont,
            fm.lineSpacing(),
            MaxReadoutColumns,
            ColumnsWidth(fm, Lines, MaxReadoutColumns) + 8,
            true};
}

TAChart::TAChart(QObject* Owner, TCustomChart* Chart)
    : Series(new TFastLineSeries(Owner)), Cursor(new TColorLineTool(Owner)),
      AxScrolBar(new TAxisScrollBarTool(Owner)), Anotation(new TAnnotationTool(Owner)),
      AnatationCaption(new TAnnotationTool(Owner)), fChart(Chart) {
    // The wide left margin holds the caption and the readout.
    fChart->SetMarginLeft(MarginLeft);
    fChart->SetMarginTop(2);
    fChart->SetMarginRight(2);
    fChart->SetMarginBottom(0);
    // The chart's own bottom axis stays hidden; Init binds it to the shared time axis.
    fChart->BottomAxis()->SetVisible(false);
    TChartAxis* y = fChart->LeftAxis();
    // The value range is set only through SetYMinMax.
    y->SetAutomatic(false);
    y->SetLabelFormat([](double v) { return FormatFloat(QStringLiteral("#,##0.##"), v, QLocale()); });
    y->SetLabelsSize(50);
    y->SetGridVisible(true);
    y->SetGridStyle(Qt::DashLine);
    y->SetMinimumOffset(10);
    y->SetMaximumOffset(10);
    // Forwards scroll requests so the value axis cannot be dragged past the scroll bar's limits.
    fChart->OnAllowScroll = [this](TChartAxis* Axis, double& AMin, double& AMax, bool& Allow) {
        chtAllowScroll(Axis, AMin, AMax, Allow);
    };

    Series->SetParentChart(fChart);
    // Harmonic colors: 1 black, 2 blue, 3 steel blue, 5 gray.
    SCurrent1 = MakeMeasureSeries(Owner, fChart, Qt::black);
    SCurrent2 = MakeMeasureSeries(Owner, fChart, Qt::blue);
    SCurrent3 = MakeMeasureSeries(Owner, fChart, QColor(0, 128, 192));
    SCurrent5 = MakeMeasureSeries(Owner, fChart, QColor(128, 128, 128));
    SAngle = MakeMeasureSeries(Owner, fChart, Qt::black);

    Cursor->SetColor(Qt::red);
    Cursor->SetPenWidth(2);
    Cursor->SetAllowDrag(false);

    AxScrolBar->SetAxis(y);
    AxScrolBar->SetSize(14);
    AxScrolBar->SetMinThumbSize(8);
    AxScrolBar->SetParentChart(fChart);

    // Starting readout geometry; chtResize replaces it once the chart has a height.
    Anotation->SetLeft(ReadoutLeft);
    Anotation->SetTop(35);
    Anotation->SetFontHeight(13);
    Anotation->SetTransparent(true);
    Anotation->SetFrameVisible(false);
    Anotation->SetColumnGap(ReadoutColumnGap);
    // In the margin the readout spans from its left offset to the scroll bar's gap.
    Anotation->SetWidth(MarginLeft - ReadoutLeft - ReadoutRight);
    Anotation->SetParentChart(fChart);

    AnatationCaption->SetLeft(CaptionLeft);
    AnatationCaption->SetTop(5);
    AnatationCaption->SetWidth(MarginLeft - 2 * CaptionLeft);
    AnatationCaption->SetHeight(22);
    AnatationCaption->SetFontHeight(13);
    AnatationCaption->SetBold(true);
    AnatationCaption->SetTextAlignment(Qt::AlignHCenter);
    AnatationCaption->SetTransparent(false);
    AnatationCaption->SetColor(CaptionColor);
    AnatationCaption->SetFrameVisible(false);
    AnatationCaption->SetRoundedCorners(true);
    AnatationCaption->SetParentChart(fChart);
}

TAChart::~TAChart() = default;

// Stores the channel info that PhaseColor and the readout's units read. The cursor is attached to
// the chart and turned on here.
void TAChart::Init(TChartAxis* BottomAxis, const TAnalog& ChanelInfo, double Frequency) {
    Info = ChanelInfo;
    // A channel without units (extended reading allows them empty) shows its name alone.
    const QString units = Info.uu.trimmed().isEmpty() ? QString() : QStringLiteral(", ") + Info.uu;
    AnatationCaption->SetText(Info.ch_id + units);
    // A long name is elided in its middle; the units after the comma always stay readable.
    AnatationCaption->SetElide(Qt::ElideMiddle, static_cast<int>(units.size()));
    fFrequency = Frequency;
    // Binding makes every channel chart follow the same time range.
    fChart->BottomAxis()->BindTo(BottomAxis);
    Series->Clear();
    Series->SetCustomHorizAxis(BottomAxis);
    Series->SetSeriesColor(PhaseColor(Info));
    for (TFastLineSeries* s : {SCurrent1, SCurrent2, SCurrent3, SCurrent5, SAngle})
        s->SetCustomHorizAxis(BottomAxis);
    Cursor->SetAxis(BottomAxis);
    Cursor->SetParentChart(fChart);
    Cursor->SetActive(true);
    AxScrolBar->SetPosition(300);
    // Lays out the caption and readout for the current height.
    chtResize();
}

// True when the caption's shown lines differ from its text's lines.
bool TAChart::CaptionElided() const {
    return AnatationCaption->ShownLines() != AnatationCaption->Lines();
}

// The chart keeps the addresses of Store and Column, and AfterAllDataLoad reads them again.
// Measurement series of an earlier column are cleared first.
void TAChart::SetColumn(const TSampleStore& Store, const TAnalogColumn& Column) {
    UnbindMeasureSeries();
    fStore = &Store;
    fColumn = &Column;
    Series->SetSource(std::make_shared<TAnalogColumnSource>(Store, Column));
    fCalc = std::make_unique<TCurrentCalc>(Store.Time.data(), Column, fFrequency);
}

// The calculator is rebuilt over the reloaded samples. The measurement series are cleared because
// their columns may no longer match the row count.
void TAChart::AfterAllDataLoad() {
    UnbindMeasureSeries();
    if (fStore) fCalc = std::make_unique<TCurrentCalc>(fStore->Time.data(), *fColumn, fFrequency);
    Series->Changed();
    // The cursor may stand beyond a series that got shorter.
    if (Cursor->Tag() >= Series->Count()) Cursor->SetTag(0);
}

void TAChart::UnbindMeasureSeries() {
    fMeasure = nullptr;
    for (TFastLineSeries* s : {SCurrent1, SCurrent2, SCurrent3, SCurrent5, SAngle}) s->Clear();
}

// Does nothing before SetColumn. A column whose length differs from the store's row count leaves
// its series empty.
void TAChart::BindMeasureSeries(TMeasureSeries& Values) {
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

// Only harmonics 1, 2, 3 and 5 have series; any other number gives nullptr, which
// SetHarmonicVisible ignores.
TFastLineSeries* TAChart::HarmonicSeries(int Harmonic) const {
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

void TAChart::SetHarmonicVisible(int Harmonic, bool Visible) {
    if (TFastLineSeries* s = HarmonicSeries(Harmonic)) s->SetActive(Visible);
}

// Gives nullopt before SetColumn or for a point outside the series. Otherwise the calculator fills
// Angle.
std::optional<TCurrentValues> TAChart::CalcCurrentValues(int Point, double& Angle) const {
    if (!fCalc || Point < 0 || Point >= Series->Count()) return std::nullopt;
    return fCalc->CalcCurrentValues(static_cast<std::size_t>(Point), Angle);
}

TCursorMeasure TAChart::MeasureAt(int Point) const {
    TCursorMeasure m;
    // NoAngle remains when the calculator gives no angle.
    double angle = NoAngle;
    m.Values = CalcCurrentValues(Point, angle);
    // A computed channel writes its angle into SAngle; a stored value there wins over the direct sums.
    if (Point >= 0 && Point < SAngle->Count() && !SAngle->IsNull(Point))
        m.Angle = SAngle->YValue(Point);
    else if (m.Values)
        m.Angle = angle;
    return m;
}

// Always six lines in fixed order: the sample, the angle, then harmonics 1, 2, 3 and 5. A missing
// value shows "-".
QStringList TAChart::ReadoutLines(int Point) const {
    if (Point < 0 || Point >= Series->Count()) return {};
    const TCursorMeasure measure = MeasureAt(Point);
    const std::optional<TCurrentValues>& v = measure.Values;
    const QString none = QStringLiteral("-");
    const QString units = UnitsOf(Info);
    const QString unitTail = units.isEmpty() ? QString() : QLatin1Char(' ') + units;
    // The harmonics are read beside each other: their digits count from the largest.
    const double scale = v ? std::max({v->Current1, v->Current2, v->Current3, v->Current5}) : 0.0;
    auto current = [&](double TCurrentValues::*Field) {
        return v ? ReadingToStr((*v).*Field, QStringLiteral("0.00"), QLocale(), scale) + unitTail : none;
    };
    return {QStringLiteral("Y = ") + ReadingToStr(Series->YValue(Point)),
            QStringLiteral("∠ = ") + (measure.Angle ? Fixed2(*measure.Angle) : none),
            QStringLiteral("|Y|1 = ") + current(&TCurrentValues::Current1),
            QStringLiteral("|Y|2 = ") + current(&TCurrentValues::Current2),
            QStringLiteral("|Y|3 = ") + current(&TCurrentValues::Current3),
            QStringLiteral("|Y|5 = ") + current(&TCurrentValues::Current5)};
}

// An out-of-range point is ignored, leaving the cursor and readout as they were. The tag keeps the
// point index for AfterAllDataLoad.
void TAChart::SetCursor(int ArPoint) {
    if (ArPoint < 0 || ArPoint >= Series->Count()) return;
    Cursor->SetValue(Series->XValue(ArPoint));
    Cursor->SetTag(ArPoint);
    QString text;
    for (const QString& line : ReadoutLines(ArPoint)) text += line + LineEnd;
    Anotation->SetText(text);
    // The layout stays while the new values fit it, so the lines do not jump as the cursor moves.
    if (!ReadoutFits()) chtResize();
}

// Repeats LayoutReadout's tests for the current layout. A margin readout (transparent) must fit
// its box width; an overlay must end inside the chart.
bool TAChart::ReadoutFits() const {
    const QStringList lines = Anotation->Lines();
    const int rows = (static_cast<int>(lines.size()) + Anotation->Columns() - 1) / Anotation->Columns();
    if (Anotation->Top() + 2 + rows * Anotation->LineSpacing() > fChart->Height() - 1) return false;
    const int width = ColumnsWidth(QFontMetrics(Anotation->Font()), lines, Anotation->Columns()) + 8;
    return Anotation->Transparent() ? width <= Anotation->Width()
                                    : Anotation->Left() + width < fChart->Width();
}

// The negated comparison also catches NaN bounds.
void TAChart::GetYMinMax(double& Min, double& Max) const {
    Min = Series->MinYValue();
    Max = Series->MaxYValue();
    // Only missing values (extended reading): as a series without points.
    if (!(Min <= Max)) Min = Max = 0;
}

// The order keeps the minimum from passing the maximum midway. From 0..10 to 20..30, the maximum
// becomes 30 before the minimum becomes 20.
void TAChart::SetYMinMax(double Min, double Max) {
    TChartAxis* axis = fChart->LeftAxis();
    if (axis->Maximum() >= Min) {
        axis->SetMinimum(Min);
        axis->SetMaximum(Max);
    } else {
        axis->SetMaximum(Max);
        axis->SetMinimum(Min);
    }
}

// Only the value axis is checked, and scrolling is refused when the scroll bar reports no limits
// beyond the request.
void TAChart::chtAllowScroll(TChartAxis* Axis, double& AMin, double& AMax, bool& AllowScroll) {
    if (Axis != fChart->LeftAxis()) return;
    double lo = 0, hi = 0;
    if (!AxScrolBar->GetAxisLimits(Axis, lo, hi)) return;
    // 10 is the axis' pixel offset, taken here as a margin in values.
    if (lo - 10 > AMin || hi + 10 < AMax) AllowScroll = false;
}

void TAChart::chtResize() {
    const int height = fChart->Height();
    // A chart not yet laid out has no height to fit.
    if (height <= 0) return;
    const TReadoutLayout l =
        LayoutReadout(height, MarginLeft - ReadoutRight, Anotation->Lines(), fChart->LabelFont());
    AnatationCaption->SetTop(l.CaptionTop);
    AnatationCaption->SetHeight(l.CaptionHeight);
    AnatationCaption->SetFontHeight(l.CaptionFont);
    Anotation->SetTop(l.Top);
    Anotation->SetFontHeight(l.Font);
    Anotation->SetLineSpacing(l.LineSpacing);
    Anotation->SetColumns(l.Columns);
    // The box reaches the chart's bottom less 1 px, and is at least 1 px high.
    Anotation->SetHeight(std::max(1, height - l.Top - 1));
    Anotation->SetWidth(l.Overlay ? l.Width : MarginLeft - ReadoutLeft - ReadoutRight);
    // A margin readout is transparent; an overlay gets its own background over the plot.
    Anotation->SetTransparent(!l.Overlay);
}
