// Phasor diagrams on the 10^6-row benchmark record (32 analog channels): the refresh of two open diagrams
// after a cursor move, the whole click with them open, and a polygon characteristic applied and drawn.

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uBenchWindow.h"
#include "uDm.h"
#include "uMain.h"
#include "uMessages.h"
#include "uOZ_DZ.h"
#include "uRoundOscil.h"
#include "ufrmOscil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

TfrmMain* gMain = nullptr;
TfrmOscil* gOscil = nullptr;
QList<TfrmRoundOscil*> gDiagrams;

bool Ready(benchmark::State& State) {
    if (gOscil && gDiagrams.size() == 2) return true;
    State.SkipWithError("record missing: run scripts/bench.sh");
    return false;
}

// Both diagrams read every channel at the new cursor and repaint (one with its legend shown). The channel
// charts' own repaint after the cursor move is done before the timing starts.
void BM_TwoDiagramsRefresh(benchmark::State& State) {
    if (!Ready(State)) return;
    TComTrade* doc = gOscil->ComTrade;
    const int rows = static_cast<int>(doc->Store().Rows());
    int step = 0;
    for (auto _ : State) {
        State.PauseTiming();
        doc->AFrameList()->SetCursor((1000 + step++ * 7919) % rows);
        QCoreApplication::processEvents();
        State.ResumeTiming();
        for (TfrmRoundOscil* d : gDiagrams) d->CursorChangePos();
        QCoreApplication::processEvents();
    }
    State.counters["channels"] = static_cast<double>(gDiagrams.first()->Items().size());
}

BENCHMARK(BM_TwoDiagramsRefresh)->Unit(benchmark::kMillisecond);

// A click on the time strip with both diagrams following the cursor, then the whole window painted.
void BM_CursorClickRepaintTwoDiagrams(benchmark::State& State) {
    if (!Ready(State)) return;
    int step = 0;
    for (auto _ : State) ClickTimeStripAndRepaint(*gMain, *gOscil, step++);
}
BENCHMARK(BM_CursorClickRepaintTwoDiagrams)->Unit(benchmark::kMillisecond);

// A polygon (3591 + 3591 points) computed, put into the diagram's series and drawn.
void BM_PolygonApplyRepaint(benchmark::State& State) {
    if (!Ready(State)) return;
    TfrmRoundOscil* d = gDiagrams.first();
    d->imgAddClick();
    TfrmOZ_DZ* w = d->frmOZ_DZ;
    w->seFpr->setValue(65);
    w->seXy->setValue(2000);
    w->seRpr->setValue(1500);
    w->cbbType->setCurrentIndex(otPoligon);
    for (auto _ : State) {
        w->btnOkClick();
        d->cht->repaint();
    }
    State.counters["points"] = static_cast<double>(d->sOZ_DZ->Count() + d->sOZ_DZ_Off->Count());
    w->close();
}
BENCHMARK(BM_PolygonApplyRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A failing parameter set reports on the terminal instead of a modal box.
    MessageBoxSeam() = [](QWidget*, QMessageBox::Icon, const QString&, const QString& Text) {
        std::fprintf(stderr, "%s\n", Text.toUtf8().constData());
    };
    QTemporaryDir dir;
    Tdm settings(dir.filePath(QStringLiteral("Config.ini")));
    TfrmMain main;
    InstallRoundOscil(main);
    gMain = &main;
    gOscil = OpenBenchRecord(main);
    if (gOscil) {
        main.actRoundOscil->trigger();
        main.actRoundOscilCurentValue->trigger();
        gDiagrams = RoundOscilList(gOscil->ComTrade)->Items();
        if (!gDiagrams.isEmpty()) gDiagrams.first()->pnlInfoClick();
        QTest::qWait(200);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
