// Loading speed of the data reader on the generated benchmark records (bench/out, made by scripts/bench.sh).

#include "uComTradeFile.h"
#include "uDataReader.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>

namespace {

QString RecordDir() {
    const QByteArray dir = qgetenv("WAVELOOK_BENCH_DIR");
    return dir.isEmpty() ? QStringLiteral(WAVELOOK_BENCH_DIR) : QString::fromLocal8Bit(dir);
}

void BM_ReadDataFile(benchmark::State& State) {
    const QString base = RecordDir() + QStringLiteral("/bench_%1").arg(State.range(0));
    if (!QFileInfo::exists(base + ".dat")) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    TCfgFile cfg;
    LoadCfgFile(base + ".cfg", TEncoding::Windows, cfg);
    TRateTime timeBase;
    timeBase.CreateTimeLine(cfg.nrates, cfg.samp, cfg.timemult, cfg.dt_First, cfg.dt_Trigger);
    const double bytes = static_cast<double>(QFileInfo(base + ".dat").size());
    for (auto _ : State) {
        TSampleStore store;
        ReadDataFile(base + ".dat", cfg, timeBase, store);
        benchmark::DoNotOptimize(store.Time.data());
    }
    State.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadDataFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
