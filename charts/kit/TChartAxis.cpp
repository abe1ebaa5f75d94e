/*
 * Maps values to pixels along one chart axis and keeps its range. The range is either set by hand
 * or taken lazily from the active series on the axis. An axis can be bound to a partner, from
 * which it takes its pixel span, and to a master, from which it takes its range. A binding that
 * would close a loop is refused. Each axis keeps a list of the axes bound to it, so Changed passes
 * every change on to their charts. Map takes a snapshot of the range and the span, which
 * CalcPosValue, CalcPosPointF and the panning code use.
 */
#include "TChartAxis.h"

#include "TCustomChart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Far outside any widget, small enough for int and for the raster engine's fixed-point coordinates.
constexpr double PixelLimit = 100000.0;
} // namespace

int TAxisMap::Pos(double Value) const {
    const double p = PosF(Value);
    // !(p > -PixelLimit) is also true for NaN; p != p then sends NaN to 0, and anything at or
    // below -PixelLimit, -infinity included, to -PixelLimit.
    if (!(p > -PixelLimit)) return p != p ? 0 : -static_cast<int>(PixelLimit);
    if (p > PixelLimit) return static_cast<int>(PixelLimit);
    // Rounds half up: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor(p + 0.5));
}

TChartAxis::TChartAxis(TCustomChart* Chart, bool Horizontal) : fChart(Chart), fHorizontal(Horizontal) {
}

TChartAxis::~TChartAxis() {
    if (fMaster) fMaster->Detach(this);
    // Master and partner both list this axis; when they are one axis, the single Detach removes
    // every entry.
    if (fPartnerAxis && fPartnerAxis != fMaster) fPartnerAxis->Detach(this);
}

void TChartAxis::UpdateAutomatic() const {
    // Recomputed only after SetAutomatic, Assign or InvalidateAutomatic set the dirty flag.
    if (!fAutoDirty) return;
    fAutoDirty = false;
    if (!fChart) return;
    // If no active series with points lies on this axis, mn stays above mx and the previous range
    // is kept.
    double mn = std::numeric_limits<double>::infinity(), mx = -mn;
    for (int i = 0; i < fChart->SeriesCount(); ++i) {
        const TChartSeries* s = fChart->Series(i);
        if (!s->Active() || s->Count() == 0) continue;
        if (fHorizontal && s->GetHorizAxis() == this) {
            mn = std::min(mn, s->MinXValue());
            mx = std::max(mx, s->MaxXValue());
        } else if (!fHorizontal && s->GetVertAxis() == this) {
            mn = std::min(mn, s->MinYValue());
            mx = std::max(mx, s->MaxYValue());
        }
    }
    if (mn <= mx) {
        fMinimum = mn;
        fMaximum = mx;
    }
}

double TChartAxis::Minimum() const {
    // A master's range wins over this axis' stored and automatic range.
    if (fMaster) return fMaster->Minimum();
    if (fAutomatic) UpdateAutomatic();
    return fMinimum;
}

double TChartAxis::Maximum() const {
    if (fMaster) return fMaster->Maximum();
    if (fAutomatic) UpdateAutomatic();
    return fMaximum;
}

void TChartAxis::SetMinimum(double Value) {
    if (!std::isfinite(Value)) return;
    fAutomatic = false;
    fMinimum = Value;
    // From 0 ... 10, SetMinimum(15) gives 15 ... 15.
    if (fMaximum < Value) fMaximum = Value;
    Changed();
}

void TChartAxis::SetMaximum(double Value) {
    if (!std::isfinite(Value)) return;
    fAutomatic = false;
    fMaximum = Value;
    if (fMinimum > Value) fMinimum = Value;
    Changed();
}

void TChartAxis::SetMinMax(double Min, double Max) {
    if (!std::isfinite(Min) || !std::isfinite(Max)) return;
    if (Min > Max) std::swap(Min, Max);
    fAutomatic = false;
    fMinimum = Min;
    fMaximum = Max;
    Changed();
}

void TChartAxis::SetMinimumOffset(int Pixels) {
    fMinimumOffset = Pixels;
    Changed();
}

void TChartAxis::SetMaximumOffset(int Pixels) {
    fMaximumOffset = Pixels;
    Changed();
}

void TChartAxis::SetAutomatic(bool Value) {
    fAutomatic = Value;
    // Forces a new scan of the series on the next Minimum or Maximum.
    fAutoDirty = true;
    Changed();
}

void TChartAxis::SetVisible(bool Value) {
    fVisible = Value;
    Changed();
}

