// Loading speed of the data reader on the generated benchmark records (bench/out, made by scripts/bench.sh).

#include "uBenchDir.h"
#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uMeasure.h"
#include "uRecord.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>

namespace {

// Reads Base's data file again and again with the time base the program makes, in MB of data file per s.
void ReadRecordData(benchmark::State& State, const QString& Base, bool Extended) {
    // Skips instead of failing when the generated record is absent, and stops before the cfg is
    // loaded.
    if (!QFileInfo::exists(Base + ".dat")) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    TCfgFile cfg;
    // The cfg and time base are built once, outside the loop, so only the data file read is timed.
    LoadCfgFile(Base + ".cfg", TLoadOptions(TEncoding::Windows, Extended), cfg);
    TRateTime timeBase;
    CreateTimeBase(timeBase, cfg);
    const double bytes = static_cast<double>(QFileInfo(Base + ".dat").size());
    for (auto _ : State) {
        // A fresh store on each pass, so every read starts empty and the store's teardown is part
        // of the time.
        TSampleStore store;
        ReadDataFile(Base + ".dat", cfg, timeBase, store);
        benchmark::DoNotOptimize(store.Time.data());
    }
    // With kIsIterationInvariantRate the file's MB are multiplied by the iteration count and
    // divided by elapsed time; e.g. 50 MB read 10 times in 2 s gives 250 MB/s.
    State.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadDataFile(benchmark::State& State) {
    // range(0) is the Arg value, so Arg(100000) reads bench_100000.cfg and bench_100000.dat.
    ReadRecordData(State, BenchDir() + QStringLiteral("/bench_%1").arg(State.range(0)), false);
}
BENCHMARK(BM_ReadDataFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same text rows read with extended reading, whose tolerances must cost ordinary records nothing.
void BM_ReadDataFileExtended(benchmark::State& State) {
    ReadRecordData(State, BenchDir() + QStringLiteral("/bench_1000000"), true);
}
BENCHMARK(BM_ReadDataFileExtended)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 10^6 rows as a BINARY record, read with extended reading.
void BM_ReadBinaryFile(benchmark::State& State) {
    ReadRecordData(State, BenchDir() + QStringLiteral("/bench_1000000_binary"), true);
}
BENCHMARK(BM_ReadBinaryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 10^6-row record, loaded once for the measurement benchmarks.
const TSampleStore* BenchStore(TCfgFile& Cfg) {
    static TCfgFile cfg;
    static TSampleStore store;
    // The record is loaded on the first call that finds the file; while it is absent, each call
    // checks again and returns null.
    static bool loaded = false;
    const QString base = BenchDir() + QStringLiteral("/bench_1000000");
    if (!loaded && QFileInfo::exists(base + ".dat")) {
        LoadCfgFile(base + ".cfg", TEncoding::Windows, cfg);
        TRateTime timeBase;
        timeBase.CreateTimeLine(cfg.nrates, cfg.samp, cfg.timemult, cfg.dt_First, cfg.dt_Trigger);
        ReadDataFile(base + ".dat", cfg, timeBase, store);
        loaded = true;
    }
    // Copied out on every call; if nothing loaded, this is a default-constructed cfg.
    Cfg = cfg;
    return loaded ? &store : nullptr;
}

void BM_MeasureSeries(benchmark::State& State) {
    TCfgFile cfg;
    const TSampleStore* store = BenchStore(cfg);
    if (!store) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    // Indices 0..n-1, so every analog column is measured.
    std::vector<std::size_t> channels(store->Analog.size());
    for (std::size_t c = 0; c < channels.size(); ++c) channels[c] = c;
    for (auto _ : State) {
        std::vector<TMeasureSeries> series;
        ComputeMeasureSeries(*store, cfg.freq, channels, mkAll, series);
        benchmark::DoNotOptimize(series.data());
    }
}
// Exactly one iteration is run.
BENCHMARK(BM_MeasureSeries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CursorReadout(benchmark::State& State) {
    TCfgFile cfg;
    const TSampleStore* store = BenchStore(cfg);
    if (!store) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    // One calculator per analog column, built before the loop so that only the readouts are timed.
    std::vector<std::unique_ptr<TCurrentCalc>> calcs;
    for (const TAnalogColumn& column : store->Analog)
        calcs.push_back(std::make_unique<TCurrentCalc>(store->Time.data(), column, cfg.freq));
    std::size_t p = 12345;
    for (auto _ : State) {
        for (const auto& calc : calcs) {
            double angle;
            benchmark::DoNotOptimize(calc->CalcCurrentValues(p, angle));
        }
        // Steps the cursor pseudo-randomly over the rows: from 12345 the next is (12345·7919+1)
        // mod 1000000 = 760056 for a record of 10^6 rows.
        p = (p * 7919 + 1) % store->Rows();
    }
}
// No UseRealTime here, so CPU time is reported.
BENCHMARK(BM_CursorReadout)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
