/*
 * Binds a record's template to view adapters over the document's analog and digital frame lists,
 * and computes charts one at a time on a worker thread. Jobs come from CreateNewChart, which
 * queues them, or from the template's saved charts, which Pump takes only when no job runs and the
 * queue is empty. StartJob resolves the sources, shows a progress bar that the timer refreshes,
 * and starts the worker. The worker posts JobFinished to the user-interface thread, which joins
 * it, shows the collected boxes, lets the frame view keep or drop the frame, and pumps again.
 * Boxes run nested event loops, so several steps check a QPointer to this object before going on.
 */
#include "uRecordTamplate.h"

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uMain.h"
#include "uMessages.h"
#include "ufrmOscil.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>

namespace {

// Any icon value other than warning or error gives a box without an icon.
QMessageBox::Icon BoxIcon(TChartMessage::TIcon Icon) {
    switch (Icon) {
    case TChartMessage::miWarning:
        return QMessageBox::Warning;
    case TChartMessage::miError:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

// The analog list's frames in load order, computed charts included.
class TRecordTamplate::TAViews : public TAnalogViewList {
public:
    explicit TAViews(TRecordTamplate& Owner) : fOwner(Owner) {}
    // The list is looked up on every call. Count gives zero when there is no list, but the other
    // members dereference it directly.
    TAFrameList* List() const { return fOwner.fDoc.AFrameList(); }
    TAFrame1* Frame(int Index) const { return List()->ChtList[Index]; }
    int Count() const override { return List() ? static_cast<int>(List()->ChtList.size()) : 0; }
    const TAnalog& Info(int Index) const override { return Frame(Index)->Info; }
    bool Visible(int Index) const override { return !Frame(Index)->isHidden(); }
    void SetVisible(int Index, bool Value) override { Frame(Index)->setVisible(Value); }
    void BeginUpdate() override { List()->setUpdatesEnabled(false); }
    void EndUpdate() override { List()->setUpdatesEnabled(true); }
    // Null when the frame has no samples; see SourceOf.
    std::shared_ptr<const TSourceChart> Source(int Index) const override {
        return fOwner.SourceOf(Frame(Index));
    }

private:
    TRecordTamplate& fOwner;
};

// The digital list's strips in load order (channels with a bracketed name have none).
class TRecordTamplate::TDViews : public TDigitalViewList {
public:
    explicit TDViews(TComTrade& Document) : fDoc(Document) {}
    int Count() const override { return static_cast<int>(Strips().size()); }
    QString Name(int Index) const override { return Strips()[Index]->Info().ch_id; }
    bool Visible(int Index) const override { return !Strips()[Index]->isHidden(); }
    void SetVisible(int Index, bool Value) override { Strips()[Index]->setVisible(Value); }
    void BeginUpdate() override {
        if (fDoc.DFrameList()) fDoc.DFrameList()->setUpdatesEnabled(false);
    }
    void EndUpdate() override {
        if (fDoc.DFrameList()) fDoc.DFrameList()->setUpdatesEnabled(true);
    }

private:
    // The list is rebuilt on every call and skips null entries, so the indexes used by Count,
    // Name, Visible and SetVisible count only non-null strips.
    QList<TDFrame1*> Strips() const {
        QList<TDFrame1*> strips;
        if (fDoc.DFrameList())
            for (TDFrame1* frame : fDoc.DFrameList()->ChtList)
                if (frame) strips.append(frame);
        return strips;
    }
    TComTrade& fDoc;
};

// A new computed chart's frame as the evaluation sees it: it fills Data off the user-interface thread, and
// the frame takes the samples (or goes) when the evaluation ends.
class TRecordTamplate::TFrameView : public TNewChartView {
public:
    TFrameView(TComTrade& Document, TAFrame1* Frame) : fDoc(Document), Frame(Frame) {
        // The evaluation works at the configuration file's nominal frequency, fixed when the view
        // is made.
        Data.Frequency = Document.CfgFile().freq;
    }
    void Finish(bool Created) override {
        // A frame closed during the evaluation reads as null here, and then nothing is kept or
        // removed.
        if (!Frame) return;
        if (!Created) {
            fDoc.RemoveNewChtFrame(Frame);
            return;
        }
        // Column and Measure are moved, so Data is empty after a successful finish.
        fDoc.SetNewChtData(Frame, std::move(Data.Column), std::move(Data.Measure));
        // The common value range takes in the new chart.
        TAFrameList* list = fDoc.AFrameList();
        list->GetYMinMaxFromAllCht(list->fMin0, list->fMax0);
        // The zoom is reset so the view shows the widened common range.
        list->YZoomReset();
    }

private:
    TComTrade& fDoc;

public:
    // A QPointer, so UpdateProgress, StartJob and JobFinished can tell when the frame has been
    // closed.
    QPointer<TAFrame1> Frame;
};

// One computed chart to evaluate: its view, its sources and formulas, and what the evaluation left.
struct TRecordTamplate::TJob {
    // Owns the Data that the worker writes into.
    std::unique_ptr<TFrameView> View;
    TAnalog Analog;
    // Source frames, resolved when the job starts (earlier jobs may compute them), unless Resolved.
    QList<QPointer<TAFrame1>> SourceFrames;
    // Saved charts come with their Sources already filled by the template, so they start out
    // Resolved.
    bool Resolved = false;
    TAChartAr Sources;
    QString FormulaValue;
    QString FormulaAngle;
    std::function<void(bool)> Done;

    // Written only by the worker. JobFinished reads them only after joining the worker.
    std::vector<TChartMessage> Messages;
    bool Created = false;
};

namespace {

// The encoding the record's window read it with.
std::optional<TEncoding> EncodingOf(const TComTrade& Document) {
    // Gives nullopt when the document's parent is not a record window.
    if (const auto* oscil = qobject_cast<const TfrmOscil*>(Document.parent())) return oscil->Encoding();
    return std::nullopt;
}

} // namespace

// The object is parented to the document, so it is destroyed with it. The TTamplate construction
// can throw, which CreateTamplate catches. The template's add-chart callable routes to
// AddFrameView, and the progress timer ticks every 100 ms.
TRecordTamplate::TRecordTamplate(TComTrade& Document)
    : QObject(&Document), fDoc(Document), fAViews(std::make_unique<TAViews>(*this)),
      fDViews(std::make_unique<TDViews>(Document)),
      fTamplate(std::make_unique<TTamplate>(Document.FileName(), EncodingOf(Document))) {
    setObjectName(QStringLiteral("Tamplate"));
    fTamplate->fAFrameList = fAViews.get();
    fTamplate->fDFrameList = fDViews.get();
    fTamplate->fAddNewCht = [this](const TAnalog& Analog) { return AddFrameView(Analog); };
    fProgressTimer.setInterval(100);
    connect(&fProgressTimer, &QTimer::timeout, this, [this] { UpdateProgress(); });
}

TRecordTamplate::~TRecordTamplate() {
    // The evaluation gets fCancel through its control. After it returns, the worker sees the flag
    // and posts no JobFinished, so the join ends the job without finishing it.
    fCancel.store(true);
    if (fWorker.joinable()) fWorker.join();
}

bool TRecordTamplate::Busy() const {
    // fSavedPending keeps this true from CreateSavedChartLater until SavedChartsFinished is
    // emitted, including the gap before the queued call runs.
    return fJob || !fQueue.empty() || fTamplate->SavedChartsLeft() || fSavedPending;
}

TNewChartView* TRecordTamplate::AddFrameView(const TAnalog& Analog) {
    TAFrame1* frame = fDoc.AddNewChtFrame(Analog);
    if (!frame) return nullptr;
    // The view waits in fAdded until CreateNewChart or NextSavedChart moves it into a job.
    fAdded = std::make_unique<TFrameView>(fDoc, frame);
    return fAdded.get();
}

std::shared_ptr<const TSourceChart> TRecordTamplate::SourceOf(TAFrame1* Frame) const {
    const TAnalogColumn* column = Frame ? fDoc.ColumnOf(Frame) : nullptr;
    // Null for a null frame, a frame without a column, or an empty column. The samples' times come
    // from the document's store, and the current and angle series are null when the frame has no
    // measure.
    if (!column || column->Count() == 0) return nullptr;
    const TMeasureSeries* measure = fDoc.MeasureOf(Frame, mkCurrent1 | mkAngle);
    return std::make_shared<TSourceChart>(fDoc.Store().Time.data(), *column, Frame->Frequency(),
                                          measure ? measure->SCurrent1.data() : nullptr,
                                          measure ? measure->SAngle.data() : nullptr);
}

QWidget* TRecordTamplate::BoxParent() const {
    auto* owner = qobject_cast<QWidget*>(fDoc.parent());
    // The top-level window of the document's parent widget, or no parent when the document has no
    // widget parent.
    return owner ? owner->window() : nullptr;
}

bool TRecordTamplate::Show(const TChartMessage& Message) {
    // The box runs an event loop that may delete this object, so the result reports whether it
    // survived.
    const QPointer<TRecordTamplate> self(this);
    const QString caption =
        Message.Caption.isEmpty() ? QApplication::applicationDisplayName() : Message.Caption;
    MessageBoxSeam()(BoxParent(), BoxIcon(Message.Icon), caption, Message.Text);
    return !self.isNull();
}

void TRecordTamplate::CreateSavedChart() {
    std::vector<TChartMessage> messages;
    // The boxes are collected during BeginSavedCharts and shown only after the callback is reset,
    // so no box opens while the template is in the middle of its work.
    fTamplate->OnMessage = [&](const TChartMessage& m) { messages.push_back(m); };
    fTamplate->BeginSavedCharts(fTamplate->Ini());
    fTamplate->OnMessage = nullptr;
    // Set before the boxes are shown, so Busy stays true while they are open and Pump later emits
    // SavedChartsFinished exactly once.
    fSavedPending = true;
    for (const TChartMessage& m : messages)
        if (!Show(m)) return;
    Pump();
}

void TRecordTamplate::CreateSavedChartLater() {
    fSavedPending = true;
    // Queued, so the record's window is handled and painted before the first saved chart is
    // computed.
    QMetaObject::invokeMethod(
        this, [this] { CreateSavedChart(); }, Qt::QueuedConnection);
}

void TRecordTamplate::CreateNewChart(const TAnalog& Analog, const QList<TAFrame1*>& AChartAr,
                                     const QString& FormulaValue, const QString& FormulaAngle,
                                     std::function<void(bool Created)> Done) {
    // The frame appears at once. The chart's samples arrive only when its queued job finishes.
    if (!AddFrameView(Analog)) throw Exception(QStringLiteral("Ошибка создания нового графика"));
    auto job = std::make_unique<TJob>();
    job->View = std::move(fAdded);
    job->Analog = Analog;
    // Kept as QPointers and turned into samples only in StartJob, so a source that an earlier
    // queued job is still computing has its data by then.
    for (TAFrame1* source : AChartAr) job->SourceFrames.append(source);
    job->FormulaValue = FormulaValue;
    job->FormulaAngle = FormulaAngle;
    job->Done = std::move(Done);
    Enqueue(std::move(job));
}

void TRecordTamplate::Enqueue(std::unique_ptr<TJob> Job) {
    fQueue.push_back(std::move(Job));
    Pump();
}

void TRecordTamplate::Pump() {
    // Boxes shown below run the event loop: a nested call leaves the work to this one.
    if (fPumping) return;
    fPumping = true;
    const QPointer<TRecordTamplate> self(this);
    // Runs until a job is running. The queue goes before saved charts. A saved chart that yields
    // no job lets the loop try the next one. With two saved charts left, the first starts and ends
    // this loop, its JobFinished pumps the second, and the pump after that emits
    // SavedChartsFinished.
    while (!fJob) {
        if (!fQueue.empty()) {
            fJob = std::move(fQueue.front());
            fQueue.pop_front();
            StartJob();
        } else if (fTamplate->SavedChartsLeft()) {
            // Both early returns here and below happen only once this object is gone, so fPumping
            // is left as it is.
            if (!NextSavedChart()) return;
        } else {
            if (fSavedPending) {
                fSavedPending = false;
                Q_EMIT SavedChartsFinished();
                if (!self) return;
            }
            break;
        }
    }
    fPumping = false;
}

bool TRecordTamplate::NextSavedChart() {
    std::vector<TChartMessage> messages;
    fTamplate->OnMessage = [&](const TChartMessage& m) { messages.push_back(m); };
    TSavedChartJob saved;
    // A successful step leaves the view made by the add-chart callable in fAdded. It is taken only
    // on success, and any view left after a failure stays in fAdded.
    const bool ok = fTamplate->NextSavedChart(saved);
    fTamplate->OnMessage = nullptr;
    std::unique_ptr<TFrameView> view = ok ? std::move(fAdded) : nullptr;
    for (const TChartMessage& m : messages)
        if (!Show(m)) return false;
    // Gives true without a job, so Pump moves on to the next saved chart.
    if (!ok) return true;
    auto job = std::make_unique<TJob>();
    job->View = std::move(view);
    job->Analog = saved.Chart.AnalogInfo;
    job->Resolved = true;
    job->Sources = saved.Sources;
    job->FormulaValue = saved.Chart.FormulaValue;
    job->FormulaAngle = saved.Chart.FormulaAngle;
    fJob = std::move(job);
    StartJob();
    return true;
}

void TRecordTamplate::StartJob() {
    TJob& job = *fJob;
    if (!job.Resolved) {
        // A source that has no samples or was closed becomes a null entry, which is an empty slot.
        for (const QPointer<TAFrame1>& frame : job.SourceFrames) job.Sources.push_back(SourceOf(frame));
        job.Resolved = true;
    }
    // Both counters are reset before the worker starts, so the progress bar and the cancel check
    // refer to this job only.
    fCancel.store(false);
    fDone.store(0);
    if (TAFrame1* frame = job.View->Frame) {
        auto* bar = new QProgressBar(frame);
        bar->setObjectName(QStringLiteral("pbFormula"));
        // Progress is kept in thousandths.
        bar->setRange(0, 1000);
        bar->setValue(0);
        bar->setFormat(QStringLiteral("Расчёт графика: %p%"));
        bar->setTextVisible(true);
        fProgress = bar;
        UpdateProgress();
        bar->show();
        fProgressTimer.start();
    }
    // The job is captured by reference. It stays owned by fJob until JobFinished has joined this
    // thread, and only then is fJob reset.
    fWorker = std::thread([this, &job] {
        try {
            const TEvalControl control{&fCancel, &fDone, Threads};
            job.Created = TTamplate::CalcNewChart(job.View->Data, job.Analog, job.Sources, job.FormulaValue,
                                                  job.FormulaAngle, job.Messages, control);
        } catch (...) {
            job.Created = false;
        }
        if (fCancel.load()) return;
        QMetaObject::invokeMethod(
            this, [this] { JobFinished(); }, Qt::QueuedConnection);
    });
}

void TRecordTamplate::UpdateProgress() {
    // Does nothing once the bar or the frame is gone.
    TAFrame1* frame = fJob ? fJob->View->Frame.data() : nullptr;
    if (!fProgress || !frame) return;
    // In the middle of the plot, where the chart will appear.
    TChart* chart = frame->cht;
    const QRect plot(chart->mapTo(frame, chart->ChartRect().topLeft()), chart->ChartRect().size());
    // The bar is 20 pixels narrower than the plot, kept between 60 and 260. A plot 200 wide gives
    // 180, one 400 wide gives 260, and one 50 wide gives 60.
    const int width = std::max(60, std::min(260, plot.width() - 20));
    fProgress->setGeometry(plot.center().x() - width / 2, plot.center().y() - 11, width, 22);
    const std::size_t samples = !fJob->Sources.empty() && fJob->Sources[0] ? fJob->Sources[0]->Count() : 0;
    // Two passes when there is an angle formula. With 48 samples of source 1 that gives a total of
    // 96, and fDone 24 shows 250. With no source 1 the total is zero and the bar shows zero.
    const std::size_t total = samples * (fJob->FormulaAngle.isEmpty() ? 1 : 2);
    fProgress->setValue(total ? static_cast<int>(std::min<std::size_t>(1000, fDone.load() * 1000 / total))
                              : 0);
}

void TRecordTamplate::JobFinished() {
    // The worker has posted this call as its last step, so the join here only waits for the thread
    // to end.
    if (fWorker.joinable()) fWorker.join();
    fProgressTimer.stop();
    // The QPointer reads as null when the bar went with its frame, and deleting null does nothing.
    delete fProgress;
    const QPointer<TRecordTamplate> self(this);
    TJob& job = *fJob;
    // The boxes come first, as they came while the chart was being computed.
    for (const TChartMessage& m : job.Messages)
        if (!Show(m)) return;
    TAFrame1* frame = job.View->Frame;
    // A chart counts as created only if its frame still exists.
    const bool created = job.Created && frame;
    job.View->Finish(created);
    // Done is moved out before fJob is reset, so the callback and ChartFinished run with this job
    // cleared.
    const std::function<void(bool)> done = std::move(job.Done);
    fJob.reset();
    Q_EMIT ChartFinished(created ? frame : nullptr, created);
    if (!self) return;
    if (done) done(created);
    // The callback may have deleted this object, so Pump runs only if it still exists.
    if (self) Pump();
}

TRecordTamplate* FindTamplate(const TComTrade* Document) {
    // Only direct children are searched, and any object name matches.
    return Document ? Document->findChild<TRecordTamplate*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TRecordTamplate* CreateTamplate(TComTrade& Document) {
    // A repeated Loaded finds the existing object and creates no second one.
    if (TRecordTamplate* existing = FindTamplate(&Document)) return existing;
    auto* owner = qobject_cast<QWidget*>(Document.parent());
    try {
        auto* tamplate = new TRecordTamplate(Document);
        // Visibility first, so the record shows as saved from its first paint; the charts follow.
        tamplate->Tamplate().LoadAnalogChanelView();
        tamplate->Tamplate().LoadDiscretChanelView();
        tamplate->CreateSavedChartLater();
        return tamplate;
    } catch (const Exception& e) {
        ShowError(owner ? owner->window() : nullptr, e.Message());
        // When loading the visibility fails after construction, the object already exists as the
        // document's child and is returned. When the constructor throws, the result is null.
        return FindTamplate(&Document);
    }
}

namespace {

// The status bar says when the active record's template file was written for another encoding.
void UpdateTamplateHint(TfrmMain& Main, QLabel* Label) {
    const TfrmOscil* oscil = Main.ActiveOscil();
    TRecordTamplate* tamplate = oscil ? FindTamplate(oscil->ComTrade) : nullptr;
    // An empty hint hides the label.
    Label->setText(tamplate ? tamplate->Tamplate().ForeignEncodingHint() : QString());
    Label->setToolTip(Label->text());
    Label->setVisible(!Label->text().isEmpty());
}

} // namespace

void InstallTamplate(TfrmMain& Main) {
    // The label is the context of every connection below: once it is gone (the window going), none runs.
    auto* label = new QLabel(Main.statusBar());
    label->setObjectName(QStringLiteral("lblTamplateHint"));
    label->hide();
    Main.statusBar()->addWidget(label, 1);
    // While the window is destroyed its sub-windows still come and go: it is a TfrmMain no more by then.
    const auto update = [label] {
        // A window that is no longer a TfrmMain gets no update.
        if (auto* main = qobject_cast<TfrmMain*>(label->window())) UpdateTamplateHint(*main, label);
    };
    QObject::connect(&Main, &TfrmMain::OscilCreated, label, [label, update](TfrmOscil* Oscil) {
        TComTrade* document = Oscil->ComTrade;
        // Each Loaded of the document runs this. After the first time, CreateTamplate returns the
        // existing object and only the hint is refreshed.
        QObject::connect(document, &TComTrade::Loaded, label, [document, update] {
            CreateTamplate(*document);
            update();
        });
    });
    // Switching the active record window refreshes the hint for that record.
    QObject::connect(Main.MdiArea(), &QMdiArea::subWindowActivated, label, update);
}