void TChartAxis::SetLabels(bool Value) {
    fLabels = Value;
    Changed();
}

void TChartAxis::SetLabelsSize(int Pixels) {
    fLabelsSize = std::max(0, Pixels);
    Changed();
}

void TChartAxis::SetLabelFormat(std::function<QString(double)> Formatter) {
    fLabelFormat = std::move(Formatter);
    Changed();
}

QString TChartAxis::FormatLabel(double Value) const {
    if (fLabelFormat) return fLabelFormat(Value);
    return QString::number(Value, 'g', 15);
}

void TChartAxis::SetIncrement(double Value) {
    // A non-positive or non-finite increment becomes 0, so the axis chooses the step itself.
    fIncrement = (std::isfinite(Value) && Value > 0) ? Value : 0;
    Changed();
}

void TChartAxis::SetGridVisible(bool Value) {
    fGridVisible = Value;
    Changed();
}

void TChartAxis::SetGridStyle(Qt::PenStyle Style) {
    fGridStyle = Style;
    Changed();
}

void TChartAxis::SetGridColor(const QColor& Color) {
    fGridColor = Color;
    Changed();
}

void TChartAxis::Assign(const TChartAxis& Source) {
    if (&Source == this) return;
    // Minimum() and Maximum() give the range the source actually shows, even when it is bound or
    // automatic; the dirty flag makes an automatic copy scan its own series.
    fMinimum = Source.Minimum();
    fMaximum = Source.Maximum();
    fAutomatic = Source.fAutomatic;
    fAutoDirty = true;
    fMinimumOffset = Source.fMinimumOffset;
    fMaximumOffset = Source.fMaximumOffset;
    fVisible = Source.fVisible;
    fLabels = Source.fLabels;
    fLabelsSize = Source.fLabelsSize;
    fLabelFormat = Source.fLabelFormat;
    fIncrement = Source.fIncrement;
    fGridVisible = Source.fGridVisible;
    fGridStyle = Source.fGridStyle;
    fGridColor = Source.fGridColor;
    Changed();
}

bool TChartAxis::WouldCycle(const TChartAxis* Candidate) const {
    // Walk every binding reachable from the candidate; reaching this axis would close a loop.
    QList<const TChartAxis*> pending{Candidate};
    // The walk takes at most 9999 axes.
    int guard = 0;
    while (!pending.isEmpty() && ++guard < 10000) {
        const TChartAxis* a = pending.takeLast();
        if (!a) continue;
        if (a == this) return true;
        if (a->fMaster) pending.append(a->fMaster.data());
        // A partner counts only while it is in use.
        if (a->fUsePartnerAxis && a->fPartnerAxis) pending.append(a->fPartnerAxis.data());
    }
    return false;
}

void TChartAxis::Attach(TChartAxis* Bound) {
    // An axis is listed once, however often it binds.
    if (!fBound.contains(Bound)) fBound.append(Bound);
}

void TChartAxis::Detach(TChartAxis* Bound) {
    fBound.removeAll(Bound);
    // Also drops entries whose axis no longer exists.
    fBound.removeAll(nullptr);
}

void TChartAxis::SetUsePartnerAxis(bool Value) {
    // Turning the partner on is refused if it would make a loop; turning it off is always allowed.
    if (Value && fPartnerAxis && WouldCycle(fPartnerAxis)) return;
    fUsePartnerAxis = Value;
    Changed();
}

void TChartAxis::SetPartnerAxis(TChartAxis* Axis) {
    if (Axis == fPartnerAxis) return;
    // The partner must have the same orientation. The loop check runs here only while the partner
    // is in use; otherwise SetUsePartnerAxis checks it later.
    if (Axis && (Axis->fHorizontal != fHorizontal || (fUsePartnerAxis && WouldCycle(Axis)))) return;
    // Stays attached when the old partner is also the master, so the master still passes its
    // changes on.
    if (fPartnerAxis && fPartnerAxis != fMaster) fPartnerAxis->Detach(this);
    fPartnerAxis = Axis;
    if (Axis) Axis->Attach(this);
    Changed();
}

void TChartAxis::SetMaster(TChartAxis* Axis) {
    if (Axis == fMaster) return;
    if (Axis && (Axis->fHorizontal != fHorizontal || WouldCycle(Axis))) return;
    if (fMaster && fMaster != fPartnerAxis) fMaster->Detach(this);
    fMaster = Axis;
    if (Axis) Axis->Attach(this);
    Changed();
}

