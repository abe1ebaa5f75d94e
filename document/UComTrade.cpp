/*
 * Holds one loaded record together with its charts. CreateCharts builds the time strip and the
 * analog and digital chart lists, then reads the rows on a worker thread while a 40 ms timer
 * reports progress. The worker queues FinishLoad back onto the object's thread, which hands the
 * samples to the charts and sets the cursor. Harmonic measures are computed on a second worker
 * started by StartMeasure and bound to the charts in FinishMeasure. Both workers share fStore,
 * fCfgFile, fRowsRead and fCancel with this object, and StopWorkers sets fCancel and joins both
 * threads. Charts added with AddNewChtFrame receive their samples later through SetNewChtData.
 */
#include "UComTrade.h"

#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uDataReader.h"
#include "uTimeLine.h"

#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Maps a harmonic number to its measure bits. Harmonic 1 also carries mkAngle, and any number
// other than 1, 2 or 3 maps to mkCurrent5.
unsigned KindOf(int Harmonic) {
    switch (Harmonic) {
    case 1:
        return mkCurrent1 | mkAngle;
    case 2:
        return mkCurrent2;
    case 3:
        return mkCurrent3;
    default:
        return mkCurrent5;
    }
}

// Puts a view into a parent panel, filling it.
void Place(QWidget* View, QWidget* Parent) {
    // An existing vertical layout is reused. Otherwise a new one is created with no margins or
    // spacing, so the view fills the panel.
    auto* layout = qobject_cast<QVBoxLayout*>(Parent->layout());
    if (!layout) {
        layout = new QVBoxLayout(Parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->insertWidget(0, View); // above any handle the panel already holds
}

// An Exception is rethrown with the prefix put before its message. Other exception types pass
// through unchanged.
template <typename F> void Guarded(const QString& Prefix, F&& Step) {
    try {
        Step();
    } catch (const Exception& e) {
        throw Exception(Prefix + e.Message());
    }
}

} // namespace

TComTrade::TComTrade(QObject* AOwner) : QObject(AOwner) {
    fProgressTimer.setInterval(40);
    // Runs on this object's thread and reads the row count that the loader stores atomically.
    connect(&fProgressTimer, &QTimer::timeout, this, [this] {
        if (fOnProcess) fOnProcess(fRowsRead.load());
    });
}

// Held through unique_ptr in fComputed, so the Column and Measure addresses that the measurer
// keeps stay valid when the vector grows.
struct TComTrade::TComputedChannel {
    TAFrame1* Frame = nullptr;
    TAnalogColumn Column;
    TMeasureSeries Measure;
};

TComTrade::~TComTrade() {
    // Joined first, because both workers read fStore and fCfgFile through this and queue calls
    // back to it.
    StopWorkers();
    // The record's tools are children: they go (and stop their own workers) before the samples they read.
    while (!children().isEmpty()) delete children().constFirst();
}

void TComTrade::StopWorkers() {
    // Both workers' callbacks check this flag, and after cancellation neither worker queues a call
    // back.
    fCancel.store(true);
    if (fLoader.joinable()) fLoader.join();
    if (fMeasurer.joinable()) fMeasurer.join();
}

bool TComTrade::ChekFile(const QString& FilePath, bool Extended) {
    // Fills fFileName. A cff file is looked for only when Extended is set, and the result is true
    // if either the file pair or the cff file was found.
    const bool pair = ::ChekFile(FilePath, fFileName);
    fCffPath = Extended ? FindCffFile(FilePath, fFileName) : QString();
    return pair || !fCffPath.isEmpty();
}

void TComTrade::LoadCfgFile(const QString& FilePath, const TLoadOptions& Options) {
    // Reading the cff file also fills fDataSection, which CreateCharts later uses to find the rows
    // inside that same file.
    if (!fCffPath.isEmpty() && Options.Extended)
        LoadCffFile(fCffPath, Options, fCfgFile, fDataSection);
    else
        ::LoadCfgFile(FilePath, Options, fCfgFile);
}

void TComTrade::CreateCharts(QWidget* ParentTimeLine, QWidget* ParentAFrame, QWidget* ParentDFrame,
                             std::function<void(std::uint32_t)> OnProcess, int AFrameHeght, int DFrameHeght,
                             std::function<void(const QString&)> OnLoaded) {
    // The time strip is built first because the analog and digital lists take its bottom axis.
    // Each stage is guarded, so an error message names the stage that failed.
    Guarded(QStringLiteral("Ошибка создания оси времени. "), [&] {
        fTimeLine = new TTimeLine(ParentTimeLine);
        if (fCfgFile.Extended)
            fTimeLine->CreateRateSegments(fCfgFile);
        else
            fTimeLine->CreateTimeLine(fCfgFile.nrates, fCfgFile.samp, fCfgFile.timemult, fCfgFile.dt_First,
                                      fCfgFile.dt_Trigger);
        Place(fTimeLine, ParentTimeLine);
        fTimeLine->SetOnXZoom([this](TTimeLine*) { TimeLineXZoom(); });
        fTimeLine->cht->OnClick = [this](TChart* Sender, const QPoint& Pos) { ChtClick(Sender, Pos); };
    });
    const TChtClickEvent click = [this](TChart* Sender, const QPoint& Pos) { ChtClick(Sender, Pos); };
    Guarded(QStringLiteral("Ошибка создания аналоговых графиков. "), [&] {
        fAFrameList = new TAFrameList(ParentAFrame);
        fAFrameList->AddCharts(fCfgFile.AnalogChenel, fTimeLine->cht->BottomAxis(), fCfgFile.freq, click,
                               AFrameHeght);
        fAFrameList->OnXRange = [this](double Min, double Max) { fTimeLine->SetArea(Min, Max); };
        Place(fAFrameList, ParentAFrame);
    });
    Guarded(QStringLiteral("Ошибка создания дискретных графиков. "), [&] {
        fDFrameList = new TDFrameList(ParentDFrame);
        fDFrameList->AddCharts(fCfgFile.DigitalChanal, fTimeLine->cht->BottomAxis(), click, DFrameHeght);
        Place(fDFrameList, ParentDFrame);
    });

    // The rows are read off the user-interface thread; the window keeps repainting and can be closed.
    fOnProcess = std::move(OnProcess);
    fOnLoaded = std::move(OnLoaded);
    TRateTime rateTime = fTimeLine->RateTime();
    // In an extended record whose cff file was found, the rows are read from that cff file at the
    // data section's offset.
    const QString datPath = fCfgFile.Extended && !fCffPath.isEmpty()
                                ? fCffPath
                                : FindRecordFile(fFileName, QStringLiteral("dat"));
    const QString point = QLocale().decimalPoint();
    TReadOptions options;
    if (fCfgFile.Extended && !fCffPath.isEmpty()) {
        options.DataOffset = fDataSection.Offset;
        options.DataLength = fDataSection.Length;
        options.DataFirstLine = fDataSection.FirstLine;
    }
    // The locale's decimal point is passed only when it is a single ASCII character, for example
    // ','. Otherwise the reader keeps its default.
    if (point.size() == 1 && point[0].unicode() < 128)
        options.DigitalDecimalSeparator = static_cast<char>(point[0].unicode());
    fProgressTimer.start();
    // rateTime, datPath and options are copied into the thread, while fCfgFile and fStore are
    // reached through this and must stay in place until the thread is joined.
    fLoader = std::thread([this, rateTime, datPath, options] {
        QString error;
        QStringList tolerated;
        try {
            tolerated = ReadDataFile(
                datPath.isEmpty() ? fFileName + QStringLiteral(".dat") : datPath, fCfgFile, rateTime, fStore,
                [this](std::uint32_t Rows) {
                    fRowsRead.store(Rows);
                    // Returning false once fCancel is set lets the reader stop partway through the
                    // rows.
                    return !fCancel.load();
                },
                options);
        } catch (const EAbort&) {
            return; // the document is going away
        } catch (const Exception& e) {
            error = e.Message();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Недостаточно памяти для загрузки записи.");
        }
        // After cancellation nothing is queued, because the object may already be in its
        // destructor.
        if (fCancel.load()) return;
        // The queued call runs FinishLoad on the object's thread, and the error and the tolerated
        // list are captured by value.
        QMetaObject::invokeMethod(
            this,
            [this, error, tolerated] {
                fCfgFile.Tolerated += tolerated;
                FinishLoad(error);
            },
            Qt::QueuedConnection);
    });
}

void TComTrade::FinishLoad(const QString& Error) {
    // The final count is reported once more here, so the progress shown matches every row read
    // even if the last timer tick came before the end.
    fProgressTimer.stop();
    fLoaded = true;
    if (fOnProcess) fOnProcess(fRowsRead.load());
    QString error = Error;
    if (error.isEmpty()) {
        try {
            fAFrameList->AfterAllDataLoad(fStore);
            fDFrameList->AfterAllDataLoad(fStore);
            fTimeLine->AfterAllDataLoad(fStore);
            // One measure series per analog column, indexed like fStore.Analog. StartMeasure and
            // FinishMeasure pair them by that index.
            fMeasure.resize(fStore.Analog.size());
            double nearest = 0.0;
            // The cursor starts at the row nearest time zero.
            SetCursor(fTimeLine->GetNerestPoint(0.0, nearest));
            Q_EMIT Loaded();
        } catch (const Exception& e) {
            error = e.Message();
        }
    }
    // Gets an empty string on success, otherwise the read or setup error.
    if (fOnLoaded) fOnLoaded(error);
}

void TComTrade::ChtClick(TChart* Sender, const QPoint& Pos) {
    if (!fTimeLine || !fLoaded || !Sender) return;
    // Every chart shares the time strip's horizontal layout: a pixel column is one time everywhere.
    const QPoint global = Sender->mapToGlobal(Pos);
    const QPoint local = fTimeLine->cht->mapFromGlobal(global);
    const double time = fTimeLine->Series->XScreenToValue(local.x());
    double nearest = 0.0;
    const int index = fTimeLine->GetNerestPoint(time, nearest);
    if (index >= 0) SetCursor(index);
}

void TComTrade::SetCursor(int Index) {
    // An index outside the rows is ignored, and so is any call made before the time strip exists.
    if (!fTimeLine || Index < 0 || static_cast<std::size_t>(Index) >= fStore.Rows()) return;
    fCursor = Index;
    // Store.Time divided by 1000 gives the value that is set on the time strip's cursors.
    const double time = fStore.Time[static_cast<std::size_t>(Index)] / 1000.0;
    fTimeLine->Cursor->SetValue(time);
    fTimeLine->CursorZoom->SetValue(time);
    if (fAFrameList) fAFrameList->SetCursor(Index);
    if (fDFrameList)
        for (TDFrame1* frame : fDFrameList->DisplayList) frame->Cursor->SetValue(time);
    Q_EMIT CursorChanged(Index);
}

void TComTrade::MoveCursorTo(int Index) {
    if (!fTimeLine || !fLoaded || fStore.Rows() == 0) return;
    // The last index is capped at INT32_MAX so it fits an int. For example, 1000 rows allow
    // indices 0 to 999.
    const int last = static_cast<int>(std::min<std::size_t>(fStore.Rows() - 1, INT32_MAX));
    Index = std::clamp(Index, 0, last);
    fTimeLine->ShowTime(fStore.Time[static_cast<std::size_t>(Index)] / 1000.0);
    SetCursor(Index);
}

void TComTrade::MoveCursorBy(int Samples) {
    if (fCursor >= 0)
        MoveCursorTo(
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t(fCursor) + Samples, 0, INT32_MAX)));
}

