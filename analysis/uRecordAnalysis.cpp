/*
 * Keeps one record's bays and turns each bay's requested traces into computed charts of the
 * record. CreateTraces queues one job per bay, holding only the trace kinds that have no chart and
 * are not already queued or running. Pump runs at most one worker thread at a time: it computes
 * and scales the values, marks gaps, computes measure series and then posts JobDone to this
 * object's thread. JobDone joins the worker, adds the charts to the document, applies the
 * template's visibility and pumps the next job. The destructor sets fCancel, which the worker and
 * JobDone both check.
 */
#include "uRecordAnalysis.h"

#include "UComTrade.h"
#include "uAFrame.h"
#include "uAFrameList.h"
#include "uIniFile.h"
#include "uRecordTamplate.h"

#include <cmath>
#include <limits>

// Bay and Kinds are set before the worker starts and are only read afterwards. Charts is filled by
// the worker and read by JobDone only after the join.
struct TRecordAnalysis::TJob {
    TBay Bay;
    std::vector<TTraceKind> Kinds;
    // Filled by the worker: one chart per kind.
    struct TChart {
        TAnalog Info;
        TAnalogColumn Column;
        TMeasureSeries Measure;
    };
    std::vector<TChart> Charts;
};

// Bays are loaded from the template only when it is not marked as written for another encoding.
// When it is, or when loading yields nothing, they are found from the record's configuration.
TRecordAnalysis::TRecordAnalysis(TComTrade& Document) : QObject(&Document), fDoc(Document) {
    setObjectName(QStringLiteral("Analysis"));
    std::optional<std::vector<TBay>> kept =
        Foreign().isEmpty() ? LoadBays(*Ini(), fDoc.CfgFile()) : std::nullopt;
    fBays = kept ? std::move(*kept) : FindBays(fDoc.CfgFile());
}

// Setting the flag first lets the worker stop early. Joining while the members still exist keeps
// the thread from using a destroyed object through its captured this.
TRecordAnalysis::~TRecordAnalysis() {
    fCancel.store(true);
    if (fWorker.joinable()) fWorker.join();
}

// The template object's own store is used when there is one. Otherwise a store on the template
// file name is made once and kept in fOwnIni.
TIniFile* TRecordAnalysis::Ini() {
    if (TRecordTamplate* tamplate = FindTamplate(&fDoc)) return tamplate->Tamplate().Ini();
    if (!fOwnIni) fOwnIni = std::make_unique<TIniFile>(TamplateFileName(fDoc.FileName()), true);
    return fOwnIni.get();
}

QString TRecordAnalysis::Foreign() const {
    TRecordTamplate* tamplate = FindTamplate(&fDoc);
    return tamplate ? tamplate->Tamplate().ForeignEncodingHint() : QString();
}

void TRecordAnalysis::SetBays(std::vector<TBay> Bays) {
    // A template written for another encoding is left as it is, the bays too.
    if (const QString foreign = Foreign(); !foreign.isEmpty()) throw Exception(foreign);
    // Saving happens before fBays is replaced, so a write error raised here leaves the current
    // bays in place.
    SaveBays(*Ini(), fDoc.CfgFile(), Bays);
    fBays = std::move(Bays);
    // A chart of a record cannot go while it is open: a trace no longer asked for is hidden, and one asked
    // for again shows.
    for (const auto& [name, frame] : fFrames) {
        // A chart is wanted when some bay still lists a key whose trace name equals the chart's
        // name. Only charts whose visibility differs are toggled, and a chart already destroyed is
        // skipped through its null QPointer.
        bool wanted = false;
        for (const TBay& bay : fBays)
            for (const QString& key : bay.Charts)
                if (const auto kind = TraceFromKey(key); kind && TraceName(*kind, bay.Name) == name)
                    wanted = true;
        if (frame && frame->isHidden() == wanted) frame->setVisible(wanted);
    }
    Q_EMIT BaysChanged();
    // Only kinds newly asked for get queued, because CreateTraces skips names that already have a
    // chart.
    CreateTraces();
}

TAFrame1* TRecordAnalysis::TraceFrame(const QString& Name) const {
    for (const auto& [name, frame] : fFrames)
        if (name == Name) return frame;
    return nullptr;
}

void TRecordAnalysis::CreateTraces() {
    // Rejects a name that already has a chart or sits in a queued or running job, so calling
    // CreateTraces repeatedly makes no duplicate charts.
    auto wanted = [this](const QString& Name) {
        if (TraceFrame(Name)) return false;
        for (const auto& job : fQueue)
            for (TTraceKind k : job->Kinds)
                if (TraceName(k, job->Bay.Name) == Name) return false;
        if (fJob)
            for (TTraceKind k : fJob->Kinds)
                if (TraceName(k, fJob->Bay.Name) == Name) return false;
        return true;
    };
    for (const TBay& bay : fBays) {
        auto job = std::make_unique<TJob>();
        job->Bay = bay;
        for (const QString& key : bay.Charts) {
            const std::optional<TTraceKind> kind = TraceFromKey(key);
            if (kind && TraceAvailable(bay, *kind) && wanted(TraceName(*kind, bay.Name)))
                job->Kinds.push_back(*kind);
        }
        // A bay with nothing new to make adds no job.
        if (!job->Kinds.empty()) fQueue.push_back(std::move(job));
    }
    Pump();
}

