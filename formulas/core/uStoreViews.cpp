/*
 * Keeps one view per analog channel of the record in load order, each visible unless it is a
 * reserve channel, and appends a computed view for each chart added through AddNewChtFrame. Source
 * charts are built on the first Source call and cached in the view's mutable Source field: a
 * record channel reads the store's column at the same index, and a computed chart reads its own
 * column and series once its evaluation completed. A computed view reports its end through Finish,
 * which logs it in fEvaluated and drops a view that was not created. Digital strips come from the
 * record's digital channels, all visible.
 */
#include "uStoreViews.h"

// A computed view hands its Finish back to the owner, which logs the result and may destroy this
// very object.
class TStoreViews::TComputedView : public TNewChartView {
public:
    explicit TComputedView(TStoreViews& Owner) : fOwner(Owner) {}
    void Finish(bool Created) override { fOwner.Finished(this, Created); }

private:
    TStoreViews& fOwner;
};

class TStoreViews::TDigitalViews : public TDigitalViewList {
public:
    // Each kept strip points into Cfg.DigitalChanal, so Cfg must outlive it; a channel whose
    // trimmed id both starts with '[' and ends with ']' gets no strip.
    explicit TDigitalViews(const TCfgFile& Cfg) {
        for (const TDigital& d : Cfg.DigitalChanal) {
            const QString name = d.ch_id.trimmed();
            if (!(name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))))
                fStrips.push_back({&d, true});
        }
    }
    int Count() const override { return static_cast<int>(fStrips.size()); }
    // The id is returned untrimmed; matching against saved names trims it.
    QString Name(int Index) const override { return fStrips[static_cast<std::size_t>(Index)].Channel->ch_id; }
    bool Visible(int Index) const override { return fStrips[static_cast<std::size_t>(Index)].Visible; }
    void SetVisible(int Index, bool Value) override {
        fStrips[static_cast<std::size_t>(Index)].Visible = Value;
    }

private:
    struct TStrip {
        const TDigital* Channel;
        bool Visible;
    };
    std::vector<TStrip> fStrips;
};

TStoreViews::TStoreViews(const TCfgFile& Cfg, const TSampleStore& Store)
    : fCfg(Cfg), fStore(Store), fDigital(std::make_unique<TDigitalViews>(Cfg)) {
    // Record channels carry no computed data and no source yet: Source builds one on first use.
    for (const TAnalog& a : Cfg.AnalogChenel) fViews.push_back({a, !a.ReservChanel, nullptr, nullptr});
}

TStoreViews::~TStoreViews() = default;

int TStoreViews::Count() const {
    return static_cast<int>(fViews.size());
}

const TAnalog& TStoreViews::Info(int Index) const {
    return fViews[static_cast<std::size_t>(Index)].Info;
}

bool TStoreViews::Visible(int Index) const {
    return fViews[static_cast<std::size_t>(Index)].Visible;
}

void TStoreViews::SetVisible(int Index, bool Value) {
    fViews[static_cast<std::size_t>(Index)].Visible = Value;
}

bool TStoreViews::IsComputed(int Index) const {
    return fViews[static_cast<std::size_t>(Index)].Computed != nullptr;
}

const TComputedChart* TStoreViews::Computed(int Index) const {
    const TView& v = fViews[static_cast<std::size_t>(Index)];
    return v.Computed ? &v.Computed->Data : nullptr;
}

TDigitalViewList& TStoreViews::Digital() {
    return *fDigital;
}

// A record channel whose index lies beyond the store's columns gets no source (nullptr), and
// nothing is cached, so a later call tries again.
std::shared_ptr<const TSourceChart> TStoreViews::Source(int Index) const {
    const TView& v = fViews[static_cast<std::size_t>(Index)];
    if (v.Source) return v.Source;
    if (!v.Computed) {
        const auto c = static_cast<std::size_t>(Index);
        if (c >= fStore.Analog.size()) return nullptr;
        v.Source = std::make_shared<TSourceChart>(fStore.Time.data(), fStore.Analog[c], fCfg.freq);
        return v.Source;
    }
    // A computed chart is a source once its evaluation completed.
    const TComputedChart& data = v.Computed->Data;
    if (!data.AfterLoad) return nullptr;
    // The chart's series are passed as given, so this source never computes a series of its own.
    v.Source = std::make_shared<TSourceChart>(fStore.Time.data(), data.Column, data.Frequency,
                                              data.Measure.SCurrent1.data(), data.Measure.SAngle.data());
    return v.Source;
}

TNewChartView* TStoreViews::AddNewChtFrame(const TAnalog& Analog) {
    auto view = std::make_unique<TComputedView>(*this);
    view->Data.Frequency = fCfg.freq;
    TComputedView* result = view.get();
    // The vector may reallocate, but the view lives behind a unique_ptr, so the returned pointer
    // stays valid until Finished erases it.
    fViews.push_back({Analog, !Analog.ReservChanel, std::move(view), nullptr});
    return result;
}

// The entry is logged before the erase because the log reads View->Data; erasing destroys the view
// and shifts the index of every later view down by one, so the caller must not touch View after
// Finish(false).
void TStoreViews::Finished(TComputedView* View, bool Created) {
    for (auto it = fViews.begin(); it != fViews.end(); ++it) {
        if (it->Computed.get() != View) continue;
        fEvaluated.push_back({it->Info.ch_id, Created, View->Data.Points});
        if (!Created) fViews.erase(it);
        return;
    }
}