void TComTrade::MoveCursorByPeriods(int Periods) {
    if (fCursor < 0 || Periods == 0) return;
    // Without a positive frequency, the cursor moves by Periods samples instead.
    if (!(fCfgFile.freq > 0)) return MoveCursorBy(Periods);
    // The row nearest to the time a whole number of periods away: rows need not be evenly spaced.
    const double target =
        fStore.Time[static_cast<std::size_t>(fCursor)] / 1000.0 + Periods * 1000.0 / fCfgFile.freq;
    double nearest = 0.0;
    const int index = fTimeLine->GetTotalNerestPoint(target, nearest);
    // When the nearest row is the cursor itself, it steps one sample in the requested direction so
    // the cursor still moves.
    if (index < 0 || index == fCursor) return MoveCursorBy(Periods > 0 ? 1 : -1);
    MoveCursorTo(index);
}

void TComTrade::TimeLineXZoom() {
    if (fAFrameList)
        for (TAFrame1* frame : fAFrameList->ChtList) frame->cht->Invalidate();
    if (fDFrameList)
        for (TDFrame1* frame : fDFrameList->ChtList)
            if (frame) frame->cht->Invalidate();
    Q_EMIT XZoomChanged();
}

bool TComTrade::ChtVisible(int Harmonic) const {
    // The angle bit is masked out, so harmonic 1 counts as visible only by its mkCurrent1 bit.
    return fVisibleKinds & KindOf(Harmonic) & ~mkAngle;
}

