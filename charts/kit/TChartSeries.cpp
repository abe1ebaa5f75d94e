/*
 * Implements the chart series: a base class that reads points through a shared source, maps them
 * through its axes and caches their extremes, plus line, area, point, arrow and shape series that
 * draw them. Points enter through AddXY or SetSource. Each change calls Changed, which drops the
 * cached extremes and the min/max pyramid and then calls Repaint. Repaint only marks a pending
 * repaint between BeginUpdate and EndUpdate, and otherwise tells the parent chart. The chart calls
 * Draw with a plot rectangle. Each Draw first checks CanDraw, usually narrows the work to
 * VisibleRange, and then maps values to pixels through the axes' TAxisMap.
 */
#include "TChartSeries.h"

#include "TCustomChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Seeds for the min/max scans: the first finite value always replaces them, and if none does they
// survive into UpdateStats' final check.
constexpr double Inf = std::numeric_limits<double>::infinity();
// A pyramid pays off once a column scan would read more than a few blocks.
constexpr int PyramidThreshold = 4096;

// Scales the existing alpha by the remaining opacity. Alpha 1.0 with Percent 25 gives 0.75, and
// Percent is clamped, so 150 gives 0.
QColor WithTransparency(QColor Color, int Percent) {
    Color.setAlphaF(Color.alphaF() * (100 - std::clamp(Percent, 0, 100)) / 100.0);
    return Color;
}

