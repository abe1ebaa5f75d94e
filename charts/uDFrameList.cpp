/*
 * Builds the digital strips of a pane. ChtList stays aligned with configuration order because
 * channels that HasDigitalStrip rejects get a nullptr entry. DisplayList holds only the real
 * strips, and AfterAllDataLoad loads each strip from the store column at the same position.
 */
#include "uDFrameList.h"

#include <algorithm>

TDFrameList::TDFrameList(QWidget* AOwner) : TFramePane(AOwner) {
}

TDFrameList::~TDFrameList() = default;

void TDFrameList::AddCharts(const std::vector<TDigital>& Info, TChartAxis* BotomAxis,
                            const TChtClickEvent& OnChtClick, int FrameHeght) {
    // Each call starts ChtList afresh rather than appending to it.
    ChtList.clear();
    for (std::size_t i = 0; i < Info.size(); ++i) {
        const TDigital& channel = Info[i];
        if (!HasDigitalStrip(channel.ch_id)) {
            ChtList.append(nullptr);
            continue;
        }
        auto* frame = new TDFrame1(Container());
        // The name uses the configuration position, not a channel number, and is not made unique:
        // the third channel gets "frmD2".
        frame->setObjectName(QStringLiteral("frmD") + QString::number(i));
        frame->Init(BotomAxis);
        frame->SetInfo(channel);
        frame->cht->OnClick = OnChtClick;
        WatchWheel(frame->cht);
        WatchWheel(frame);
        // The height is at least 1 px.
        frame->setFixedHeight(std::max(1, FrameHeght));
        ChtList.append(frame);
    }
    SortDisplayListDefault();
    AfterSort();
    RePainChtList();
}

void TDFrameList::AfterAllDataLoad(const TSampleStore& Store) {
    // Entries and columns are matched by position, and nullptr entries are skipped.
    const qsizetype count = std::min<qsizetype>(ChtList.size(), static_cast<qsizetype>(Store.Digital.size()));
    for (qsizetype i = 0; i < count; ++i)
        if (TDFrame1* frame = ChtList[i]) frame->LoadColumn(Store, Store.Digital[static_cast<size_t>(i)]);
}

void TDFrameList::SortDisplayList() {
    std::sort(DisplayList.begin(), DisplayList.end(), [](const TDFrame1* L, const TDFrame1* R) {
        // std::sort is not stable, so strips with equal names can end in either order.
        return QString::compare(L->Info().ch_id, R->Info().ch_id, Qt::CaseSensitive) < 0;
    });
    AfterSort();
}

void TDFrameList::SortDisplayListDefault() {
    DisplayList.clear();
    // Empty entries are skipped, so Tag numbers only the strips that exist.
    for (TDFrame1* frame : ChtList)
        if (frame) DisplayList.append(frame);
    AfterSort();
}

void TDFrameList::AfterSort() {
    for (qsizetype i = 0; i < DisplayList.size(); ++i) DisplayList[i]->Tag = static_cast<int>(i);
}

void TDFrameList::RePainChtList() {
    QList<QWidget*> frames;
    frames.reserve(DisplayList.size());
    for (TDFrame1* frame : DisplayList) frames.append(frame);
    StackFrames(frames);
}
