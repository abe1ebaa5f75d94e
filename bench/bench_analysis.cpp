// Fault analysis on the 10^6-row benchmark record (10 kHz, 200 samples a period, bay "L1"): the spectrum
// of 50 orders following a cursor move (the window's refresh and repaint, and the computation alone), the
// impedance trajectories of the six loops over the whole record as the characteristic draws them, the
// trajectory window computing and repainting them after the visible window changed, and the six sequence
// traces of the bay over every row.

#include "UComTrade.h"
#include "uAnalysis.h"
#include "uBayTraces.h"
#include "uBenchWindow.h"
#include "uDm.h"
#include "uHarmonicsWindow.h"
#include "uMain.h"
#include "uRecordAnalysis.h"
#include "uTimeLine.h"
#include "uTrajectoryWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

namespace {

TfrmOscil* gOscil = nullptr;

bool Ready(benchmark::State& State) {
    if (gOscil) return true;
    State.SkipWithError("record missing: run scripts/bench.sh");
    return false;
}

TComTrade& Doc() {
    return *gOscil->ComTrade;
}

const TBay& BayL1() {
    return RecordAnalysis(&Doc())->Bays().front();
}

// The cursor moves; the open spectrum window computes 50 orders of one channel and repaints its bars.
void BM_SpectrumFollowsCursor(benchmark::State& State) {
    if (!Ready(State)) return;
    TfrmSpectrum* window = OpenAnalysisWindow<TfrmSpectrum>(gOscil);
    const int rows = static_cast<int>(Doc().Store().Rows());
    int step = 0;
    for (auto _ : State) {
        Doc().SetCursor((1000 + step++ * 7919) % rows);
        window->cht->repaint();
        // The channel charts' own repaint after the move is not the spectrum's.
        State.PauseTiming();
        QCoreApplication::processEvents();
        State.ResumeTiming();
    }
    State.counters["orders"] =
        window->Spectrum() ? static_cast<double>(window->Spectrum()->Harmonics.size()) : 0;
    window->close();
}
BENCHMARK(BM_SpectrumFollowsCursor)->Unit(benchmark::kMillisecond);

// The spectrum alone, at a new sample each time.
void BM_Spectrum50Orders(benchmark::State& State) {
    if (!Ready(State)) return;
    const TCurrentCalc calc(Doc().Store().Time.data(), Doc().Store().Analog[0], Doc().CfgFile().freq);
    std::size_t p = 1000;
    for (auto _ : State) {
        benchmark::DoNotOptimize(CalcSpectrum(calc, p));
        p = (p + 7919) % Doc().Store().Rows();
    }
}
BENCHMARK(BM_Spectrum50Orders)->Unit(benchmark::kMicrosecond);

// The six loops' trajectories over every row, thinned to the points a characteristic plot draws.
void BM_SixLoopTrajectories(benchmark::State& State) {
    if (!Ready(State)) return;
    const TBayReader reader(Doc().CfgFile(), Doc().Store(), BayL1(), TSide::Recorded);
    const std::vector<TLoop> loops{lpAB, lpBC, lpCA, lpAG, lpBG, lpCG};
    std::size_t points = 0;
    for (auto _ : State) {
        points = 0;
        for (const auto& loop : LoopTrajectories(reader, loops, TPhasor(0.7, 0), 0, reader.Rows() - 1, 2000))
            points += loop.size();
    }
    State.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_SixLoopTrajectories)->Unit(benchmark::kMillisecond);

// The visible window changes (the whole record, then all but its last millisecond, in turn); the open
// trajectory window computes the six loops over it and repaints.
void BM_TrajectoryWindowRedraw(benchmark::State& State) {
    if (!Ready(State)) return;
    TfrmTrajectory* window = OpenAnalysisWindow<TfrmTrajectory>(gOscil);
    TTimeLine* line = Doc().TimeLine();
    const TSampleStore& store = Doc().Store();
    const double first = store.Time[0] / 1000.0, last = store.Time[store.Rows() - 1] / 1000.0;
    int step = 0;
    for (auto _ : State) {
        line->Area->SetStartValue(first);
        line->Area->SetEndValue(step++ % 2 ? last - 1 : last);
        line->AreaResized();
        window->cht->repaint();
        State.PauseTiming();
        QCoreApplication::processEvents();
        State.ResumeTiming();
    }
    State.counters["loops"] = static_cast<double>(window->Traces().size());
    State.counters["points"] =
        window->Traces().empty() ? 0 : static_cast<double>(window->Traces()[0].Points.size());
    window->close();
}
BENCHMARK(BM_TrajectoryWindowRedraw)->Unit(benchmark::kMillisecond);

// |U1|, |U2|, |3U0|, |I1|, |I2|, |3I0| of bay L1 for every one of the 10^6 rows.
void BM_SixSequenceTraces(benchmark::State& State) {
    if (!Ready(State)) return;
    const TBayReader reader(Doc().CfgFile(), Doc().Store(), BayL1(), TSide::Recorded);
    std::vector<TColumnBuffer<double>> out;
    for (auto _ : State) ComputeBayTraces(reader, {tkU1, tkU2, tk3U0, tkI1, tkI2, tk3I0}, {}, out);
    State.counters["rows"] = static_cast<double>(reader.Rows());
}
BENCHMARK(BM_SixSequenceTraces)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Tdm settings(dir.filePath(QStringLiteral("Config.ini")));
    TfrmMain main;
    InstallAnalysis(main);
    gOscil = OpenBenchRecord(main);
    if (gOscil && (!RecordAnalysis(gOscil->ComTrade) || RecordAnalysis(gOscil->ComTrade)->Bays().empty()))
        gOscil = nullptr;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
