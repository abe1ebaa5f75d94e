/*
 * Builds and drives the analog chart frames of a pane. AddCharts creates one TAFrame1 per channel
 * and sets the display order. AfterAllDataLoad binds each frame to its store column and takes the
 * full Y range. Zooming then moves either one common range (fMin/fMax within fMin0/fMax0) or the
 * per-group ranges built by Regroup, where fGroupOf maps each ChtList position to an index into
 * fGroups. DisplayList reorders the same frames, AfterSort writes each frame's position into Tag,
 * and RePainChtList stacks the frames in that order.
 */
#include "uAFrameList.h"

#include <QString>

#include <algorithm>
#include <limits>

TAFrameList::TAFrameList(QWidget* AOwner) : TFramePane(AOwner) {
}

TAFrameList::~TAFrameList() = default;

void TAFrameList::AddCharts(const std::vector<TAnalog>& Info, TChartAxis* BotomAxis, double Frequency,
                            const TChtClickEvent& OnChtClick, int FrameHeght) {
    for (const TAnalog& channel : Info) {
        auto* frame = new TAFrame1(Container());
        frame->setObjectName(UniqueChildName(QStringLiteral("frmA") + QString::number(channel.An)));
        frame->Init(BotomAxis, channel, Frequency);
        frame->cht->OnClick = OnChtClick;
        // Time is the record's, set through its visible window; values are the chart's own.
        frame->cht->OnBoundAxisRange = [this](TChartAxis*, double Min, double Max) {
            if (OnXRange) OnXRange(Min, Max);
        };
        // The chart and the frame are both watched, so a wheel anywhere on the frame scrolls the
        // pane.
        WatchWheel(frame->cht);
        WatchWheel(frame);
        frame->SetFrameHeight(FrameHeght);
        frame->setVisible(!channel.ReservChanel);
        ChtList.append(frame);
    }
    SortDisplayListDefault();
    AfterSort();
    RePainChtList();
}

void TAFrameList::AfterAllDataLoad(const TSampleStore& Store) {
    // Frame i gets column i. With 12 frames and 10 columns, frames 10 and 11 keep their bindings.
    const qsizetype bound = std::min<qsizetype>(ChtList.size(), static_cast<qsizetype>(Store.Analog.size()));
    for (qsizetype i = 0; i < bound; ++i) ChtList[i]->SetColumn(Store, Store.Analog[static_cast<size_t>(i)]);
    GetYMinMaxFromAllCht(fMin0, fMax0);
    fMin = fMin0;
    fMax = fMax0;
    SetYMinMaxCht(fMin, fMax);
    if (fRangeMode != TRangeMode::Common) {
        Regroup();
        ApplyRanges();
    }
    for (TAFrame1* frame : ChtList) frame->AfterAllDataLoad();
}

void TAFrameList::SetCursor(int Point) {
    for (TAFrame1* frame : ChtList) frame->SetCursor(Point);
}

void TAFrameList::YZoom(void (TValueRange::*Step)()) {
    if (fRangeMode == TRangeMode::Common) {
        // The step works on a temporary built from the current range and the full range, and its
        // Min and Max are copied back.
        TValueRange r{fMin, fMax, fMin0, fMax0};
        (r.*Step)();
        fMin = r.Min;
        fMax = r.Max;
        SetYMinMaxCht(fMin, fMax);
        return;
    }
    for (TValueRange& r : fGroups) (r.*Step)();
    ApplyRanges();
}

void TAFrameList::YZoomIn() {
    YZoom(&TValueRange::ZoomIn);
}

void TAFrameList::YZoomOut() {
    YZoom(&TValueRange::ZoomOut);
}

void TAFrameList::YZoomReset() {
    if (fRangeMode == TRangeMode::Common) {
        fMin = fMin0;
        fMax = fMax0;
        SetYMinMaxCht(fMin, fMax);
        return;
    }
    // Regroup reads every frame's extremes again, so each group returns to the full range of its
    // current members.
    Regroup();
    ApplyRanges();
}

void TAFrameList::SetRangeMode(TRangeMode Mode) {
    fRangeMode = Mode;
    if (Mode == TRangeMode::Common) {
        // The full range is taken again first, so YZoomReset sets the common range from current
        // data.
        GetYMinMaxFromAllCht(fMin0, fMax0);
        YZoomReset();
        return;
    }
    Regroup();
    ApplyRanges();
}

