// The oscillogram window with the 10^6-row benchmark record (32 analog, 64 digital channels): the repaint
// after a click moves every cursor.

#include "UComTrade.h"
#include "uDm.h"
#include "uMain.h"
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
    TChart* strip = doc->TimeLine()->cht;
    const int left = strip->ChartRect().left() + 5, width = strip->ChartRect().width() - 10;
    int step = 0;
    for (auto _ : State) {
        // A click at a new place on the time strip, then the whole window painted at once.
        const QPoint at(left + (step++ * 37) % width, strip->height() / 2);
        doc->ChtClick(strip, at);
        gMain->repaint();
        gOscil->repaint();
    }
    State.counters["analog"] = static_cast<double>(doc->AFrameList()->ChtList.size());
    State.counters["digital"] = static_cast<double>(doc->DFrameList()->ChtList.size());
}
BENCHMARK(BM_CursorClickRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Tdm settings(dir.filePath(QStringLiteral("Config.ini")));
    TfrmMain main;
    main.resize(1600, 1000);
    main.show();
    const QByteArray env = qgetenv("WAVELOOK_BENCH_DIR");
    const QString record =
        (env.isEmpty() ? QStringLiteral(WAVELOOK_BENCH_DIR) : QString::fromLocal8Bit(env)) +
        "/bench_1000000.cfg";
    if (QFileInfo::exists(record)) {
        gMain = &main;
        gOscil = main.OpenFile(record);
        if (!QTest::qWaitFor([] { return gOscil->Loaded(); }, 120000)) gOscil = nullptr;
        if (gOscil) main.MdiArea()->activeSubWindow()->showMaximized();
        QTest::qWait(200);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
