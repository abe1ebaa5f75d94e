#pragma once
// The scrolling pane of one record's analog channels: one TAFrame1 per channel, one common value range
// with a Y zoom, one cursor for all, and the display order.

#include "uAFrame.h"
#include "uFramePane.h"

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
    // The range applied to every chart, and the full range over all charts.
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

    void YZoomIn();
    void YZoomOut();
    void YZoomReset();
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
};