void TComTrade::ChtVisible(int Harmonic, bool Visible) {
    const unsigned kind = KindOf(Harmonic);
    // Showing sets only the current bit, and hiding clears the angle bit as well. StartMeasure
    // still asks for the angle through KindOf(1).
    if (Visible)
        fVisibleKinds |= kind & ~mkAngle;
    else
        fVisibleKinds &= ~kind;
    if (!fAFrameList || !fLoaded) return;
    // Hiding, or showing a harmonic whose bits are all computed, takes effect at once. Otherwise
    // the measures are computed first and FinishMeasure shows the charts.
    if (!Visible || (fComputedKinds & kind) == kind) {
        fAFrameList->SetHarmonicVisible(Harmonic, Visible);
        return;
    }
    StartMeasure();
}

void TComTrade::StartMeasure() {
    // Only one measurer runs at a time. FinishMeasure calls this again afterwards.
    if (fMeasurer.joinable()) return; // the running computation picks up the rest when it ends
    unsigned kinds = 0;
    for (int h : {1, 2, 3, 5})
        if (fVisibleKinds & KindOf(h)) kinds |= KindOf(h);
    kinds &= ~fComputedKinds;
    if (!kinds) return;
    fMeasureKinds = kinds;
    std::vector<TMeasureTarget> targets;
    // The targets point into fStore.Analog and fMeasure, so neither may be resized while the
    // thread runs.
    for (std::size_t c = 0; c < fStore.Analog.size(); ++c)
        targets.push_back({&fStore.Analog[c], &fMeasure[c]});
    for (const auto& channel : fComputed)
        if (channel->Column.Count() == fStore.Rows())
            targets.push_back({&channel->Column, &channel->Measure});
    fMeasurer = std::thread([this, targets, kinds] {
        QString error;
        try {
            ComputeMeasureSeries(fStore.Time.data(), fCfgFile.freq, targets, kinds,
                                 [this] { return !fCancel.load(); });
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Недостаточно памяти для расчёта действующих значений.");
        }
        // After cancellation nothing is queued, because the object may be going away.
        if (fCancel.load()) return;
        QMetaObject::invokeMethod(
            this, [this, error] { FinishMeasure(error); }, Qt::QueuedConnection);
    });
}

