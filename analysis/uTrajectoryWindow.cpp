/*
 * Draws the impedance trajectories of a bay's fault loops on the R–X plane, together with the
 * characteristic of the record's phasor diagrams, and reports when each loop first enters it.
 * Refresh gathers the inputs (time labels, span, characteristic, bay) into a key and calls
 * Recompute only when the key differs. Recompute rebuilds one line, one dot and one cursor-mark
 * series per loop. Refresh runs on zoom, span choice, cursor moves and a 300 ms poll while the
 * window is visible. ShowCursor then places each loop's cursor mark and fits the axes. A tooltip
 * names the nearest dot, and TableText copies each loop's cursor impedance and entry time.
 */
#include "uTrajectoryWindow.h"

#include "TChart.h"
#include "TChartAxis.h"
#include "TChartSeries.h"
#include "UComTrade.h"
#include "uRecordAnalysis.h"
#include "uRoundOscil.h"
#include "uTimeLable.h"
#include "uTimeLables.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Enough points for a smooth line over any window, and dots that stay apart.
constexpr std::size_t MaxPoints = 1500;
// Dots per loop are thinned to at most this many, through the every step in Recompute.
constexpr std::size_t MaxDots = 300;

// One colour per loop, indexed by the loop's value. The same colour is used for its line, dots,
// mark and the name drawn in chtAfterDraw.
QColor LoopColor(TLoop Loop) {
    static const QColor colors[LoopCount] = {QColor(220, 150, 0), QColor(0, 150, 0),   QColor(200, 0, 0),
                                             QColor(0, 90, 210),  QColor(150, 0, 170), QColor(0, 150, 150)};
    return colors[Loop];
}

// A bay whose loops can be formed: a voltage and a current of one phase at least.
bool HasLoop(const TBay& Bay) {
    // Checks the slots pairwise by phase, so a bay with only Ua and Ib has no loop here.
    for (int k = 0; k < 3; ++k)
        if (Bay.Has(bsUa + k) && Bay.Has(bsIa + k)) return true;
    return false;
}

// Three decimals, so a time in milliseconds shows to the microsecond.
QString MsText(double Ms) {
    return QLocale().toString(Ms, 'f', 3) + QStringLiteral(" мс");
}

QString OhmText(double Value) {
    return QLocale().toString(Value, 'g', 4);
}

} // namespace

TfrmTrajectory::TfrmTrajectory(TRecordAnalysis& Analysis, QWidget* Owner)
    : TAnalysisWindow(Analysis, Owner, QStringLiteral("frmTrajectory"),
                      QStringLiteral("Годограф сопротивления")) {
    lblTime = new QLabel(this);
    cbbSpan = new QComboBox(this);
    cbbSpan->setObjectName(QStringLiteral("cbbSpan"));
    cbbSpan->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblZone = new QLabel(this);
    lblZone->setObjectName(QStringLiteral("lblZone"));
    lblZone->setWordWrap(true);
    lblEntry = new QLabel(this);
    lblEntry->setObjectName(QStringLiteral("lblEntry"));
    lblEntry->setWordWrap(true);

    // Zoom is off because FitAxes sets both axis ranges itself on each cursor move and resize.
    cht = new TChart(this);
    cht->setObjectName(QStringLiteral("cht"));
    cht->setMinimumSize(360, 300);
    cht->SetClipPoints(true);
    cht->SetAllowZoom(false);
    cht->LeftAxis()->SetGridStyle(Qt::DotLine);
    cht->BottomAxis()->SetGridStyle(Qt::DotLine);
    const auto label = [](double V) { return QLocale().toString(V, 'g', 4); };
    cht->LeftAxis()->SetLabelFormat(label);
    cht->BottomAxis()->SetLabelFormat(label);
    cht->OnAfterDraw = [this](TCustomChart*, QPainter& Canvas) { chtAfterDraw(Canvas); };
    // The filter sends the chart's tooltip events to DotTip through eventFilter.
    cht->installEventFilter(this);
    // sZone draws the characteristic's outline; Recompute closes it by repeating the first point.
    sZone = new TLineSeries(this);
    sZone->SetSeriesColor(QColor(255, 0, 0));
    sZone->SetPenWidth(2);
    sZone->SetParentChart(cht);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Присоединение:"), this));
    top->addWidget(MakeBayBox(HasLoop));
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Интервал:"), this));
    top->addWidget(cbbSpan);
    top->addSpacing(12);
    top->addWidget(lblTime);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblEntry, 1);
    bottom->addWidget(MakeCopyButton(), 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblZone);
    layout->addWidget(cht, 1);
    layout->addLayout(bottom);
    resize(560, 600);

    // The spans are filled before the first Refresh, so SpanMs already sees the labels.
    FillSpans();
    auto refresh = [this] {
        if (Refresh()) ShowCursor();
    };
    connect(&Document(), &TComTrade::XZoomChanged, this, refresh);
    connect(cbbSpan, &QComboBox::currentIndexChanged, this, refresh);
    // The poll notices changes that no connected signal reports here, such as labels added or a
    // characteristic applied in a diagram. The key comparison in Refresh keeps a poll with nothing
    // changed from recomputing.
    auto* poll = new QTimer(this);
    poll->setInterval(300);
    connect(poll, &QTimer::timeout, this, [this, refresh] {
        if (isVisible()) refresh();
    });
    poll->start();
    CursorChangePos();
}

