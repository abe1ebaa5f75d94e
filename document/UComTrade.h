#pragma once
// The document of one opened record: its configuration, its samples, its views and the wiring between them.

#include "uAFrameList.h"
#include "uComTradeFile.h"
#include "uDFrameList.h"
#include "uGlobal.h"
#include "uMeasure.h"
#include "uSampleStore.h"
#include "uTimeLine.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QWidget;

class TComTrade : public QObject {
    Q_OBJECT

public:
    explicit TComTrade(QObject* AOwner = nullptr);
    // Stops a load or a measurement still running before the samples go.
    ~TComTrade() override;

    // Raises "Такого файла не существует: " for a missing file; true when both files of the record exist,
    // or, with extended reading, when the record is a .cff single file.
    bool ChekFile(const QString& FilePath, bool Extended = false);
    // Reads the configuration (of the .cff single file that ChekFile found, if any) as Options say.
    void LoadCfgFile(const QString& FilePath, const TLoadOptions& Options);

    // Creates the time axis and both lists in the three parents (raising each failure with its prefix),
    // then reads the rows on worker threads. OnProcess gets the number of rows read so far a few dozen
    // times a second; OnLoaded gets an empty text once the record is shown, or the failure's message.
    // Both run on the user-interface thread, and never after the document is destroyed.
    void CreateCharts(QWidget* ParentTimeLine, QWidget* ParentAFrame, QWidget* ParentDFrame,
                      std::function<void(std::uint32_t)> OnProcess, int AFrameHeght, int DFrameHeght,
                      std::function<void(const QString&)> OnLoaded);
    bool Loading() const { return fLoader.joinable() && !fLoaded; }

    // Show or hide the RMS curves of a harmonic in every analog chart; the series are computed on worker
    // threads the first time, while the window stays responsive.
    void Cht1Visible(bool Visible) { ChtVisible(1, Visible); }
    void Cht2Visible(bool Visible) { ChtVisible(2, Visible); }
    void Cht3Visible(bool Visible) { ChtVisible(3, Visible); }
    void Cht5Visible(bool Visible) { ChtVisible(5, Visible); }
    bool ChtVisible(int Harmonic) const;
    bool Measuring() const { return fMeasurer.joinable(); }

    // A click on any chart of the record: every cursor goes to the sample nearest to the click.
    void ChtClick(TChart* Sender, const QPoint& Pos);
    // Moves every cursor to sample Index.
    void SetCursor(int Index);
    // The cursor keys, as a click: the cursor to row Index (clamped to the record), Samples rows on, or
    // Periods periods of the nominal frequency on (one row at least; one row without a nominal frequency).
    // The visible window follows a cursor that leaves it.
    void MoveCursorTo(int Index);
    void MoveCursorBy(int Samples);
    void MoveCursorByPeriods(int Periods);
    // The visible time window changed: repaint every channel chart.
    void TimeLineXZoom();

    // Computed channels (charts made from formulas over other charts): their frames belong to the analog
    // list, their samples to the document.
    //
    // Frames of computed channels in creation order.
    QList<TAFrame1*> FuncOscilList;
    // The add-chart callable: appends a frame for the computed channel Analog to the analog list (height of
    // the top frame; the display order is reset) and to FuncOscilList. It shows nothing until SetNewChtData.
    TAFrame1* AddNewChtFrame(const TAnalog& Analog);
    // Gives a computed channel's frame its samples, one per row, and the measurement series computed from
    // them (at least SCurrent1 and SAngle). Once per frame.
    void SetNewChtData(TAFrame1* Frame, TAnalogColumn&& Column, TMeasureSeries&& Measure);
    // Takes a computed channel's frame out of the analog list and deletes it (one that got no samples).
    void RemoveNewChtFrame(TAFrame1* Frame);
    // The samples behind a frame of this record, or nullptr. They stay unchanged while the document lives,
    // so other threads may read them.
    const TAnalogColumn* ColumnOf(const TAFrame1* Frame) const;
    // The frame's measurement series when all of Kinds are complete (and stay so), else nullptr.
    const TMeasureSeries* MeasureOf(const TAFrame1* Frame, unsigned Kinds) const;

    const QString& FileName() const { return fFileName; }
    // The .cff single file the record was read from; empty for a .cfg/.dat pair.
    const QString& CffPath() const { return fCffPath; }
    const TCfgFile& CfgFile() const { return fCfgFile; }
    const TSampleStore& Store() const { return fStore; }
    TTimeLine* TimeLine() const { return fTimeLine; }
    TAFrameList* AFrameList() const { return fAFrameList; }
    TDFrameList* DFrameList() const { return fDFrameList; }
    int CursorIndex() const { return fCursor; }

Q_SIGNALS:
    // A harmonic's curves were computed and shown (or their computation failed: Error is not empty).
    void MeasureFinished(const QString& Error);

    // The record's tools (phasor diagrams, time labels, computed charts, the template) live in folders
    // above the document and follow it through these signals; the document never names them. Tool
    // objects are children of the document, so it owns them and they go with it.
    //
    // Every cursor of the record stands on sample Index now (emitted last, after the channel views).
    void CursorChanged(int Index);
    // The visible time window changed; the channel charts are already repainted.
    void XZoomChanged();
    // The record is read and shown with its cursor at the trigger: the last step of opening it, before
    // the window reports the load finished. Not emitted when the load failed.
    void Loaded();

private:
    void ChtVisible(int Harmonic, bool Visible);
    void FinishLoad(const QString& Error);
    void StartMeasure();
    void FinishMeasure(const QString& Error);
    void StopWorkers();
    struct TComputedChannel;
    TComputedChannel* ComputedOf(const TAFrame1* Frame) const;

    QString fFileName;
    QString fCffPath;          // the .cff single file of the record, if it is one
    TDataSection fDataSection; // where its rows lie in it
    TCfgFile fCfgFile;
    TSampleStore fStore;
    std::vector<TMeasureSeries> fMeasure;
    QPointer<TAFrameList> fAFrameList;
    QPointer<TDFrameList> fDFrameList;
    QPointer<TTimeLine> fTimeLine;
    int fCursor = -1;

    std::thread fLoader;
    std::atomic<bool> fCancel{false};
    std::atomic<std::uint32_t> fRowsRead{0};
    bool fLoaded = false;
    QTimer fProgressTimer;
    std::function<void(std::uint32_t)> fOnProcess;
    std::function<void(const QString&)> fOnLoaded;

    std::vector<std::unique_ptr<TComputedChannel>> fComputed;
    // A computed channel got its samples while the measurer ran: what it computed is not complete for all.
    bool fChannelsAdded = false;

    std::thread fMeasurer;
    unsigned fMeasureKinds = 0;  // series being computed
    unsigned fVisibleKinds = 0;  // harmonics the user switched on
    unsigned fComputedKinds = 0; // series ready for every channel
};