void TComTrade::FinishMeasure(const QString& Error) {
    // The worker has returned or is about to, so this join ends at once. It also leaves fMeasurer
    // not joinable, so StartMeasure can start again.
    fMeasurer.join();
    if (Error.isEmpty()) {
        // If a computed channel received data during this run, it was not among the targets, so
        // these kinds are not marked done and the StartMeasure below computes them again.
        if (!fChannelsAdded) fComputedKinds |= fMeasureKinds;
        for (std::size_t c = 0; c < fMeasure.size(); ++c)
            fAFrameList->BindMeasureSeries(static_cast<int>(c), fMeasure[c]);
        for (const auto& channel : fComputed)
            if (channel->Column.Count() == fStore.Rows()) channel->Frame->BindMeasureSeries(channel->Measure);
        // Only harmonics whose bits are all computed get their visibility set.
        for (int h : {1, 2, 3, 5}) {
            const unsigned kind = KindOf(h);
            if ((fComputedKinds & kind) == kind)
                fAFrameList->SetHarmonicVisible(h, (fVisibleKinds & kind & ~mkAngle) != 0);
        }
    }
    fMeasureKinds = 0;
    fChannelsAdded = false;
    Q_EMIT MeasureFinished(Error);
    if (Error.isEmpty()) StartMeasure(); // harmonics switched on meanwhile
}

TAFrame1* TComTrade::AddNewChtFrame(const TAnalog& Analog) {
    if (!fAFrameList || !fTimeLine) return nullptr;
    // A new chart takes the height of the first displayed chart, or 100 when none is shown.
    const int height = fAFrameList->DisplayList.isEmpty() ? 100 : fAFrameList->DisplayList.first()->height();
    const TChtClickEvent click = [this](TChart* Sender, const QPoint& Pos) { ChtClick(Sender, Pos); };
    fAFrameList->AddCharts({Analog}, fTimeLine->cht->BottomAxis(), fCfgFile.freq, click, height);
    // AddCharts appends, so the last entry is the chart just made.
    TAFrame1* frame = fAFrameList->ChtList.last();
    // The new chart shows its group's range, the common one unless ranges go by units or by chart.
    fAFrameList->ApplyRanges();
    auto channel = std::make_unique<TComputedChannel>();
    channel->Frame = frame;
    // The column is still empty here. SetNewChtData fills it once.
    frame->SetColumn(fStore, channel->Column);
    fComputed.push_back(std::move(channel));
    FuncOscilList.append(frame);
    return frame;
}

