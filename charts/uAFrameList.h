#pragma once
// The scrolling pane of one record's analog channels: one TAFrame1 per channel, the value ranges with a Y
// zoom (one common range, or one per units or per chart), one cursor for all, and the display order.

#include "uAFrame.h"
#include "uFramePane.h"
#include "uValueRanges.h"

#include <QList>

#include <vector>

class TAFrameList : public TFramePane {
    Q_OBJECT

public:
    explicit TAFrameList(QWidget* AOwner = nullptr);
    ~TAFrameList() override;

    // Every frame in the order added (configuration order, computed channels after). The pane owns them.
    QList<TAFrame1*> ChtList;
    // The same frames in display order.
    QList<TAFrame1*> DisplayList;
    // A chart zoomed or scrolled in time with the mouse asks for this visible window of the record.
    std::function<void(double Min, double Max)> OnXRange;
    // The common range applied to every chart, and the full range over all charts.
    double fMin = 0.0;
    double fMax = 0.0;
    double fMin0 = 0.0;
    double fMax0 = 0.0;

    // Creates one frame per channel, named "frmA" + An (made unique with "_2", "_3", ... when taken), and
    // resets the display order to ChtList. Reserve channels get hidden frames.
    void AddCharts(const std::vector<TAnalog>& Info, TChartAxis* BotomAxis, double Frequency,
                   const TChtClickEvent& OnChtClick, int FrameHeght);
    // After the store was filled: binds frame i of ChtList to Store.Analog[i] (no copy), takes the common
    // value range and applies it. Frames beyond the store's columns (computed channels) keep their binding.
    // The store must outlive the frames' binding.
    void AfterAllDataLoad(const TSampleStore& Store);
    // Every frame's cursor on sample Point.
    void SetCursor(int Point);

    // The Y zoom of every group about its own range. In the common mode the original arithmetic on fMin ...;
    // in the others a reset also takes every group's full range anew (a computed chart joins its group).
    void YZoomIn();
    void YZoomOut();
    void YZoomReset();
    // Which charts share a range. A new mode groups the charts anew, each group at its full range.
    TRangeMode RangeMode() const { return fRangeMode; }
    void SetRangeMode(TRangeMode Mode);
    // Every chart to its group's range; charts added since the last grouping are grouped first.
    void ApplyRanges();
    // The group of the frame at ChtList position ChenelNumber (-1 for none) and the ranges of the groups
    // (in the common mode the one of fMin ...).
    int RangeGroup(int ChenelNumber) const;
    std::vector<TValueRange> Ranges() const;
    // Lowest and highest y over every frame's series (hidden frames and gap points included).
    void GetYMinMaxFromAllCht(double& Min, double& Max) const;
    void SetYMinMaxCht(double Min, double Max);

    // Binds the computed measurement series of channel ChenelNumber (position in ChtList).
    void BindMeasureSeries(int ChenelNumber, TMeasureSeries& Values);
    // Shows or hides the curve of harmonic 1, 2, 3 or 5 on every frame of DisplayList.
    void SetHarmonicVisible(int Harmonic, bool Visible);

    // By channel name, comparing UTF-16 code units (case-sensitive, not the locale's collation).
    void SortDisplayList();
    void SortDisplayListDefault();
    void AfterSort();
    void RePainChtList();

private:
    // One step of Y zoom (in or out) on the common range or on every group's own.
    void YZoom(void (TValueRange::*Step)());
    void Regroup();

    TRangeMode fRangeMode = TRangeMode::Common;
    std::vector<int> fGroupOf;
    std::vector<TValueRange> fGroups;
};