// Entry 0 is the visible window and entry k the k-th time label. The combo is rebuilt only when
// the label list or the entry count differs. The chosen label is looked up again by pointer, so
// removing an earlier label keeps the same label selected. A chosen label that is gone falls back
// to the visible window.
void TfrmTrajectory::FillSpans() {
    TTimeLableList* labels = TimeLables(&Document());
    QList<QPointer<TTimeLable>> now;
    if (labels)
        for (TTimeLable* label : labels->List) now.append(label);
    if (now == fLabels && cbbSpan->count() == fLabels.size() + 1) return;
    const TTimeLable* chosen =
        cbbSpan->currentIndex() > 0 ? fLabels.value(cbbSpan->currentIndex() - 1) : nullptr;
    const QSignalBlocker block(cbbSpan);
    cbbSpan->clear();
    cbbSpan->addItem(QStringLiteral("Видимое окно"));
    for (qsizetype k = 0; k < now.size(); ++k) cbbSpan->addItem(QStringLiteral("Метка %1").arg(k + 1));
    fLabels = now;
    const qsizetype index = chosen ? fLabels.indexOf(chosen) : -1;
    cbbSpan->setCurrentIndex(index >= 0 ? static_cast<int>(index) + 1 : 0);
}

// A label's two lines may lie in either order, so they are sorted. A label deleted since FillSpans
// (null QPointer) falls back to the visible area, and with no time line there is no span.
std::optional<std::pair<double, double>> TfrmTrajectory::SpanMs() const {
    const int k = cbbSpan->currentIndex();
    if (k > 0 && k <= fLabels.size() && fLabels[k - 1]) {
        const double a = fLabels[k - 1]->LineLeft->Value(), b = fLabels[k - 1]->LineRigth->Value();
        return std::pair(std::min(a, b), std::max(a, b));
    }
    const TTimeLine* line = Document().TimeLine();
    if (!line) return std::nullopt;
    return std::pair(line->AreaMin(), line->AreaMax());
}

