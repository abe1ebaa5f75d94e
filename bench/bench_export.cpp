// Writing the 10^6-row benchmark record (bench/out, made by scripts/bench.sh) as an export does, the record
// read once: a CSV table and a COMTRADE record in either data file type. scripts/bench.sh also times the
// whole `wavelook-cli export` beside `info --data`.

#include "uBenchDir.h"
#include "uComTradeFile.h"
#include "uExport.h"
#include "uRecord.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

struct TBenchRecord {
    QString Base = BenchDir() + QStringLiteral("/bench_1000000");
    TCfgFile Cfg;
    TSampleStore Store;
    bool Read = false;
};

const TBenchRecord& Record() {
    static const std::unique_ptr<TBenchRecord> record = [] {
        auto r = std::make_unique<TBenchRecord>();
        if (QFileInfo::exists(r->Base + ".dat")) {
            ReadRecord(r->Base + ".cfg", TLoadOptions(), true, r->Cfg, r->Store);
            r->Read = true;
        }
        return r;
    }();
    return *record;
}

// Exports the whole record again and again into bench/out/export, in MB written per s.
void Export(benchmark::State& State, TExportFormat Format, const QString& Name) {
    const TBenchRecord& r = Record();
    if (!r.Read) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    const QString dir = BenchDir() + QStringLiteral("/export");
    QDir().mkpath(dir);
    TExportOptions options;
    options.Format = Format;
    options.OutPath = dir + u'/' + Name;
    const TExportSource source = ExportSourceOf(r.Base, r.Cfg, r.Store);
    qint64 bytes = 0;
    for (auto _ : State) {
        const TExportResult result = ExportRecord(source, options);
        bytes = 0;
        for (const QString& f : result.Files) bytes += QFileInfo(f).size();
    }
    State.counters["MB/s"] =
        benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    QDir(dir).removeRecursively();
}

void BM_ExportCsv(benchmark::State& State) {
    Export(State, TExportFormat::CSV, QStringLiteral("t.csv"));
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportBinary(benchmark::State& State) {
    Export(State, TExportFormat::ComTradeBinary, QStringLiteral("b.cfg"));
}
BENCHMARK(BM_ExportBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportAscii(benchmark::State& State) {
    Export(State, TExportFormat::ComTradeAscii, QStringLiteral("a.cfg"));
}
BENCHMARK(BM_ExportAscii)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