// Color seen through Percent of transparency over an opaque Background, as one opaque colour.
QColor MixedOver(const QColor& Color, int Percent, const QColor& Background) {
    // k is the effective opacity, the colour's own alpha times the part left after Percent. Each
    // channel is blended linearly and the result is fully opaque. Red (1,0,0) at 50 over white
    // gives k = 0.5 and the colour (1, 0.5, 0.5).
    const double k = Color.alphaF() * (100 - std::clamp(Percent, 0, 100)) / 100.0;
    auto mix = [k](double c, double b) { return c * k + b * (1 - k); };
    return QColor::fromRgbF(static_cast<float>(mix(Color.redF(), Background.redF())),
                            static_cast<float>(mix(Color.greenF(), Background.greenF())),
                            static_cast<float>(mix(Color.blueF(), Background.blueF())));
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
TChartSeries::TChartSeries(QObject* Owner)
    : QObject(Owner), fMemory(std::make_shared<TMemorySeriesSource>()), fSource(fMemory) {
}

// Tells the chart to forget this series, so the chart holds no pointer to a destroyed object;
// fChart is null when the chart went first.
TChartSeries::~TChartSeries() {
    if (fChart) fChart->DetachSeries(this);
}

// fChart is not assigned here; only the chart's AddSeries and RemoveSeries are called. The early
// return keeps a series from being removed and re-added to the same chart.
void TChartSeries::SetParentChart(TCustomChart* Chart) {
    if (Chart == fChart) return;
    if (fChart) fChart->RemoveSeries(this);
    if (Chart) Chart->AddSeries(this);
}

void TChartSeries::Repaint() {
    // Inside BeginUpdate/EndUpdate only the request is remembered; the outermost EndUpdate replays
    // it once. Without a chart nothing happens.
    if (fUpdateCount > 0) {
        fUpdatePending = true;
        return;
    }
    if (fChart) fChart->SeriesChanged();
}

// Both caches are rebuilt lazily from the current source on the next query. Call this after an
// external source changes its data, or stale extremes stay in use.
void TChartSeries::Changed() {
    fPyramid.Clear();
    fStatsValid = false;
    Repaint();
}

int TChartSeries::AddXY(double X, double Y) {
    // With an external source the point is refused with -1 instead of going into the hidden memory
    // store.
    if (HasExternalSource()) return -1;
    const int i = fMemory->Add(X, Y, false);
    Changed();
    return i;
}

int TChartSeries::AddNullXY(double X, double Y) {
    if (HasExternalSource()) return -1;
    const int i = fMemory->Add(X, Y, true);
    Changed();
    return i;
}

void TChartSeries::Clear() {
    fMemory->Clear();
    // Clearing also drops an external source and returns to the memory store.
    fSource = fMemory;
    Changed();
}

void TChartSeries::Reserve(int Count) {
    // Has no effect while an external source is set.
    if (!HasExternalSource()) fMemory->Reserve(Count);
}

double TChartSeries::XValue(int Index) const {
    // Out-of-range indexes read as 0, and as not-null in IsNull, rather than reaching the source.
    if (Index < 0 || Index >= Count()) return 0;
    return fSource->X(Index);
}

double TChartSeries::YValue(int Index) const {
    if (Index < 0 || Index >= Count()) return 0;
    return fSource->Y(Index);
}

bool TChartSeries::IsNull(int Index) const {
    if (Index < 0 || Index >= Count()) return false;
    return fSource->IsNull(Index);
}

void TChartSeries::SetXValue(int Index, double Value) {
    if (Index < 0 || Index >= Count()) return;
    // Changed runs only when SetX returns true, so a write the source ignores drops no caches and
    // causes no repaint.
    if (fSource->SetX(Index, Value)) Changed();
}

void TChartSeries::SetYValue(int Index, double Value) {
    if (Index < 0 || Index >= Count()) return;
    if (fSource->SetY(Index, Value)) Changed();
}

void TChartSeries::UpdateStats() const {
    // The flag is set before computing, and the early returns below leave valid results behind.
    if (fStatsValid) return;
    fStatsValid = true;
    const int n = Count();
    if (n == 0) {
        fMinX = fMaxX = fMinY = fMaxY = 0;
        return;
    }
    double mnx = Inf, mxx = -Inf, mny = Inf, mxy = -Inf;
    const TSeriesSource& s = *fSource;
    // For sorted X the extremes are the first and last values, with no scan.
    if (s.XSorted()) {
        mnx = s.X(0);
        mxx = s.X(n - 1);
    }
    // std::min and std::max keep the current value when compared with NaN, so NaN values never
    // become an extreme.
    for (int i = 0; i < n; ++i) {
        const double y = s.Y(i);
        mny = std::min(mny, y);
        mxy = std::max(mxy, y);
    }
    if (!s.XSorted()) {
        for (int i = 0; i < n; ++i) {
            const double x = s.X(i);
            mnx = std::min(mnx, x);
            mxx = std::max(mxx, x);
        }
    }
    // If nothing replaced the seeds, for example when every Y is NaN, mny stays +Inf and mxy stays
    // -Inf, and both ends become 0 rather than infinities.
    fMinX = mnx <= mxx ? mnx : 0;
    fMaxX = mnx <= mxx ? mxx : 0;
    fMinY = mny <= mxy ? mny : 0;
    fMaxY = mny <= mxy ? mxy : 0;
}

double TChartSeries::MinXValue() const {
    UpdateStats();
    return fMinX;
}

double TChartSeries::MaxXValue() const {
    UpdateStats();
    return fMaxX;
}

double TChartSeries::MinYValue() const {
    UpdateStats();
    return fMinY;
}

double TChartSeries::MaxYValue() const {
    UpdateStats();
    return fMaxY;
}

TChartAxis* TChartSeries::GetHorizAxis() const {
    // fHorizAxis is a QPointer, so a destroyed custom axis reads as null and the chart's bottom
    // axis takes over.
    if (fHorizAxis) return fHorizAxis;
    return fChart ? fChart->BottomAxis() : nullptr;
}

TChartAxis* TChartSeries::GetVertAxis() const {
    if (fVertAxis) return fVertAxis;
    return fChart ? fChart->LeftAxis() : nullptr;
}

double TChartSeries::XScreenToValue(int Pixel) const {
    const TChartAxis* a = GetHorizAxis();
    // Gives 0 when neither a custom axis nor a chart axis exists.
    return a ? a->CalcPosPoint(Pixel) : 0;
}

double TChartSeries::YScreenToValue(int Pixel) const {
    const TChartAxis* a = GetVertAxis();
    return a ? a->CalcPosPoint(Pixel) : 0;
}

int TChartSeries::CalcXPos(int Index) const {
    const TChartAxis* a = GetHorizAxis();
    return a ? a->CalcPosValue(XValue(Index)) : 0;
}

int TChartSeries::CalcYPos(int Index) const {
    const TChartAxis* a = GetVertAxis();
    return a ? a->CalcPosValue(YValue(Index)) : 0;
}

void TChartSeries::SetCustomHorizAxis(TChartAxis* Axis) {
    fHorizAxis = Axis;
    Repaint();
}

void TChartSeries::SetCustomVertAxis(TChartAxis* Axis) {
    fVertAxis = Axis;
    Repaint();
}

void TChartSeries::SetSeriesColor(const QColor& Color) {
    fColor = Color;
    Repaint();
}

void TChartSeries::SetPenWidth(int Width) {
    // Negative widths become 0, which Qt draws as a one-pixel cosmetic pen.
    fPenWidth = std::max(0, Width);
    Repaint();
}

void TChartSeries::SetPenStyle(Qt::PenStyle Style) {
    fPenStyle = Style;
    Repaint();
}

void TChartSeries::SetActive(bool Value) {
    fActive = Value;
    Repaint();
}

void TChartSeries::BeginUpdate() {
    // Calls nest; only the EndUpdate that brings the count back to 0 can repaint.
    ++fUpdateCount;
}

void TChartSeries::EndUpdate() {
    // An unmatched EndUpdate is ignored, so the counter never goes below zero.
    if (fUpdateCount == 0) return;
    if (--fUpdateCount == 0 && fUpdatePending) {
        fUpdatePending = false;
        Repaint();
    }
}

void TChartSeries::SetSource(std::shared_ptr<TSeriesSource> Source) {
    // A null source switches back to the memory store with the points it already held; nothing is
    // cleared.
    fSource = Source ? std::move(Source) : std::static_pointer_cast<TSeriesSource>(fMemory);
    Changed();
}

// Binary search on ascending X. mid is computed as From + half the width so that From + To cannot
// overflow. With X = {1, 2, 2, 3} and Value 2 it returns 1.
int TChartSeries::LowerBoundX(double Value, int From, int To) const {
    const TSeriesSource& s = *fSource;
    while (From < To) {
        const int mid = From + (To - From) / 2;
        if (s.X(mid) < Value)
            From = mid + 1;
        else
            To = mid;
    }
    return From;
}

int TChartSeries::UpperBoundX(double Value, int From, int To) const {
    const TSeriesSource& s = *fSource;
    while (From < To) {
        const int mid = From + (To - From) / 2;
        // Equal values move From to the right, so with X = {1, 2, 2, 3} and Value 2 the result is
        // 3, one past the last equal X.
        if (!(Value < s.X(mid)))
            From = mid + 1;
        else
            To = mid;
    }
    return From;
}

// Unsorted X gives the whole index range.
bool TChartSeries::VisibleRange(const QRect& Plot, int& First, int& Last) const {
    const int n = Count();
    const TChartAxis* h = GetHorizAxis();
    if (n == 0 || !h) return false;
    if (!fSource->XSorted()) {
        First = 0;
        Last = n - 1;
        return true;
    }
    // Pixels one beyond each plot edge are turned into values, so points on the edge pixels count.
    // The swap handles an axis whose values fall from left to right.
    double a = h->CalcPosPointF(Plot.left() - 1), b = h->CalcPosPointF(Plot.right() + 1);
    if (a > b) std::swap(a, b);
    // The upper search starts at lo, because hi can never be smaller. First steps back one index,
    // and hi is already the first point past b; both neighbours are kept so lines reach the edges.
    // With X = 0..9 and a plot covering 2.5..5.5, lo = 3 and hi = 6, so First = 2 and Last = 6.
    const int lo = LowerBoundX(a, 0, n);
    const int hi = UpperBoundX(b, lo, n);
    First = std::max(0, lo - 1);
    Last = std::min(n - 1, hi);
    // With sorted X this is true for any non-empty series: when every point lies left of the plot,
    // lo = hi = n and the range is just the last point.
    return First <= Last;
}

bool TChartSeries::RangeMinMaxY(int From, int To, double& Min, double& Max) const {
    // The pyramid is built on the first query once the count reaches 4096. Changed clears it, so
    // the next query after a data change builds it again.
    if (Count() >= PyramidThreshold && !fPyramid.Built()) fPyramid.Build(*fSource);
    return fPyramid.Query(*fSource, From, To, Min, Max);
}

QPen TChartSeries::MakePen() const {
    // A square cap draws both end pixels of a one-pixel segment; a column whose extremes coincide is a dot.
    QPen pen(fColor, fPenWidth, fPenStyle);
    // The pen carries the series colour, width and style.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

bool TChartSeries::CanDraw() const {
    // Draw methods rely on this check to dereference both axes without further tests.
    return fActive && Count() > 0 && GetHorizAxis() && GetVertAxis();
}

// ---------------------------------------------------------------------------------------------------------
TFastLineSeries::TFastLineSeries(QObject* Owner) : TChartSeries(Owner) {
}

bool TFastLineSeries::Decimates(int First, int Last, const QRect& Plot) const {
    // Only sorted X is decimated, and only when the points outnumber the pixel columns; a
    // zero-width plot counts as 1. Drawing 5000 points on 800 pixels decimates, while 500 points
    // are drawn plainly.
    return Source().XSorted() && Last - First + 1 > std::max(1, Plot.width());
}

std::vector<TLineColumn> TFastLineSeries::CalcColumns(int First, int Last) const {
    std::vector<TLineColumn> columns;
    const TChartAxis* h = GetHorizAxis();
    // An invalid or empty range, or a missing axis, gives no columns.
    if (!h || First < 0 || Last >= Count() || First > Last) return columns;
    const TAxisMap hx = h->Map();
    const TSeriesSource& s = Source();
    int j = First;
    // Each pass takes the run of consecutive indexes that share one pixel, at a cost of one binary
    // search per column. With pixels 10, 10, 10, 11 starting at j = 0, lo ends at 3, so the column
    // is 0..2 and the next one starts at 3.
    while (j <= Last) {
        TLineColumn c;
        c.X = hx.Pos(s.X(j));
        // The column ends at the first point whose pixel is further right; pixels never decrease with X.
        int lo = j + 1, hi = Last + 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (hx.Pos(s.X(mid)) > c.X)
                hi = mid;
            else
                lo = mid + 1;
        }
        c.First = j;
        c.Last = lo - 1;
        // The range is half-open, hence Last + 1. DrawDecimated skips columns whose HasValue is
        // false.
        c.HasValue = RangeMinMaxY(c.First, c.Last + 1, c.MinY, c.MaxY);
        // FirstY and LastY are the Y values at the column's ends and are used to draw the joins
        // between columns.
        c.FirstY = s.Y(c.First);
        c.LastY = s.Y(c.Last);
        // The first column never joins. The others join only when their first point and the
        // previous column's last point are both non-gaps.
        c.JoinPrev = j > First && !s.IsNull(j) && !s.IsNull(j - 1);
        columns.push_back(c);
        j = lo;
    }
    return columns;
}

void TFastLineSeries::Draw(QPainter& Painter, const QRect& Plot) {
    if (!CanDraw()) return;
    int first = 0, last = -1;
    if (!VisibleRange(Plot, first, last)) return;
    // Antialiasing is turned off for every line drawn here, plain or decimated.
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setPen(MakePen());
    if (Decimates(first, last, Plot))
        DrawDecimated(Painter, first, last);
    else
        DrawPlain(Painter, first, last);
}

void TFastLineSeries::DrawPlain(QPainter& Painter, int First, int Last) {
    const TAxisMap hx = GetHorizAxis()->Map(), vy = GetVertAxis()->Map();
    const TSeriesSource& s = Source();
    QPolygon run;
    // A run of one point is drawn as a dot, so an isolated point between gaps stays visible.
    auto flush = [&] {
        if (run.size() == 1)
            Painter.drawPoint(run[0]);
        else if (run.size() > 1)
            Painter.drawPolyline(run);
        run.clear();
    };
    for (int i = First; i <= Last; ++i) {
        // A gap ends the current polyline, so no segment crosses it.
        if (s.IsNull(i)) {
            flush();
            continue;
        }
        const QPoint p(hx.Pos(s.X(i)), vy.Pos(s.Y(i)));
        // Consecutive points on the same pixel are sent once, which keeps dense stretches short.
        if (run.isEmpty() || run.back() != p) run.append(p);
    }
    flush();
}

void TFastLineSeries::DrawDecimated(QPainter& Painter, int First, int Last) {
    const TAxisMap vy = GetVertAxis()->Map();
    const std::vector<TLineColumn> columns = CalcColumns(First, Last);
    QList<QLine> lines;
    // Each column adds at most two lines: the join and its vertical segment.
    lines.reserve(static_cast<qsizetype>(columns.size()) * 2);
    QPoint prevEnd;
    bool prevValid = false;
    for (const TLineColumn& c : columns) {
        // A column without a value also cancels the next join, so no connector spans the gap.
        if (!c.HasValue) {
            prevValid = false;
            continue;
        }
        if (c.JoinPrev && prevValid) lines.append(QLine(prevEnd, QPoint(c.X, vy.Pos(c.FirstY))));
        // From the highest to the lowest point. When the two coincide the line has zero length,
        // and the square cap from MakePen turns it into a dot.
        lines.append(QLine(c.X, vy.Pos(c.MaxY), c.X, vy.Pos(c.MinY)));
        prevEnd = QPoint(c.X, vy.Pos(c.LastY));
        prevValid = true;
    }
    // All segments go to the painter in a single call.
    Painter.drawLines(lines);
}

// ---------------------------------------------------------------------------------------------------------
TLineSeries::TLineSeries(QObject* Owner) : TFastLineSeries(Owner) {
}

void TLineSeries::SetPointerVisible(bool Value) {
    fPointerVisible = Value;
    Repaint();
}

void TLineSeries::SetPointerSize(int Pixels) {
    // Sizes below 1 become 1.
    fPointerSize = std::max(1, Pixels);
    Repaint();
}

void TLineSeries::Draw(QPainter& Painter, const QRect& Plot) {
    // The line is drawn first, so the markers lie on top of it.
    TFastLineSeries::Draw(Painter, Plot);
    if (!fPointerVisible || !CanDraw()) return;
    int first = 0, last = -1;
    // Markers only make sense while they do not merge into a solid band.
    if (!VisibleRange(Plot, first, last) || last - first + 1 > std::max(1, Plot.width() / 2)) return;
    // Reached only when at most half as many points as pixel columns are visible, for example 400
    // points on an 800-pixel plot.
    const TAxisMap hx = GetHorizAxis()->Map(), vy = GetVertAxis()->Map();
    Painter.setPen(QPen(SeriesColor().darker(130), 1));
    Painter.setBrush(SeriesColor());
    for (int i = first; i <= last; ++i) {
        if (IsNull(i)) continue;
        const QPoint p(hx.Pos(XValue(i)), vy.Pos(YValue(i)));
        // A square of side 2 × PointerSize centred on the point.
        Painter.drawRect(p.x() - fPointerSize, p.y() - fPointerSize, 2 * fPointerSize, 2 * fPointerSize);
    }
    // The fill is reset so later drawing on this painter is not filled with the series colour.
    Painter.setBrush(Qt::NoBrush);
}

// ---------------------------------------------------------------------------------------------------------
TAreaSeries::TAreaSeries(QObject* Owner) : TChartSeries(Owner) {
    // The default fill colour is gray rather than the base class's red.
    SetSeriesColor(Qt::gray);
}

void TAreaSeries::SetStairs(bool Value) {
    fStairs = Value;
    Repaint();
}

void TAreaSeries::SetUseOrigin(bool Value) {
    fUseOrigin = Value;
    Repaint();
}

void TAreaSeries::SetOrigin(double Value) {
    fOrigin = Value;
    Repaint();
}

void TAreaSeries::SetLineColor(const QColor& Color) {
    fLineColor = Color;
    Repaint();
}

void TAreaSeries::Draw(QPainter& Painter, const QRect& Plot) {
    if (!CanDraw()) return;
    int first = 0, last = -1;
    if (!VisibleRange(Plot, first, last)) return;
    // The sign of the vertical map's Scale picks which plot edge serves as the baseline, one pixel
    // outside it so the fill also covers the edge row.
    const TAxisMap hx = GetHorizAxis()->Map(), vy = GetVertAxis()->Map();
    // Without an origin the area reaches the plot's bottom edge, so levels below the axis show nothing.
    const int base = fUseOrigin ? vy.Pos(fOrigin) : (vy.Scale <= 0 ? Plot.bottom() + 1 : Plot.top() - 1);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    QPolygon run;
    auto flush = [&] {
        // The run is closed by dropping to the baseline under its last and its first point. A run
        // of a single point encloses no area and draws nothing.
        if (run.size() > 1) {
            QPolygon poly = run;
            poly.append(QPoint(run.back().x(), base));
            poly.append(QPoint(run.front().x(), base));
            Painter.setPen(Qt::NoPen);
            Painter.setBrush(SeriesColor());
            Painter.drawPolygon(poly);
            Painter.setBrush(Qt::NoBrush);
            // The outline is drawn on the points only, not along the baseline, with a width of at
            // least 1.
            if (fLineColor.isValid()) {
                Painter.setPen(QPen(fLineColor, std::max(1, PenWidth())));
                Painter.drawPolyline(run);
            }
        }
        run.clear();
    };
    for (int i = first; i <= last; ++i) {
        // A gap closes the current area, so the fill breaks there like a line does.
        if (IsNull(i)) {
            flush();
            continue;
        }
        const QPoint p(hx.Pos(XValue(i)), vy.Pos(YValue(i)));
        // Adds a corner at the new X with the previous level. (10,50) followed by (20,30) becomes
        // (10,50), (20,50), (20,30).
        if (fStairs && !run.isEmpty()) run.append(QPoint(p.x(), run.back().y()));
        run.append(p);
    }
    flush();
}

// ---------------------------------------------------------------------------------------------------------
TPointSeries::TPointSeries(QObject* Owner) : TChartSeries(Owner) {
}

int TPointSeries::AddXY(double X, double Y, const QColor& Color) {
    // With an external source the base call returns -1 and no colour is stored.
    const int i = TChartSeries::AddXY(X, Y);
    if (i >= 0) SetPointColor(i, Color);
    return i;
}

QColor TPointSeries::PointColor(int Index) const {
    // fColors can be shorter than Count. Missing and invalid entries fall back to the series
    // colour.
    if (Index >= 0 && static_cast<size_t>(Index) < fColors.size() &&
        fColors[static_cast<size_t>(Index)].isValid())
        return fColors[static_cast<size_t>(Index)];
    return SeriesColor();
}

void TPointSeries::SetPointColor(int Index, const QColor& Color) {
    if (Index < 0 || Index >= Count()) return;
    // Growing the vector fills the skipped indexes with default-constructed, invalid QColors, and
    // those read as the series colour.
    if (fColors.size() <= static_cast<size_t>(Index)) fColors.resize(static_cast<size_t>(Index) + 1);
    fColors[static_cast<size_t>(Index)] = Color;
    Repaint();
}

void TPointSeries::SetPointerSize(int Pixels) {
    fPointerSize = std::max(1, Pixels);
    Repaint();
}

void TPointSeries::SetPointerStyle(TPointerStyle Style) {
    fStyle = Style;
    Repaint();
}

void TPointSeries::SetPointerPenVisible(bool Value) {
    fPointerPen = Value;
    Repaint();
}

void TPointSeries::Reserve(int Count) {
    // Non-positive counts are ignored, and so is a series with an external source.
    if (Count <= 0 || HasExternalSource()) return;
    fColors.reserve(static_cast<size_t>(Count));
    TChartSeries::Reserve(Count);
}

void TPointSeries::Clear() {
    fColors.clear();
    TChartSeries::Clear();
}

void TPointSeries::DrawDots(QPainter& Painter, const QRect& Plot, int First, int Last) {
    const TAxisMap hx = GetHorizAxis()->Map(), vy = GetVertAxis()->Map();
    const TSeriesSource& s = Source();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    // Consecutive points of one colour go to the painter in one call.
    QPolygon run;
    QColor runColor;
    auto flush = [&] {
        if (run.isEmpty()) return;
        Painter.setPen(QPen(runColor, 1));
        Painter.drawPoints(run);
        run.clear();
    };
    for (int i = First; i <= Last; ++i) {
        if (s.IsNull(i)) continue;
        const double x = s.X(i), y = s.Y(i);
        // Non-finite values are dropped before they are mapped to pixels.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const QPoint p(hx.Pos(x), vy.Pos(y));
        // Only points inside the plot are kept; a dot has no extent that could reach in from
        // outside.
        if (!Plot.contains(p)) continue;
        const QColor c = PointColor(i);
        // A change of colour flushes the batch. Alternating colours, such as red, blue, red,
        // therefore cost one drawPoints call per point.
        if (c != runColor) {
            flush();
            runColor = c;
        }
        run.append(p);
    }
    flush();
}

void TPointSeries::Draw(QPainter& Painter, const QRect& Plot) {
    if (!CanDraw()) return;
    int first = 0, last = -1;
    if (!VisibleRange(Plot, first, last)) return;
    // Dots take the batched path and skip the per-marker pen and brush set-up below.
    if (fStyle == TPointerStyle::Dot) return DrawDots(Painter, Plot, first, last);
    const TAxisMap hx = GetHorizAxis()->Map(), vy = GetVertAxis()->Map();
    // Smoothing follows the chart's AntiAlias setting.
    const bool aa = ParentChart() && ParentChart()->AntiAlias();
    Painter.setRenderHint(QPainter::Antialiasing, aa);
    const int r = fPointerSize;
    for (int i = first; i <= last; ++i) {
        if (IsNull(i)) continue;
        const QPoint p(hx.Pos(XValue(i)), vy.Pos(YValue(i)));
        // The plot is enlarged by the marker radius, so a marker whose centre lies just outside
        // can still show its edge.
        if (!Plot.adjusted(-r, -r, r, r).contains(p)) continue;
        const QColor c = PointColor(i);
        if (fPointerPen)
            Painter.setPen(QPen(c.darker(140), 1));
        else
            Painter.setPen(Qt::NoPen);
        Painter.setBrush(c);
        switch (fStyle) {
        case TPointerStyle::Circle:
            Painter.drawEllipse(p, r, r);
            break;
        case TPointerStyle::Rectangle:
            Painter.drawRect(p.x() - r, p.y() - r, 2 * r, 2 * r);
            break;
        case TPointerStyle::Cross:
            // The cross replaces the outline pen with a plain one-pixel pen in the point's colour,
            // whatever PointerPenVisible says.
            Painter.setPen(QPen(c, 1));
            Painter.drawLine(p.x() - r, p.y(), p.x() + r, p.y());
            Painter.drawLine(p.x(), p.y() - r, p.x(), p.y() + r);
            break;
        case TPointerStyle::Dot:
            break;
        }
    }
    Painter.setBrush(Qt::NoBrush);
}

// ---------------------------------------------------------------------------------------------------------
TArrowSeries::TArrowSeries(QObject* Owner) : TChartSeries(Owner) {
}

int TArrowSeries::AddArrow(double X0, double Y0, double X1, double Y1, const QString& Label,
                           const QColor& Color) {
    // The start point goes into the base storage. A refusal caused by an external source returns
    // -1 before anything else is stored.
    const int i = AddXY(X0, Y0);
    if (i < 0) return i;
    // The parallel vectors are resized to index + 1, so entry i always belongs to point i.
    const auto n = static_cast<size_t>(i) + 1;
    fEndX.resize(n, 0);
    fEndY.resize(n, 0);
    fLabels.resize(n);
    fColors.resize(n);
    fEndX.back() = X1;
    fEndY.back() = Y1;
    fLabels.back() = Label;
    fColors.back() = Color;
    // A second Changed follows once the end point, label and colour are stored.
    Changed();
    return i;
}

double TArrowSeries::EndXValue(int Index) const {
    // Indexes without a stored end fall back to the start point, which gives a zero-length arrow
    // that Draw skips.
    return (Index >= 0 && static_cast<size_t>(Index) < fEndX.size()) ? fEndX[static_cast<size_t>(Index)]
                                                                     : XValue(Index);
}

double TArrowSeries::EndYValue(int Index) const {
    return (Index >= 0 && static_cast<size_t>(Index) < fEndY.size()) ? fEndY[static_cast<size_t>(Index)]
                                                                     : YValue(Index);
}

QString TArrowSeries::Label(int Index) const {
    return (Index >= 0 && static_cast<size_t>(Index) < fLabels.size()) ? fLabels[static_cast<size_t>(Index)]
                                                                       : QString();
}

QColor TArrowSeries::ArrowColor(int Index) const {
    if (Index >= 0 && static_cast<size_t>(Index) < fColors.size() &&
        fColors[static_cast<size_t>(Index)].isValid())
        return fColors[static_cast<size_t>(Index)];
    return SeriesColor();
}

void TArrowSeries::SetArrowSize(int Width, int Height) {
    fArrowWidth = std::max(0, Width);
    fArrowHeight = std::max(0, Height);
    Repaint();
}

void TArrowSeries::SetTransparency(int Percent) {
    fTransparency = std::clamp(Percent, 0, 100);
    Repaint();
}

void TArrowSeries::SetShowLabels(bool Value) {
    fShowLabels = Value;
    Repaint();
}

void TArrowSeries::Clear() {
    fEndX.clear();
    fEndY.clear();
    fLabels.clear();
    fColors.clear();
    TChartSeries::Clear();
}

double TArrowSeries::MinXValue() const {
    // The end points are included, so the range covers the arrow heads as well as the starts.
    double v = TChartSeries::MinXValue();
    for (double x : fEndX) v = std::min(v, x);
    return v;
}

double TArrowSeries::MaxXValue() const {
    double v = TChartSeries::MaxXValue();
    for (double x : fEndX) v = std::max(v, x);
    return v;
}

double TArrowSeries::MinYValue() const {
    double v = TChartSeries::MinYValue();
    for (double y : fEndY) v = std::min(v, y);
    return v;
}

double TArrowSeries::MaxYValue() const {
    double v = TChartSeries::MaxYValue();
    for (double y : fEndY) v = std::max(v, y);
    return v;
}

void TArrowSeries::Draw(QPainter& Painter, const QRect& Plot) {
    if (!CanDraw()) return;
    const TAxisMap hx = GetHorizAxis()->Map(), vy = GetVertAxis()->Map();
    Painter.setRenderHint(QPainter::Antialiasing, ParentChart() && ParentChart()->AntiAlias());
    const QColor plotColor = ParentChart() ? ParentChart()->PlotColor() : QColor(Qt::white);
    // Every point is visited rather than only VisibleRange, because an arrow whose start lies
    // outside the plot can still end inside it.
    for (int i = 0; i < Count(); ++i) {
        if (IsNull(i)) continue;
        const QPointF a(hx.Pos(XValue(i)), vy.Pos(YValue(i)));
        const QPointF b(hx.Pos(EndXValue(i)), vy.Pos(EndYValue(i)));
        // The colour is blended with the plot colour and drawn opaque, as Transparency describes.
        const QColor c = MixedOver(ArrowColor(i), fTransparency, plotColor);
        const double len = QLineF(a, b).length();
        // Arrows shorter than half a pixel are skipped, which also keeps the division below away
        // from a near-zero length.
        if (len < 0.5) continue;
        // The head is no longer than the arrow. With a length of 8 and ArrowHeight 12, head = 8,
        // base falls on the start and the shaft has zero length.
        const double head = std::min<double>(fArrowHeight, len);
        const QPointF dir = (b - a) / len;
        const QPointF normal(-dir.y(), dir.x());
        const QPointF base = b - dir * head;
        // Half of ArrowWidth on each side of the shaft: width 6 puts each wing 3 px from the base.
        const QPointF wing = normal * (fArrowWidth / 2.0);
        // The shaft stops where the head begins, so a translucent arrow shows no darker overlap. A one-pixel
        // shaft is cosmetic: the fast line rasteriser draws it.
        QPen pen(c, std::max(1, PenWidth()));
        pen.setCosmetic(PenWidth() <= 1);
        // The flat cap ends the shaft exactly at the base of the head.
        pen.setCapStyle(Qt::FlatCap);
        Painter.setPen(pen);
        Painter.drawLine(a, base);
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(c);
        // An ArrowHeight of 0 draws a shaft without a head.
        if (head > 0) Painter.drawPolygon(QPolygonF{b, base + wing, base - wing});
        Painter.setBrush(Qt::NoBrush);
        if (fShowLabels && !Label(i).isEmpty()) {
            // Beyond the tip along the arrow, then pushed back inside the plot so no label is cut off.
            const QFontMetricsF fm(Painter.font());
            // The label is given two pixels more than its text width.
            const QSizeF size(fm.horizontalAdvance(Label(i)) + 2, fm.height());
            // The centre lies beyond the tip by half the label width plus 4 px, so the text starts
            // just past the head.
            const QPointF centre = b + dir * (size.width() / 2 + 4);
            QRectF box(centre - QPointF(size.width() / 2, size.height() / 2), size);
            // The outer max keeps the clamp valid when the box is wider than the plot, and the box
            // is then pinned to the left edge. On a plot spanning 0..399, a 50-pixel box at left
            // 380 moves to 349.
            box.moveLeft(std::clamp(box.left(), double(Plot.left()),
                                    std::max(double(Plot.left()), Plot.right() - box.width())));
            box.moveTop(std::clamp(box.top(), double(Plot.top()),
                                   std::max(double(Plot.top()), Plot.bottom() - box.height())));
            // The label uses the arrow colour without the transparency mix.
            Painter.setPen(ArrowColor(i));
            Painter.drawText(box, Qt::AlignCenter, Label(i));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
TChartShape::TChartShape(QObject* Owner) : TChartSeries(Owner) {
    // The default is a black outline around an empty box at the origin.
    SetSeriesColor(Qt::black);
    SetBounds(0, 0, 0, 0);
}

void TChartShape::SetStyle(TChartShapeStyle Style) {
    fStyle = Style;
    Repaint();
}

void TChartShape::SetBounds(double X0, double Y0, double X1, double Y1) {
    // Clear and the two additions are batched, so SetBounds repaints only once. Clear also drops
    // any external source.
    BeginUpdate();
    Clear();
    AddXY(X0, Y0);
    AddXY(X1, Y1);
    EndUpdate();
}

double TChartShape::X0() const {
    // Corner 0 is point 0 and corner 1 is point 1. Missing points read as 0.
    return XValue(0);
}
double TChartShape::Y0() const {
    return YValue(0);
}
double TChartShape::X1() const {
    return XValue(1);
}
double TChartShape::Y1() const {
    return YValue(1);
}

void TChartShape::SetBrushColor(const QColor& Color) {
    fBrushColor = Color;
    Repaint();
}

void TChartShape::SetTransparency(int Percent) {
    fTransparency = std::clamp(Percent, 0, 100);
    Repaint();
}

void TChartShape::Draw(QPainter& Painter, const QRect& Plot) {
    Q_UNUSED(Plot);
    // A shape needs both corners.
    if (!CanDraw() || Count() < 2) return;
    const TAxisMap hx = GetHorizAxis()->Map(), vy = GetVertAxis()->Map();
    // normalized() lets the corners be given in any order, including on an axis that runs
    // backwards.
    const QRectF box =
        QRectF(QPointF(hx.Pos(X0()), vy.Pos(Y0())), QPointF(hx.Pos(X1()), vy.Pos(Y1()))).normalized();
    // Straight and dotted lines stay crisp and fast; only a circle's outline is smoothed.
    Painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen = MakePen();
    // Thin pens are made cosmetic, so they stay one pixel wide under any painter transform.
    if (PenWidth() <= 1) pen.setCosmetic(true);
    Painter.setPen(pen);
    // The fill gets the transparency; the outline is drawn at full strength.
    const QBrush brush =
        fBrushColor.isValid() ? QBrush(WithTransparency(fBrushColor, fTransparency)) : QBrush();
    Painter.setBrush(brush);
    switch (fStyle) {
    case TChartShapeStyle::Circle:
        // With smoothing on, the fill is drawn first without a pen, then the outline alone is
        // drawn with antialiasing and no brush.
        if (ParentChart() && ParentChart()->AntiAlias()) {
            // The fill's edge is hidden under the outline, so only the outline pays for smoothing.
            Painter.setPen(Qt::NoPen);
            Painter.drawEllipse(box);
            Painter.setRenderHint(QPainter::Antialiasing, true);
            Painter.setPen(pen);
            Painter.setBrush(Qt::NoBrush);
        }
        Painter.drawEllipse(box);
        break;
    case TChartShapeStyle::Rectangle:
        Painter.drawRect(box);
        break;
    case TChartShapeStyle::Cross:
        Painter.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        Painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    case TChartShapeStyle::DiagCross:
        Painter.drawLine(box.topLeft(), box.bottomRight());
        Painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
    // The brush is reset so later drawing on this painter is not filled.
    Painter.setBrush(Qt::NoBrush);
}