void TAFrameList::Regroup() {
    std::vector<QString> units;
    std::vector<TValueExtremes> extremes;
    for (const TAFrame1* frame : ChtList) {
        units.push_back(UnitsOf(frame->Info));
        TValueExtremes e;
        frame->GetYMinMax(e.Min, e.Max);
        extremes.push_back(e);
    }
    fGroupOf = RangeGroups(fRangeMode, units);
    fGroups = GroupRanges(fGroupOf, extremes);
}

void TAFrameList::ApplyRanges() {
    if (fRangeMode == TRangeMode::Common) {
        SetYMinMaxCht(fMin, fMax);
        return;
    }
    // A size mismatch means frames were added since the last grouping. Grouping first keeps the
    // index into fGroupOf within bounds.
    if (fGroupOf.size() != static_cast<std::size_t>(ChtList.size())) Regroup();
    for (qsizetype i = 0; i < ChtList.size(); ++i) {
        const TValueRange& r = fGroups[static_cast<std::size_t>(fGroupOf[static_cast<std::size_t>(i)])];
        ChtList[i]->SetYMinMax(r.Min, r.Max);
    }
}

int TAFrameList::RangeGroup(int ChenelNumber) const {
    if (ChenelNumber < 0 || ChenelNumber >= ChtList.size()) return -1;
    // In the common mode every chart belongs to group 0, which matches the single entry from
    // Ranges.
    if (fRangeMode == TRangeMode::Common) return 0;
    const auto i = static_cast<std::size_t>(ChenelNumber);
    // Before the first grouping, fGroupOf is empty and the result is -1.
    return i < fGroupOf.size() ? fGroupOf[i] : -1;
}

std::vector<TValueRange> TAFrameList::Ranges() const {
    if (fRangeMode == TRangeMode::Common) return {TValueRange{fMin, fMax, fMin0, fMax0}};
    return fGroups;
}

void TAFrameList::GetYMinMaxFromAllCht(double& Min, double& Max) const {
    // With no frames the result stays Min = max and Max = -max, so Min > Max.
    Min = std::numeric_limits<double>::max();
    Max = -std::numeric_limits<double>::max();
    for (const TAFrame1* frame : ChtList) {
        double lo = 0, hi = 0;
        frame->GetYMinMax(lo, hi);
        Min = std::min(Min, lo);
        Max = std::max(Max, hi);
    }
}

void TAFrameList::SetYMinMaxCht(double Min, double Max) {
    for (TAFrame1* frame : ChtList) frame->SetYMinMax(Min, Max);
}

void TAFrameList::BindMeasureSeries(int ChenelNumber, TMeasureSeries& Values) {
    if (ChenelNumber < 0 || ChenelNumber >= ChtList.size()) return;
    // The index is a position in ChtList, not in display order.
    ChtList[ChenelNumber]->BindMeasureSeries(Values);
}

void TAFrameList::SetHarmonicVisible(int Harmonic, bool Visible) {
    for (TAFrame1* frame : DisplayList) frame->SetHarmonicVisible(Harmonic, Visible);
}

void TAFrameList::SortDisplayList() {
    std::sort(DisplayList.begin(), DisplayList.end(), [](const TAFrame1* L, const TAFrame1* R) {
        // std::sort is not stable, so frames with equal names can end in either order.
        return QString::compare(L->Info.ch_id, R->Info.ch_id, Qt::CaseSensitive) < 0;
    });
    AfterSort();
}

void TAFrameList::SortDisplayListDefault() {
    // Restores the order in which the frames were added.
    DisplayList = ChtList;
    AfterSort();
}

void TAFrameList::AfterSort() {
    for (qsizetype i = 0; i < DisplayList.size(); ++i) DisplayList[i]->Tag = static_cast<int>(i);
}

void TAFrameList::RePainChtList() {
    QList<QWidget*> frames;
    frames.reserve(DisplayList.size());
    // A QList of TAFrame1* does not convert to a QList of QWidget*, so the pointers are copied one
    // by one.
    for (TAFrame1* frame : DisplayList) frames.append(frame);
    StackFrames(frames);
}
