#pragma once
// A record read into a column store with the channel views the program makes of it, without windows: the
// analog views in load order (reserve channels hidden) with computed charts appended, and the digital
// strips (none for a bracketed name). The command line and the tests open records through it.

#include "uChartViews.h"
#include "uGlobal.h"
#include "uSampleStore.h"

#include <memory>
#include <vector>

class TStoreViews : public TAnalogViewList {
public:
    // Cfg and Store must outlive the views.
    TStoreViews(const TCfgFile& Cfg, const TSampleStore& Store);
    ~TStoreViews() override;

    int Count() const override;
    const TAnalog& Info(int Index) const override;
    bool Visible(int Index) const override;
    void SetVisible(int Index, bool Value) override;
    std::shared_ptr<const TSourceChart> Source(int Index) const override;

    bool IsComputed(int Index) const;
    // The samples of a computed view; nullptr for a channel of the record.
    const TComputedChart* Computed(int Index) const;
    TDigitalViewList& Digital();

    // The add-chart callable: appends a computed view; a view whose evaluation fails is removed again.
    TNewChartView* AddNewChtFrame(const TAnalog& Analog);

    // Every computed chart whose evaluation ended, in that order.
    struct TEvaluated {
        QString Name;
        bool Created = false;
        std::size_t Points = 0;
    };
    const std::vector<TEvaluated>& Evaluated() const { return fEvaluated; }

private:
    class TComputedView;
    class TDigitalViews;
    struct TView {
        TAnalog Info;
        bool Visible = true;
        std::unique_ptr<TComputedView> Computed;
        mutable std::shared_ptr<const TSourceChart> Source;
    };
    void Finished(TComputedView* View, bool Created);

    const TCfgFile& fCfg;
    const TSampleStore& fStore;
    std::vector<TView> fViews;
    std::unique_ptr<TDigitalViews> fDigital;
    std::vector<TEvaluated> fEvaluated;
};