// Master first, then the partner, then its use; with nullptr all three are undone.
void TChartAxis::BindTo(TChartAxis* Master) {
    SetMaster(Master);
    SetPartnerAxis(Master);
    SetUsePartnerAxis(Master != nullptr);
}

double TChartAxis::IStartPos() const {
    // With a partner in use, the span comes from the partner, and from its own partner in turn.
    if (fUsePartnerAxis && fPartnerAxis) return fPartnerAxis->IStartPos();
    if (!fChart) return 0;
    const QRect plot = fChart->ChartRect();
    if (fHorizontal) return plot.left() + fMinimumOffset;
    // A vertical axis starts at the bottom, because its values grow upwards.
    return plot.bottom() - fMinimumOffset;
}

double TChartAxis::IEndPos() const {
    if (fUsePartnerAxis && fPartnerAxis) return fPartnerAxis->IEndPos();
    if (!fChart) return 0;
    const QRect plot = fChart->ChartRect();
    if (fHorizontal) return plot.right() - fMaximumOffset;
    return plot.top() + fMaximumOffset;
}

TAxisMap TChartAxis::Map() const {
    TAxisMap m;
    const double mn = Minimum(), mx = Maximum();
    const double start = IStartPos(), end = IEndPos();
    m.Min = mn;
    // Range 0 ... 10 over pixels 50 ... 250 gives 20 px per unit; on a vertical axis from 250 to
    // 50 the scale is -20.
    m.Scale = mx > mn ? (end - start) / (mx - mn) : 0;
    if (m.Scale != 0 && std::isfinite(m.Scale)) {
        m.Start = start;
    } else {
        // An empty range, or one too narrow for double pixels (a subnormal span), puts every value in the
        // middle of the span instead of dividing by zero or mapping to infinity.
        m.Start = (start + end) / 2;
        m.Scale = 0;
    }
    return m;
}

int TChartAxis::CalcPosValue(double Value) const {
    return Map().Pos(Value);
}

double TChartAxis::CalcPosPointF(double Pixel) const {
    const TAxisMap m = Map();
    // With zero scale, every pixel maps back to the minimum.
    if (m.Scale == 0) return m.Min;
    return m.Min + (Pixel - m.Start) / m.Scale;
}

double TChartAxis::CalcPosPoint(int Pixel) const {
    return CalcPosPointF(Pixel);
}

std::vector<double> TChartAxis::TickValues(double SpanPixels, double MinSpacing) const {
    std::vector<double> ticks;
    const double mn = Minimum(), mx = Maximum();
    const double range = mx - mn;
    if (!std::isfinite(range) || range <= 0 || SpanPixels <= 0) {
        if (std::isfinite(mn)) ticks.push_back(mn);
        return ticks;
    }
    // How many labels fit: a span of 300 px with 60 px spacing allows 5.
    const double maxCount = std::max(1.0, std::floor(SpanPixels / std::max(1.0, MinSpacing)));
    double step;
    if (fIncrement > 0) {
        step = fIncrement;
        static const double factors[] = {2, 2.5, 2};
        int k = 0;
        while (range / step > maxCount && std::isfinite(step)) step *= factors[k++ % 3];
    } else {
        // The smallest of 1, 2, 5 and 10 times a power of ten that is at least range / count:
        // range 7 with 5 labels gives raw 1.4 and step 2, so the ticks are 0, 2, 4, 6.
        const double raw = range / maxCount;
        const double mag = std::pow(10.0, std::floor(std::log10(raw)));
        step = mag;
        for (double f : {1.0, 2.0, 5.0, 10.0}) {
            step = f * mag;
            if (step >= raw) break;
        }
    }
    if (!(step > 0) || !std::isfinite(step)) return ticks;
    // The tolerance keeps a minimum that lies a rounding error above a multiple of the step on
    // that multiple.
    const double first = std::ceil(mn / step - 1e-9) * step;
    // At most 2000 ticks.
    for (int i = 0; i < 2000; ++i) {
        double v = first + i * step;
        if (v > mx + step * 1e-9) break;
        // Sets a tick that rounding leaves near zero to exactly 0, so its label reads 0.
        if (std::fabs(v) < step * 1e-9) v = 0;
        ticks.push_back(v);
    }
    return ticks;
}

void TChartAxis::Changed() {
    if (fChart) fChart->InvalidateLayout();
    // Iterates over a copy, so changes to fBound during the calls cannot disturb the loop.
    QList<QPointer<TChartAxis>> bound = fBound;
    for (const QPointer<TChartAxis>& b : bound)
        if (b && b != this) b->Changed();
}
