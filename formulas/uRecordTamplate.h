#pragma once
// The template and the computed charts of one open record, in its windows: a child of the record's document,
// created when the record has loaded. It applies the saved visibility at once, then re-creates the saved
// computed charts one after another off the user-interface thread, each appearing when it is computed,
// with the boxes of the evaluation shown in the order it met them.

#include "uTamplate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

class QProgressBar;
class TAFrame1;
class TComTrade;
class TfrmMain;

class TRecordTamplate : public QObject {
    Q_OBJECT

public:
    // Opens the record's template file (raising "FileName is impty" for a record without a name) and binds
    // it to the document's lists and add-chart callable.
    explicit TRecordTamplate(TComTrade& Document);
    // Stops a running evaluation; its chart stays as far as it got.
    ~TRecordTamplate() override;

    // The template file and its operations (SaveCreateChart, the Load/Save visibility forms).
    TTamplate& Tamplate() { return *fTamplate; }
    TComTrade& Document() { return fDoc; }

    // Re-creates the charts saved in the template file, in ChartCreate order, each after the one before it
    // is done, so a chart may use an earlier one as its source.
    void CreateSavedChart();
    // CreateSavedChart once the current event is handled (Busy from now on): the record shows first.
    void CreateSavedChartLater();
    // Adds the frame of a new computed chart at once and computes it off the user-interface thread, after
    // the evaluations queued before it. AChartAr are the source frames (slot k - 1 is source k; nullptr an
    // empty slot); the sample times are source 1's. Done gets the result on the user-interface thread once
    // the boxes were shown (a failed chart is removed). Raises "Ошибка создания нового графика" when no
    // frame could be added.
    void CreateNewChart(const TAnalog& Analog, const QList<TAFrame1*>& AChartAr, const QString& FormulaValue,
                        const QString& FormulaAngle, std::function<void(bool Created)> Done = {});
    // An evaluation runs or waits, or saved charts are still to be re-created.
    bool Busy() const;
    // Samples per parallel evaluation thread count (0: one per core); for tests.
    int Threads = 0;

Q_SIGNALS:
    // A computed chart's evaluation ended (Frame is gone when it failed).
    void ChartFinished(TAFrame1* Frame, bool Created);
    // Every chart saved in the template file was dealt with.
    void SavedChartsFinished();

private:
    class TAViews;
    class TDViews;
    class TFrameView;
    struct TJob;

    std::shared_ptr<const TSourceChart> SourceOf(TAFrame1* Frame) const;
    // The add-chart callable of the template: the document's new frame, as a view the evaluation fills.
    TNewChartView* AddFrameView(const TAnalog& Analog);
    void Enqueue(std::unique_ptr<TJob> Job);
    void Pump();
    bool NextSavedChart();
    void StartJob();
    void JobFinished();
    void UpdateProgress();
    // Shows Message over the record's window; false when this object went meanwhile.
    bool Show(const TChartMessage& Message);
    QWidget* BoxParent() const;

    TComTrade& fDoc;
    std::unique_ptr<TAViews> fAViews;
    std::unique_ptr<TDViews> fDViews;
    std::unique_ptr<TTamplate> fTamplate;
    // The view AddFrameView made last, until a job takes it.
    std::unique_ptr<TFrameView> fAdded;

    std::deque<std::unique_ptr<TJob>> fQueue;
    std::unique_ptr<TJob> fJob;
    std::thread fWorker;
    std::atomic<bool> fCancel{false};
    std::atomic<std::size_t> fDone{0};
    QPointer<QProgressBar> fProgress;
    QTimer fProgressTimer;
    bool fPumping = false;
    bool fSavedPending = false;
};

// The document's CreateTamplate: the record's template object, created once when it has loaded; it applies
// the saved visibility and starts re-creating the saved charts. A failure is shown in an error box.
TRecordTamplate* CreateTamplate(TComTrade& Document);
// The template object of a document, or nullptr.
TRecordTamplate* FindTamplate(const TComTrade* Document);

// Every record window opened in Main gets its template when its record has loaded.
void InstallTamplate(TfrmMain& Main);