void TRecordAnalysis::Pump() {
    // One job at a time: a call while a worker runs returns at once, and JobDone pumps the next
    // job.
    if (fJob || fQueue.empty()) return;
    fJob = std::move(fQueue.front());
    fQueue.erase(fQueue.begin());
    // The worker gets a raw pointer to the job. fJob keeps owning it until JobDone, which joins
    // the thread before taking it.
    fWorker = std::thread([this, job = fJob.get()] {
        const TCfgFile& cfg = fDoc.CfgFile();
        const TSampleStore& store = fDoc.Store();
        const TBayReader reader(cfg, store, job->Bay, job->Bay.Side);
        std::vector<TColumnBuffer<double>> values;
        // When ComputeBayTraces fails, no chart is made, but JobDone is still posted below so the
        // queue moves on.
        if (ComputeBayTraces(reader, job->Kinds, K0Of(job->Bay.Line), values, {}, &fCancel, Threads)) {
            for (std::size_t k = 0; k < job->Kinds.size() && !fCancel.load(); ++k) {
                const TColumnBuffer<double>& v = values[k];
                double largest = 0;
                for (std::size_t i = 0; i < v.size(); ++i)
                    if (std::isfinite(v[i])) largest = std::max(largest, std::fabs(v[i]));
                // The largest finite magnitude of the whole trace chooses its unit, so one divisor
                // scales every row.
                const TTraceUnit unit = TraceUnitFor(job->Kinds[k], largest);
                // Rows without a value are gaps holding 0, as in the charts made from formulas.
                std::vector<double> scaled(v.size());
                std::vector<std::uint32_t> gaps;
                for (std::size_t i = 0; i < v.size(); ++i) {
                    scaled[i] = std::isfinite(v[i]) ? v[i] / unit.Divisor : 0.0;
                    if (!std::isfinite(v[i])) gaps.push_back(static_cast<std::uint32_t>(i));
                }
                TJob::TChart chart;
                chart.Info.ch_id = TraceName(job->Kinds[k], job->Bay.Name);
                chart.Info.uu = unit.Unit;
                chart.Info.ccbm = job->Bay.Name;
                chart.Info.min = -std::numeric_limits<std::int32_t>::max();
                chart.Info.max = std::numeric_limits<std::int32_t>::max();
                chart.Column = TAnalogColumn(1, 0, chart.Info.min, chart.Info.max);
                chart.Column.AssignValues(scaled.data(), scaled.size());
                chart.Column.SetGaps(gaps);
                job->Charts.push_back(std::move(chart));
            }
            std::vector<TMeasureTarget> targets;
            for (TJob::TChart& chart : job->Charts) targets.push_back({&chart.Column, &chart.Measure});
            // The measure series are computed for all charts in one call through pointers into
            // job->Charts. Nothing is added to that vector after targets is built, so the pointers
            // stay valid.
            ComputeMeasureSeries(
                store.Time.data(), cfg.freq, targets, mkCurrent1 | mkAngle,
                [this] { return !fCancel.load(); }, Threads);
        }
        // Queued to this object's thread, so the document's charts and fFrames are changed only
        // there.
        QMetaObject::invokeMethod(
            this, [this] { JobDone(); }, Qt::QueuedConnection);
    });
}

void TRecordAnalysis::JobDone() {
    // Joining releases the finished thread. Pump may then assign fWorker again; assigning to a
    // joinable std::thread would terminate the program.
    if (fWorker.joinable()) fWorker.join();
    std::unique_ptr<TJob> job = std::move(fJob);
    TIniFile* ini = Ini();
    // When the template has an AView section, a chart whose name is not listed there starts
    // hidden.
    const bool visibility = ini->SectionExists(QStringLiteral("AView"));
    for (TJob::TChart& chart : job->Charts) {
        if (fCancel.load()) break;
        // The new chart's number follows the existing charts; with no frame list it is 0.
        chart.Info.An =
            fDoc.AFrameList() ? static_cast<std::uint32_t>(fDoc.AFrameList()->ChtList.size()) + 1 : 0;
        TAFrame1* frame = fDoc.AddNewChtFrame(chart.Info);
        if (!frame) break;
        fDoc.SetNewChtData(frame, std::move(chart.Column), std::move(chart.Measure));
        // As the template shows the record: a trace the user hid stays hidden.
        if (visibility && !ini->ValueExists(QStringLiteral("AView"), chart.Info.ch_id))
            frame->setVisible(false);
        fFrames.emplace_back(chart.Info.ch_id, frame);
    }
    Pump();
    // TracesFinished is emitted only when Pump found no further job to start.
    if (!fJob) Q_EMIT TracesFinished();
}

// There is one analysis per document, found as a direct child. None is made before the frame list
// exists or while the record loads, so an early call returns nullptr and a later one creates it.
TRecordAnalysis* RecordAnalysis(TComTrade* Document) {
    if (!Document) return nullptr;
    if (auto* existing = Document->findChild<TRecordAnalysis*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    if (!Document->AFrameList() || Document->Loading()) return nullptr;
    return new TRecordAnalysis(*Document);
}
