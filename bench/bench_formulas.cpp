// Computed charts on the 10^6-row benchmark record: the formula's cost per sample apart from the sources'
// measurement series, and a record whose template re-creates five charts in the window; the channel view
// dialog on the 10^5-row record (32 analog, 64 digital channels).

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uBenchDir.h"
#include "uChlView.h"
#include "uComTradeFile.h"
#include "uDFrameList.h"
#include "uDataReader.h"
#include "uDm.h"
#include "uMain.h"
#include "uRecordTamplate.h"
#include "uStoreViews.h"
#include "uTamplate.h"
#include "uTemplateList.h"
#include "ufrmOscil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString Formula = QStringLiteral("DivNotNull(S1, D1, 0.5, 0) + Left('S2', 1) * 2 - Sqrt(Abs(S3))");

QString RecordBase() {
    return BenchDir() + QStringLiteral("/bench_1000000");
}

struct TBenchRecord {
    TCfgFile Cfg;
    TSampleStore Store;
    std::unique_ptr<TStoreViews> Views;
    TAChartAr Sources;
};

// The record read once, with three current channels as sources 1 to 3 and their series computed.
TBenchRecord* Record() {
    static std::unique_ptr<TBenchRecord> record;
    static bool tried = false;
    if (tried) return record.get();
    tried = true;
    const QString base = RecordBase();
    if (!QFileInfo::exists(base + ".dat")) return nullptr;
    record = std::make_unique<TBenchRecord>();
    LoadCfgFile(base + ".cfg", TEncoding::Windows, record->Cfg);
    TRateTime timeBase;
    const TCfgFile& cfg = record->Cfg;
    timeBase.CreateTimeLine(cfg.nrates, cfg.samp, cfg.timemult, cfg.dt_First, cfg.dt_Trigger);
    ReadDataFile(base + ".dat", cfg, timeBase, record->Store);
    record->Views = std::make_unique<TStoreViews>(cfg, record->Store);
    for (int c = 0; c < 3; ++c) {
        record->Sources.push_back(record->Views->Source(c));
        record->Sources.back()->EnsureSeries();
    }
    return record.get();
}

void Bind(TFormulaProgram& Program, const TAChartAr& Sources) {
    Program.OnGetValue = [&Sources](TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                                    TFormulaArgs Args, bool& Done) {
        TTamplate::CalckValue(Sources, Sender, Identifier, Value, Args, Done);
    };
}