void TfrmTrajectory::ReadCharacteristic() {
    fZone.clear();
    // The characteristic as applied in the record's first diagram that has one, else its table outline.
    TRoundOscilList* diagrams = RoundOscilList(&Document());
    // Null points of a series are skipped, and only real coordinates enter the outline.
    auto take = [this](const TChartSeries* Series) {
        for (int i = 0; i < Series->Count(); ++i)
            if (!Series->IsNull(i)) fZone.emplace_back(Series->XValue(i), Series->YValue(i));
    };
    for (TfrmRoundOscil* diagram : diagrams ? diagrams->Items() : QList<TfrmRoundOscil*>()) {
        // In each diagram sOZ_DZ is preferred over sLine. More than two points are needed for an
        // outline that encloses an area.
        if (diagram->sOZ_DZ && diagram->sOZ_DZ->Count() > 2) take(diagram->sOZ_DZ);
        if (fZone.empty() && diagram->sLine && diagram->sLine->Count() > 2) take(diagram->sLine);
        if (!fZone.empty()) break;
    }
    // All points at the origin (a circle of radius 0) enclose nothing.
    const bool flat =
        std::all_of(fZone.begin(), fZone.end(), [this](const QPointF& P) { return P == fZone[0]; });
    if (flat) fZone.clear();
}

// Concatenates everything Recompute depends on: bay name, side, channels and K0, the span to 17
// significant digits, and the characteristic's point count with a weighted coordinate sum. A
// change in any of them gives a new key and a recompute.
QString TfrmTrajectory::Key() const {
    QString key;
    if (const TBay* bay = CurrentBay()) {
        key = bay->Name + QLatin1Char('|') + QString::number(static_cast<int>(bay->Side));
        for (int c : bay->Chanel) key += QLatin1Char(',') + QString::number(c);
        const TPhasor k0 = K0Of(bay->Line);
        key += QStringLiteral("|%1,%2").arg(k0.real(), 0, 'g', 17).arg(k0.imag(), 0, 'g', 17);
    }
    if (const auto span = SpanMs())
        key += QStringLiteral("|%1,%2").arg(span->first, 0, 'g', 17).arg(span->second, 0, 'g', 17);
    double sum = 0;
    for (const QPointF& p : fZone) sum += p.x() * 3 + p.y();
    return key + QStringLiteral("|%1,%2").arg(fZone.size()).arg(sum, 0, 'g', 17);
}

// Returns whether a recompute happened, so the refresh closure redraws the cursor only then;
// CursorChangePos redraws every time.
bool TfrmTrajectory::Refresh() {
    FillSpans();
    ReadCharacteristic();
    QString key = Key();
    if (key == fKey) return false;
    fKey = std::move(key);
    Recompute();
    return true;
}

void TfrmTrajectory::CursorChangePos() {
    Refresh();
    ShowCursor();
}

void TfrmTrajectory::ShowCursor() {
    MarkCursor();
    ShowTime();
    FitAxes();
    cht->Invalidate();
}

