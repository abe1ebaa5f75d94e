#pragma once
// The fault analysis of one open record in its windows: the record's bays, kept in its template file, and
// their computed traces, made as computed charts of the record off the user-interface thread. A child of
// the record's document, made when first needed.

#include "uBayTraces.h"
#include "uBays.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TAFrame1;
class TComTrade;
class TIniFile;

class TRecordAnalysis : public QObject {
    Q_OBJECT

public:
    // Reads the bays from the record's template file, or finds them.
    explicit TRecordAnalysis(TComTrade& Document);
    // Stops traces being computed; their charts are not made.
    ~TRecordAnalysis() override;

    TComTrade& Document() const { return fDoc; }
    const std::vector<TBay>& Bays() const { return fBays; }
    // Replaces the bays, writes them into the record's template file (raising its write error), and makes
    // the traces newly asked for.
    void SetBays(std::vector<TBay> Bays);
    // Makes the charts of every bay's traces that are not there yet, one bay after another.
    void CreateTraces();
    // Traces are being computed or wait.
    bool Busy() const { return fJob || !fQueue.empty(); }
    // The chart of a bay's trace, nullptr when there is none.
    TAFrame1* TraceFrame(const QString& Name) const;
    // Threads of the trace computation (0: one per core); for tests.
    int Threads = 0;

Q_SIGNALS:
    void BaysChanged();
    // Every trace asked for has its chart.
    void TracesFinished();

private:
    struct TJob;
    // The template file's store: the one the record's template object holds (a second store on the same
    // file would write over its changes), else one of our own.
    TIniFile* Ini();
    // Why the record's template file is not used (written for another encoding); empty when it is.
    QString Foreign() const;
    void Pump();
    void JobDone();

    TComTrade& fDoc;
    std::vector<TBay> fBays;
    std::unique_ptr<TIniFile> fOwnIni;
    std::vector<std::pair<QString, QPointer<TAFrame1>>> fFrames;
    std::vector<std::unique_ptr<TJob>> fQueue;
    std::unique_ptr<TJob> fJob;
    std::thread fWorker;
    std::atomic<bool> fCancel{false};
};

// The analysis of a document, made on first use; nullptr before the record is loaded.
TRecordAnalysis* RecordAnalysis(TComTrade* Document);
