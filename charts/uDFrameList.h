#pragma once
// The scrolling pane of one record's digital channels: one TDFrame1 per channel except bracketed names,
// and the display order.

#include "uAFrame.h"
#include "uDFrame.h"
#include "uFramePane.h"

#include <QList>

#include <vector>

class TDFrameList : public TFramePane {
    Q_OBJECT

public:
    explicit TDFrameList(QWidget* AOwner = nullptr);
    ~TDFrameList() override;

    // One entry per channel in configuration order; nullptr for a channel without strip. The pane owns the
    // strips.
    QList<TDFrame1*> ChtList;
    // The strips in display order.
    QList<TDFrame1*> DisplayList;

    // Creates one strip per channel, named "frmD" + configuration position; a name that is bracketed after
    // trimming blanks gets no strip (its entry stays empty).
    void AddCharts(const std::vector<TDigital>& Info, TChartAxis* BotomAxis, const TChtClickEvent& OnChtClick,
                   int FrameHeght);
    // After the store was filled: every strip draws the steps of its column (entry i: Store.Digital[i]).
    void AfterAllDataLoad(const TSampleStore& Store);

    // By channel name, comparing UTF-16 code units (case-sensitive, not the locale's collation).
    void SortDisplayList();
    void SortDisplayListDefault();
    void AfterSort();
    void RePainChtList();
};