void TfrmTrajectory::Recompute() {
    // The old series are deleted rather than cleared, because the set of loops can change with the
    // bay.
    for (TTrace& t : fTraces) {
        delete t.Line;
        delete t.Dots;
        delete t.Mark;
    }
    fTraces.clear();
    sZone->Clear();
    for (const QPointF& p : fZone) sZone->AddXY(p.x(), p.y());
    if (!fZone.empty()) sZone->AddXY(fZone[0].x(), fZone[0].y());
    lblZone->setText(
        fZone.empty() ? QStringLiteral("Характеристика не задана: в векторной диаграмме нажмите «Добавить» и "
                                       "примените характеристику.")
                      : QStringLiteral("Характеристика векторной диаграммы, R и X в омах."));

    const TBay* bay = CurrentBay();
    const TSampleStore& store = Document().Store();
    const auto span = SpanMs();
    if (!bay || store.Rows() == 0 || !span) {
        lblEntry->setText(QStringLiteral("Нет присоединения с напряжением и током одной фазы."));
        return;
    }
    const TBayReader reader(Document().CfgFile(), store, *bay, bay->Side);
    const TTimeView time = store.Time.data();
    const std::size_t rows = store.Rows();
    // The span in rows (the time column does not decrease), in whole microseconds within it.
    auto us = [](double Ms) { return static_cast<std::int64_t>(std::clamp(Ms * 1000, -9e18, 9e18)); };
    // Binary search for the first row whose time satisfies Pred, or rows when none does. This is
    // valid only because the time column does not decrease.
    auto firstWhere = [&](auto&& Pred) {
        std::size_t lo = 0, hi = rows;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (Pred(time.Us(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // The span is rounded inward to whole microseconds. For example, a span of 10.0004–20.0006 ms
    // gives 10 001 µs and 20 000 µs. from is then the first row at or after 10 001 µs and to the
    // first row after 20 000 µs.
    const std::int64_t fromUs = us(std::ceil(span->first * 1000) / 1000);
    const std::int64_t toUs = us(std::floor(span->second * 1000) / 1000);
    const std::size_t from = firstWhere([&](std::int64_t T) { return T >= fromUs; });
    const std::size_t to = firstWhere([&](std::int64_t T) { return T > toUs; });
    std::vector<TLoop> loops;
    // A loop is drawn only when every slot its formula needs exists in the bay.
    for (int l = 0; l < LoopCount; ++l) {
        const std::vector<int> slots = LoopSlots(*bay, static_cast<TLoop>(l));
        if (std::all_of(slots.begin(), slots.end(), [bay](int s) { return bay->Has(s); }))
            loops.push_back(static_cast<TLoop>(l));
    }
    std::vector<std::vector<TTrajectoryPoint>> points;
    // An empty row range yields no points. LoopTrajectories takes an inclusive last row, hence to
    // - 1.
    if (from < to) points = LoopTrajectories(reader, loops, K0Of(bay->Line), from, to - 1, MaxPoints);
    const double zoneExtent = [this] {
        double e = 0;
        for (const QPointF& p : fZone) e = std::max({e, std::fabs(p.x()), std::fabs(p.y())});
        return e;
    }();
    QStringList entries;
    for (std::size_t k = 0; k < loops.size(); ++k) {
        TTrace t;
        t.Loop = loops[k];
        if (k < points.size()) t.Points = std::move(points[k]);
        // The entry time is that of the first point inside the outline, converted from the
        // microsecond time column to milliseconds.
        if (!fZone.empty())
            if (const auto entry =
                    FirstEntry(t.Points, [this](double R, double X) { return InsideOutline(fZone, R, X); }))
                t.EntryMs = time[t.Points[*entry].Index] / 1000.0;
        const QColor color = LoopColor(t.Loop);
        t.Line = new TLineSeries(this);
        t.Line->SetSeriesColor(color);
        t.Dots = new TPointSeries(this);
        t.Dots->SetSeriesColor(color);
        t.Dots->SetPointerSize(3);
        t.Mark = new TPointSeries(this);
        t.Mark->SetSeriesColor(color);
        t.Mark->SetPointerSize(6);
        t.Mark->SetPointerStyle(TPointerStyle::Rectangle);
        t.Line->Reserve(static_cast<int>(t.Points.size()));
        // An impedance far outside the characteristic (a load, a current near zero) is drawn at a distance
        // that keeps its direction, so the painter never gets coordinates it cannot hold; two such points in
        // a row are not joined: the chord between them, across the view, is no path the impedance took.
        fFar = zoneExtent > 0 ? 10 * zoneExtent : 1e5;
        // Over a long span a dot per period would be a thick line: every k-th period then, at most
        // MaxDots of them.
        const auto dots = static_cast<std::size_t>(
            std::count_if(t.Points.begin(), t.Points.end(), [](const TTrajectoryPoint& p) { return p.Dot; }));
        // For example, 1 000 dots give every = (1000 + 299) / 300 = 4, keeping 250 of them. Up to
        // 300 dots give every = 1, keeping all.
        const std::size_t every = std::max<std::size_t>(1, (dots + MaxDots - 1) / MaxDots);
        std::size_t dot = 0;
        for (TTrajectoryPoint& p : t.Points)
            if (p.Dot) p.Dot = dot++ % every == 0;
        bool wasFar = false;
        for (const TTrajectoryPoint& p : t.Points) {
            // A missing or non-finite impedance breaks the line with a null point and restarts the
            // far-point tracking.
            if (!p.Z || !std::isfinite(p.Z->real()) || !std::isfinite(p.Z->imag())) {
                t.Line->AddNullXY(0, 0);
                wasFar = false;
                continue;
            }
            const bool isFar = std::abs(*p.Z) > fFar;
            const TPhasor z = Shown(*p.Z);
            // A null point placed before a far point that follows another far point leaves the
            // chord between them undrawn.
            if (isFar && wasFar) t.Line->AddNullXY(z.real(), z.imag());
            t.Line->AddXY(z.real(), z.imag());
            wasFar = isFar;
            if (p.Dot) t.Dots->AddXY(z.real(), z.imag());
        }
        for (TChartSeries* s : std::initializer_list<TChartSeries*>{t.Line, t.Dots, t.Mark})
            s->SetParentChart(cht);
        if (!fZone.empty())
            entries.append(LoopName(t.Loop) + QStringLiteral(": ") +
                           (t.EntryMs ? MsText(*t.EntryMs) : QStringLiteral("не входит")));
        fTraces.push_back(std::move(t));
    }
    if (fTraces.empty())
        lblEntry->setText(QStringLiteral("Нет контура, все каналы которого заданы."));
    else if (fZone.empty())
        lblEntry->clear();
    else
        lblEntry->setText(QStringLiteral("Вход в характеристику: ") + entries.join(QStringLiteral("; ")));
    // FitAxes reads fExtent; it is set only after all traces exist.
    fExtent = zoneExtent;
}

// The cursor impedance uses the same loop formula and K0 as the trajectories. Each mark is cleared
// first, so a loop with no value at the cursor shows no mark and an empty table row.
void TfrmTrajectory::MarkCursor() {
    const TBay* bay = CurrentBay();
    const std::optional<std::size_t> p = Cursor();
    std::optional<TBayPhasors> at;
    if (bay && p) at = TBayReader(Document().CfgFile(), Document().Store(), *bay, bay->Side).At(*p);
    for (TTrace& t : fTraces) {
        t.Mark->Clear();
        t.AtCursor.reset();
        if (!at) continue;
        if (const auto values = LoopValues(*at, t.Loop, K0Of(bay->Line))) t.AtCursor = LoopImpedance(*values);
        if (t.AtCursor) t.Mark->AddXY(Shown(*t.AtCursor).real(), Shown(*t.AtCursor).imag());
    }
}

// For example, with fFar 80 and |Z| = 400, Z is scaled by 0.2 to a magnitude of 80 with its angle
// unchanged.
TPhasor TfrmTrajectory::Shown(TPhasor Z) const {
    const double size = std::abs(Z);
    return size > fFar ? Z * (fFar / size) : Z;
}

void TfrmTrajectory::FitAxes() {
    // Without a characteristic the view holds the cursor's impedances.
    double e = fExtent;
    if (fZone.empty()) {
        e = 0;
        for (const TTrace& t : fTraces)
            if (t.AtCursor) {
                const TPhasor z = Shown(*t.AtCursor);
                e = std::max({e, std::fabs(z.real()), std::fabs(z.imag())});
            }
    }
    // With nothing to fit, the half-range is 1 Ω. Otherwise 1.25 leaves a quarter of margin around
    // the outline or the cursor points.
    e = e > 0 && std::isfinite(e) ? e * 1.25 : 1.0;
    // One ohm is as long across as up: the plane is not stretched.
    const QRect plot = cht->ChartRect();
    // For example, a plot 600 px wide and 400 high gives ratio 1.5, so R spans ±1.5e and X ±e, and
    // one ohm takes the same number of pixels on both axes.
    const double ratio = plot.height() > 0 ? double(plot.width()) / plot.height() : 1.0;
    cht->BottomAxis()->SetMinMax(-e * std::max(1.0, ratio), e * std::max(1.0, ratio));
    cht->LeftAxis()->SetMinMax(-e * std::max(1.0, 1 / ratio), e * std::max(1.0, 1 / ratio));
}

void TfrmTrajectory::resizeEvent(QResizeEvent* Event) {
    TAnalysisWindow::resizeEvent(Event);
    // The ratio depends on the plot's size, so the axes are refitted on every resize.
    FitAxes();
}

void TfrmTrajectory::chtAfterDraw(QPainter& Canvas) {
    // The loops' colours, and the axes' quantities.
    const QRect plot = cht->ChartRect();
    const QFontMetrics metrics(Canvas.font());
    // The loop names are drawn left to right along the plot's top, each in its loop's colour.
    int x = plot.left() + 6;
    const int y = plot.top() + metrics.ascent() + 4;
    for (const TTrace& t : fTraces) {
        Canvas.setPen(LoopColor(t.Loop));
        Canvas.drawText(x, y, LoopName(t.Loop));
        x += metrics.horizontalAdvance(LoopName(t.Loop)) + 10;
    }
    Canvas.setPen(Qt::black);
    const QString r = QStringLiteral("R, Ом");
    Canvas.drawText(plot.right() - metrics.horizontalAdvance(r) - 4, plot.center().y() - 4, r);
    Canvas.drawText(plot.center().x() + 4, y, QStringLiteral("X, Ом"));
}

QString TfrmTrajectory::DotTip(const QPoint& Pos) const {
    constexpr double Reach = 6;
    const TSampleStore& store = Document().Store();
    // In ohms, not pixels: an impedance far off the view has no pixel an int holds.
    const TChartAxis* axisR = cht->BottomAxis();
    const TChartAxis* axisX = cht->LeftAxis();
    // The mouse position is converted to ohms, and each axis's ohms per pixel are measured, so
    // distances are compared in pixels without mapping impedances to pixel coordinates.
    const double r = axisR->CalcPosPoint(Pos.x()), x = axisX->CalcPosPoint(Pos.y());
    const double perR = std::fabs(axisR->CalcPosPointF(1) - axisR->CalcPosPointF(0));
    const double perX = std::fabs(axisX->CalcPosPointF(1) - axisX->CalcPosPointF(0));
    // A degenerate axis gives no tip.
    if (!(perR > 0) || !(perX > 0)) return {};
    const TTrace* best = nullptr;
    const TTrajectoryPoint* point = nullptr;
    // Starting just above Reach squared, only dots within 6 pixels qualify, and the nearest of
    // them wins.
    double bestDistance = Reach * Reach + 1e-9;
    for (const TTrace& t : fTraces)
        for (const TTrajectoryPoint& p : t.Points) {
            if (!p.Dot || !p.Z) continue;
            const double dx = (p.Z->real() - r) / perR, dy = (p.Z->imag() - x) / perX;
            if (dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = &t;
                point = &p;
            }
        }
    if (!best) return {};
    return QStringLiteral("%1: %2\nR = %3 Ом, X = %4 Ом")
        .arg(LoopName(best->Loop), MsText(store.Time[point->Index] / 1000.0), OhmText(point->Z->real()),
             OhmText(point->Z->imag()));
}

bool TfrmTrajectory::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == cht && Event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(Event);
        const QString tip = DotTip(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, cht);
        // The tooltip event is consumed either way, so the chart shows no other tip.
        return true;
    }
    return TAnalysisWindow::eventFilter(Watched, Event);
}

QString TfrmTrajectory::TableText() const {
    QString text = QStringLiteral("Контур\tR, Ом\tX, Ом\tВход в характеристику, мс\n");
    // One row per loop, with "-" where there is no cursor impedance or no entry time.
    for (const TTrace& t : fTraces) {
        text += LoopName(t.Loop) + QLatin1Char('\t');
        text += t.AtCursor ? OhmText(t.AtCursor->real()) + QLatin1Char('\t') + OhmText(t.AtCursor->imag())
                           : QStringLiteral("-\t-");
        text +=
            QLatin1Char('\t') + (t.EntryMs ? QLocale().toString(*t.EntryMs, 'f', 3) : QStringLiteral("-"));
        text += QLatin1Char('\n');
    }
    return text;
}
