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
    const qsizetype bound = std::min<qsizetype>(ChtList.size(), static_cast<qsizetype>(Store.Analog.size()));
    for (qsizetype i = 0; i < bound; ++i) ChtList[i]->SetColumn(Store, Store.Analog[static_cast<size_t>(i)]);
    GetYMinMaxFromAllCht(fMin0, fMax0);
    fMin = fMin0;
    fMax = fMax0;
    SetYMinMaxCht(fMin, fMax);
    for (TAFrame1* frame : ChtList) frame->AfterAllDataLoad();
}

void TAFrameList::SetCursor(int Point) {
    for (TAFrame1* frame : ChtList) frame->SetCursor(Point);
}

void TAFrameList::YZoomIn() {
    fMin = fMin * 0.8;
    fMax = fMax * 0.8;
    SetYMinMaxCht(fMin, fMax);
}

void TAFrameList::YZoomOut() {
    fMin = fMin * 1.2;
    fMax = fMax * 1.2;
    if (fMin < fMin0) fMin = fMin0;
    if (fMax > fMax0) fMax = fMax0;
    SetYMinMaxCht(fMin, fMax);
}

void TAFrameList::YZoomReset() {
    fMin = fMin0;
    fMax = fMax0;
    SetYMinMaxCht(fMin, fMax);
}

void TAFrameList::GetYMinMaxFromAllCht(double& Min, double& Max) const {
    Min = std::numeric_limits<double>::max();
    Max = -std::numeric_limits<double>::max();
    for (const TAFrame1* frame : ChtList) {
        double lo = frame->Series->MinYValue(), hi = frame->Series->MaxYValue();
        // Only missing values (extended reading): as a series without points.
        if (!(lo <= hi)) lo = hi = 0;
        Min = std::min(Min, lo);
        Max = std::max(Max, hi);
    }
}

void TAFrameList::SetYMinMaxCht(double Min, double Max) {
    for (TAFrame1* frame : ChtList) {
        TChartAxis* axis = frame->cht->LeftAxis();
        if (axis->Maximum() >= Min) {
            axis->SetMinimum(Min);
            axis->SetMaximum(Max);
        } else {
            axis->SetMaximum(Max);
            axis->SetMinimum(Min);
        }
    }
}

void TAFrameList::BindMeasureSeries(int ChenelNumber, TMeasureSeries& Values) {
    if (ChenelNumber < 0 || ChenelNumber >= ChtList.size()) return;
    ChtList[ChenelNumber]->BindMeasureSeries(Values);
}

void TAFrameList::SetHarmonicVisible(int Harmonic, bool Visible) {
    for (TAFrame1* frame : DisplayList) frame->SetHarmonicVisible(Harmonic, Visible);
}

void TAFrameList::SortDisplayList() {
    std::sort(DisplayList.begin(), DisplayList.end(), [](const TAFrame1* L, const TAFrame1* R) {
        return QString::compare(L->Info.ch_id, R->Info.ch_id, Qt::CaseSensitive) < 0;
    });
    AfterSort();
}

void TAFrameList::SortDisplayListDefault() {
    DisplayList = ChtList;
    AfterSort();
}

void TAFrameList::AfterSort() {
    for (qsizetype i = 0; i < DisplayList.size(); ++i) DisplayList[i]->Tag = static_cast<int>(i);
}

void TAFrameList::RePainChtList() {
    QList<QWidget*> frames;
    frames.reserve(DisplayList.size());
    for (TAFrame1* frame : DisplayList) frames.append(frame);
    StackFrames(frames);
}