// The sources' first-harmonic RMS and angle series, which the formula reads through D1.
void BM_SourceSeries(benchmark::State& State) {
    TBenchRecord* r = Record();
    if (!r) return State.SkipWithError("record missing: run scripts/bench.sh");
    for (auto _ : State) {
        TSourceChart source(r->Store.Time.data(), r->Store.Analog[0], r->Cfg.freq);
        source.EnsureSeries();
        benchmark::DoNotOptimize(source.Current1());
    }
}
BENCHMARK(BM_SourceSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The formula run once per sample on one thread: the interpreter and the resolver alone.
void BM_FormulaRun(benchmark::State& State) {
    TBenchRecord* r = Record();
    if (!r) return State.SkipWithError("record missing: run scripts/bench.sh");
    TFormulaProgram program;
    Bind(program, r->Sources);
    program.SetSource(TFormulaProgram::ProgramText(Formula));
    const int rows = static_cast<int>(r->Store.Rows());
    for (auto _ : State) {
        double sum = 0;
        for (int i = 0; i < rows; ++i) {
            program.Tag = i;
            sum += program.RunReal();
        }
        benchmark::DoNotOptimize(sum);
    }
    State.counters["s/sample"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormulaRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole computing part of creating the chart: the value loop over the samples in parallel chunks (Arg:
// threads, 0 for one per core), the column, and the new chart's own measurement series.
void BM_CalcNewChart(benchmark::State& State) {
    TBenchRecord* r = Record();
    if (!r) return State.SkipWithError("record missing: run scripts/bench.sh");
    TAnalog analog = r->Cfg.AnalogChenel[0];
    analog.ch_id = QStringLiteral("F");
    TEvalControl control;
    control.Threads = static_cast<int>(State.range(0));
    for (auto _ : State) {
        TFormulaProgram program;
        Bind(program, r->Sources);
        TComputedChart chart;
        chart.Frequency = r->Cfg.freq;
        std::vector<TChartMessage> messages;
        const bool created =
            TTamplate::CalcNewChart(chart, analog, program, Formula, QString(),
                                    {r->Store.Time.data(), r->Store.Rows()}, messages, control);
        if (!created) return State.SkipWithError("the formula failed");
        benchmark::DoNotOptimize(chart.Column.Count());
    }
    State.counters["s/sample"] =
        benchmark::Counter(static_cast<double>(r->Store.Rows()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalcNewChart)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The record opened in its window with a template that re-creates five charts: the time to the record shown
// (as without a template) and to the last chart computed.
void BM_TemplateFiveCharts(benchmark::State& State) {
    const QString base = RecordBase();
    if (!QFileInfo::exists(base + ".dat")) return State.SkipWithError("record missing: run scripts/bench.sh");
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("bench"));
    QFile::link(base + ".cfg", link + ".cfg");
    QFile::link(base + ".dat", link + ".dat");
    QFile cve(link + ".cve");
    if (!cve.open(QIODevice::WriteOnly)) return State.SkipWithError("no template file");
    QByteArray text = "[ChartCreate]\r\n";
    for (int k = 1; k <= 5; ++k)
        text += "Chart_F" + QByteArray::number(k) + "=F" + QByteArray::number(k) + "\r\n";
    for (int k = 1; k <= 5; ++k)
        text += "[F" + QByteArray::number(k) + "]\r\nSourceChartName=L" + QByteArray::number(k % 4 + 1) +
                " IA,L1 IB,L1 IC\r\nChartInfoStr=F" + QByteArray::number(k) + "@" + Formula.toLatin1() +
                "@@\r\nmin=-99999\r\nmax=99999\r\n";
    cve.write(text);
    cve.close();
    Tdm settings(dir.filePath(QStringLiteral("Config.ini")));
    double shown = 0, done = 0;
    for (auto _ : State) {
        TfrmMain main;
        InstallTamplate(main);
        main.resize(1600, 1000);
        main.show();
        QElapsedTimer timer;
        timer.start();
        QPointer<TfrmOscil> oscil = main.OpenFile(link + ".cfg");
        if (!QTest::qWaitFor([&] { return oscil && oscil->Loaded(); }, 120000))
            return State.SkipWithError("the record did not load");
        shown = static_cast<double>(timer.elapsed());
        TComTrade* doc = oscil->ComTrade;
        if (!QTest::qWaitFor([&] { return FindTamplate(doc) && !FindTamplate(doc)->Busy(); }, 300000))
            return State.SkipWithError("the charts did not finish");
        done = static_cast<double>(timer.elapsed());
        if (doc->FuncOscilList.size() != 5) return State.SkipWithError("a chart is missing");
    }
    State.counters["shown_ms"] = shown;
    State.counters["charts_done_ms"] = done;
}
BENCHMARK(BM_TemplateFiveCharts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The channel view dialog of the 10^5-row record: from the command to the dialog shown, a visibility
// template applied to the analog page (half the channels, saved to the template file), and every strip
// hidden with "Скрыть все каналы" (re-laid out and saved).
void BM_ChannelViewDialog(benchmark::State& State) {
    const QString base = BenchDir() + QStringLiteral("/bench_100000");
    if (!QFileInfo::exists(base + ".dat")) return State.SkipWithError("record missing: run scripts/bench.sh");
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("bench"));
    QFile::link(base + ".cfg", link + ".cfg");
    QFile::link(base + ".dat", link + ".dat");
    Tdm settings(dir.filePath(QStringLiteral("Config.ini")));
    TfrmMain main;
    InstallTamplate(main);
    InstallChlView(main);
    main.resize(1600, 1000);
    main.show();
    QPointer<TfrmOscil> oscil = main.OpenFile(link + ".cfg");
    if (!QTest::qWaitFor([&] { return oscil && oscil->Loaded() && FindTamplate(oscil->ComTrade); }, 120000))
        return State.SkipWithError("the record did not load");
    TComTrade* doc = oscil->ComTrade;
    QStringList half;
    for (int i = 0; i < doc->AFrameList()->ChtList.size(); i += 2)
        half.append(doc->AFrameList()->ChtList[i]->Info.ch_id);
    double shown = 0, applied = 0, hidden = 0;
    for (auto _ : State) {
        QElapsedTimer timer;
        timer.start();
        main.actChanelView->trigger();
        TfrmChlView* dialog = FindChlView(*doc);
        if (!dialog || !QTest::qWaitForWindowExposed(dialog)) return State.SkipWithError("no dialog");
        QCoreApplication::processEvents();
        shown = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        dialog->TemplateApply(dialog->ATemplateLst, half);
        QCoreApplication::processEvents();
        applied = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        dialog->lstDualD->btnHideAll->click();
        QCoreApplication::processEvents();
        hidden = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        dialog->lstDualD->btnShowAll->click();
        dialog->close();
        QTest::qWait(0);
    }
    State.counters["shown_ms"] = shown;
    State.counters["template_ms"] = applied;
    State.counters["hide_strips_ms"] = hidden;
}
BENCHMARK(BM_ChannelViewDialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
