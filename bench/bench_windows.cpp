// The oscillogram window with the 10^6-row benchmark record (32 analog, 64 digital channels): the repaint
// after a click moves every cursor, and after a cursor key moves it one sample; a switch of the range
// mode ("Масштаб") with its repaint; the click without and with six time labels (6 x 2 line copies in
// each of the 97 charts), and the end of a time label drag.

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uBenchWindow.h"
#include "uDm.h"
#include "uMain.h"
#include "uTimeLable.h"
#include "uTimeLables.h"
#include "ufrmOscil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

TfrmMain* gMain = nullptr;
TfrmOscil* gOscil = nullptr;

void BM_CursorClickRepaint(benchmark::State& State) {
    if (!gOscil) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    TComTrade* doc = gOscil->ComTrade;
    int step = 0;
    for (auto _ : State) ClickTimeStripAndRepaint(*gMain, *gOscil, step++);
    State.counters["analog"] = static_cast<double>(doc->AFrameList()->ChtList.size());
    State.counters["digital"] = static_cast<double>(doc->DFrameList()->ChtList.size());
}
BENCHMARK(BM_CursorClickRepaint)->Unit(benchmark::kMillisecond);

// → and ← in turn, as a user steps through the samples: every cursor moves, then the whole window is
// painted.
void BM_CursorKeyRepaint(benchmark::State& State) {
    if (!gOscil) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    gOscil->setFocus();
    int step = 0;
    for (auto _ : State) {
        QTest::keyClick(gOscil, (step++ % 2) ? Qt::Key_Left : Qt::Key_Right);
        gMain->repaint();
        gOscil->repaint();
    }
    State.counters["analog"] = static_cast<double>(gOscil->ComTrade->AFrameList()->ChtList.size());
}
BENCHMARK(BM_CursorKeyRepaint)->Unit(benchmark::kMillisecond);

// "Масштаб": the three range modes in turn, each applied to the record and the window painted.
void BM_RangeModeSwitch(benchmark::State& State) {
    if (!gOscil) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    const TRangeMode modes[] = {TRangeMode::Units, TRangeMode::Channel, TRangeMode::Common};
    int step = 0;
    for (auto _ : State) {
        gMain->SetRangeMode(modes[step++ % 3]);
        gMain->repaint();
        gOscil->repaint();
    }
    gMain->SetRangeMode(TRangeMode::Common);
    State.counters["analog"] = static_cast<double>(gOscil->ComTrade->AFrameList()->ChtList.size());
}
BENCHMARK(BM_RangeModeSwitch)->Unit(benchmark::kMillisecond);

// Six labels spread over the visible window, so every line copy is drawn.
TTimeLableList* SixLabels() {
    TComTrade* doc = gOscil->ComTrade;
    TTimeLableList* list = TimeLables(doc);
    if (!list) return nullptr;
    while (list->List.size() < TTimeLableList::MaxLables) AddTimeLabel(*gOscil);
    const TChartAxis* axis = doc->TimeLine()->cht->BottomAxis();
    const double min = axis->Minimum(), span = axis->Maximum() - min;
    for (qsizetype i = 0; i < list->List.size(); ++i) {
        TTimeLable* label = list->List[i];
        label->LineLeft->SetValue(min + span * (0.05 + 0.15 * double(i)));
        label->LineRigth->SetValue(min + span * (0.12 + 0.15 * double(i)));
        label->ApplyEdit();
    }
    QTest::qWait(100);
    return list;
}

void BM_CursorClickRepaintWithLabels(benchmark::State& State) {
    TTimeLableList* list = gOscil ? SixLabels() : nullptr;
    if (!list) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    int step = 0;
    for (auto _ : State) ClickTimeStripAndRepaint(*gMain, *gOscil, step++);
    State.counters["labels"] = static_cast<double>(list->List.size());
    State.counters["copies"] =
        static_cast<double>(list->List.size() * 2 * list->List.first()->LeftLines().size());
}
BENCHMARK(BM_CursorClickRepaintWithLabels)->Unit(benchmark::kMillisecond);

// A drag of a label's left line by a few pixels with the mouse; timed from the release (every copy moved,
// the delta text rewritten) to the whole window repainted.
void BM_TimeLabelDragEnd(benchmark::State& State) {
    TTimeLableList* list = gOscil ? SixLabels() : nullptr;
    if (!list) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    TTimeLable* label = list->List.first();
    int step = 0;
    for (auto _ : State) {
        State.PauseTiming();
        const int from = label->LineLeft->LinePos();
        const int to = from + ((step++ % 2) ? -6 : 6);
        QTest::mousePress(label->cht, Qt::LeftButton, {}, QPoint(from, 9));
        QTest::mouseMove(label->cht, QPoint(to, 9));
        State.ResumeTiming();
        QTest::mouseRelease(label->cht, Qt::LeftButton, {}, QPoint(to, 9));
        gMain->repaint();
        gOscil->repaint();
    }
    State.counters["copies"] = static_cast<double>(label->LeftLines().size());
}
BENCHMARK(BM_TimeLabelDragEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Tdm settings(dir.filePath(QStringLiteral("Config.ini")));
    TfrmMain main;
    InstallTimeLables(main);
    gMain = &main;
    gOscil = OpenBenchRecord(main);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