TComTrade::TComputedChannel* TComTrade::ComputedOf(const TAFrame1* Frame) const {
    for (const auto& channel : fComputed)
        if (channel->Frame == Frame) return channel.get();
    return nullptr;
}

void TComTrade::SetNewChtData(TAFrame1* Frame, TAnalogColumn&& Column, TMeasureSeries&& Measure) {
    TComputedChannel* channel = ComputedOf(Frame);
    // Data is set only once. A channel that already holds samples is left unchanged.
    if (!channel || channel->Column.Count() != 0) return;
    channel->Column = std::move(Column);
    channel->Measure = std::move(Measure);
    Frame->SetColumn(fStore, channel->Column);
    Frame->AfterAllDataLoad();
    Frame->BindMeasureSeries(channel->Measure);
    // The harmonics shown on every chart: the new one shows those it has, the others are computed.
    unsigned present = 0;
    for (TMeasureKind kind : {mkCurrent1, mkCurrent2, mkCurrent3, mkCurrent5, mkAngle})
        if (channel->Measure.Of(kind).size() == channel->Column.Count()) present |= kind;
    for (int h : {1, 2, 3, 5})
        if ((present & KindOf(h)) == KindOf(h)) Frame->SetHarmonicVisible(h, ChtVisible(h));
    // Kinds the new channel lacks are dropped from fComputedKinds, so StartMeasure computes them
    // for every target. For example, a channel with only mkCurrent1 and mkAngle clears the bits
    // for harmonics 2, 3 and 5.
    fComputedKinds &= present;
    // A running measurer did not include this channel, so FinishMeasure must not mark its kinds
    // done.
    if (fMeasurer.joinable()) fChannelsAdded = true;
    if (fLoaded) StartMeasure();
    if (fCursor >= 0) Frame->SetCursor(fCursor);
}

void TComTrade::RemoveNewChtFrame(TAFrame1* Frame) {
    TComputedChannel* channel = ComputedOf(Frame);
    if (!channel || !fAFrameList) return;
    // A channel with samples may be read by the measurer; only one without them goes.
    if (channel->Column.Count() != 0) return;
    FuncOscilList.removeAll(Frame);
    fAFrameList->ChtList.removeAll(Frame);
    fAFrameList->DisplayList.removeAll(Frame);
    fAFrameList->AfterSort();
    fAFrameList->RePainChtList();
    // The channel is erased from fComputed after the chart lists drop the frame, and the frame is
    // deleted last.
    std::erase_if(fComputed, [Frame](const auto& c) { return c->Frame == Frame; });
    delete Frame;
}

const TAnalogColumn* TComTrade::ColumnOf(const TAFrame1* Frame) const {
    if (!fAFrameList) return nullptr;
    if (const TComputedChannel* channel = ComputedOf(Frame)) return &channel->Column;
    // A chart that is not computed is looked up by its position in ChtList, used as the index into
    // fStore.Analog. A position past the end gives null.
    const qsizetype i = fAFrameList->ChtList.indexOf(Frame);
    return i >= 0 && static_cast<std::size_t>(i) < fStore.Analog.size()
               ? &fStore.Analog[static_cast<std::size_t>(i)]
               : nullptr;
}

const TMeasureSeries* TComTrade::MeasureOf(const TAFrame1* Frame, unsigned Kinds) const {
    if (!fAFrameList) return nullptr;
    if (TComputedChannel* channel = ComputedOf(Frame)) {
        for (TMeasureKind kind : {mkCurrent1, mkCurrent2, mkCurrent3, mkCurrent5, mkAngle})
            if ((Kinds & kind) && channel->Measure.Of(kind).size() != channel->Column.Count()) return nullptr;
        return channel->Column.Count() != 0 ? &channel->Measure : nullptr;
    }
    // The measurer fills the record's series; a kind is complete for every channel once it reported it.
    const qsizetype i = fAFrameList->ChtList.indexOf(Frame);
    // Every requested kind must already be in fComputedKinds.
    if (i < 0 || static_cast<std::size_t>(i) >= fMeasure.size() || (fComputedKinds & Kinds) != Kinds)
        return nullptr;
    return &fMeasure[static_cast<std::size_t>(i)];
}
